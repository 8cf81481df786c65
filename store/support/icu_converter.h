#pragma once
// The one owner of an ICU converter. Every converter the engine opens stops
// at a character it cannot convert, in either direction, instead of putting
// a substitute in its place: a value must never turn into "?" unseen.

#include <memory>
#include <optional>
#include <string>

struct UConverter;

namespace store {

class IcuConverter {
 public:
  // An Error(failure) when ICU has no converter by this name.
  IcuConverter(const std::string& name, const std::string& failure);
  // Empty when ICU has no converter by this name.
  static std::optional<IcuConverter> find(const std::string& name);

  UConverter* get() const noexcept { return handle_.get(); }
  // ICU's canonical name for the converter.
  std::string canonicalName() const;

 private:
  struct Closer {
    void operator()(UConverter* c) const noexcept;
  };
  explicit IcuConverter(UConverter* handle) noexcept : handle_(handle) {}
  static UConverter* open(const std::string& name) noexcept;
  std::unique_ptr<UConverter, Closer> handle_;
};

}  // namespace store
