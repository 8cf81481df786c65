/*
 * Hands request and progress unchanged to convert::convertTextFile, whose result or exception
 * passes straight through.
 */
#include "conversion.h"

#include "text_to_dbase.h"

namespace store {

ConversionResult convertTextFile(const ConversionRequest& request, const ConversionProgress& progress) {
  return convert::convertTextFile(request, progress);
}

}  // namespace store
