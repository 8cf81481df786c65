#include "dbase_driver.h"

#include "error.h"

namespace store::dbase {

std::int64_t exportTable(sqlite::Database&, const ExportRequest& request, const ProgressCallback&) {
  throw Error("dBASE 驱动尚未实现：" + request.targetName);
}

}  // namespace store::dbase
