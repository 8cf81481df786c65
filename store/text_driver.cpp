/*
 * Each import ends in an Error naming the requested file.
 */
#include "text_driver.h"

#include "error.h"

namespace store::text {

std::int64_t importFile(sqlite::Database&, const ImportRequest& request, const ProgressCallback&) {
  throw Error("文本驱动尚未实现：" + request.fileName);
}

}  // namespace store::text
