/*
 * Opens ICU converters by name and hands each to a handle that closes it once. The public
 * constructor and find both go through open and differ only in how they report its null: an
 * exception or an empty optional.
 */
#include "support/icu_converter.h"

#include <unicode/ucnv.h>

#include "error.h"

namespace store {

void IcuConverter::Closer::operator()(UConverter* c) const noexcept { ucnv_close(c); }

UConverter* IcuConverter::open(const std::string& name) noexcept {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* c = ucnv_open(name.c_str(), &status);
  if (U_FAILURE(status) || !c) {
    if (c) ucnv_close(c);
    return nullptr;
  }
  ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setToUCallBack(c, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // ICU's setters do nothing once status holds a failure, so this one check covers both callbacks.
  if (U_FAILURE(status)) {
    ucnv_close(c);
    return nullptr;
  }
  return c;
}

IcuConverter::IcuConverter(const std::string& name, const std::string& failure) : handle_(open(name)) {
  if (!handle_) throw Error(failure);
}

std::optional<IcuConverter> IcuConverter::find(const std::string& name) {
  UConverter* c = open(name);
  if (!c) return std::nullopt;
  return IcuConverter(c);
}

std::string IcuConverter::canonicalName() const {
  UErrorCode status = U_ZERO_ERROR;
  const char* name = ucnv_getName(handle_.get(), &status);
  return U_SUCCESS(status) && name ? name : "";
}

}  // namespace store
