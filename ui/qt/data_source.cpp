/*
 * The pointer is stored before changed() goes out, because listeners read it back.
 */
#include "ui/qt/data_source.h"

namespace ui {

void DataSource::setDataSet(store::Query* dataSet) {
  dataSet_ = dataSet;
  emit changed();
}

}  // namespace ui
