#pragma once
// Links a data set to the controls that show it, as the window's data
// sources do. store::Query has no events of its own, so whoever opens,
// closes or frees the data set tells its data source.

#include <QObject>

namespace store {
class Query;
}

namespace ui {

class DataSource : public QObject {
  Q_OBJECT

 public:
  explicit DataSource(QObject* parent = nullptr) : QObject(parent) {}

  store::Query* dataSet() const noexcept { return dataSet_; }
  // The bound controls rebuild from the new data set (none: they empty).
  void setDataSet(store::Query* dataSet);
  // When off, typing in a bound control never puts a record into edit mode.
  bool autoEdit() const noexcept { return autoEdit_; }
  void setAutoEdit(bool on) noexcept { autoEdit_ = on; }
  // The data set was opened or closed: the bound controls rebuild.
  void dataSetStateChanged() { emit changed(); }

 signals:
  void changed();

 private:
  store::Query* dataSet_ = nullptr;  // not owned
  bool autoEdit_ = true;             // the component's default
};

}  // namespace ui
