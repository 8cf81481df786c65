/*
 * Forwards both conversions to their namesakes in the convert namespace, adding no checks of its
 * own, so results and exceptions reach the caller unchanged.
 */
#include "conversion.h"

#include "convert/like_template.h"
#include "convert/text_to_dbase.h"

namespace store {

ConversionResult convertTextFile(const ConversionRequest& request, const ProgressCallback& progress) {
  return convert::convertTextFile(request, progress);
}

ConversionResult convertLikeTemplate(const TableTemplate& table, const ConversionRequest& request,
                                     const ProgressCallback& progress) {
  return convert::convertLikeTemplate(table, request, progress);
}

}  // namespace store
