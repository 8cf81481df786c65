#include "conversion.h"

#include "like_template.h"
#include "text_to_dbase.h"

namespace store {

ConversionResult convertTextFile(const ConversionRequest& request, const ConversionProgress& progress) {
  return convert::convertTextFile(request, progress);
}

ConversionResult convertLikeTemplate(const TableTemplate& table, const ConversionRequest& request,
                                     const ProgressCallback& progress) {
  return convert::convertLikeTemplate(table, request, progress);
}

}  // namespace store
