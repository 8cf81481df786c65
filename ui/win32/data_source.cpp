/*
 * Keeps the data set pointer and runs the bound control's change handler, if set.
 */
#include "ui/win32/data_source.h"

namespace ui {

void DataSource::setDataSet(store::Query* dataSet) {
  dataSet_ = dataSet;
  dataSetStateChanged();
}

void DataSource::dataSetStateChanged() {
  if (onChanged_) onChanged_();
}

}  // namespace ui
