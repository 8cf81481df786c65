#pragma once
// Links a data set to the control that shows it, as the window's data
// sources do. store::Query has no events of its own, so whoever opens,
// closes or frees the data set tells its data source.

#include <functional>

#include "ui/win32/form.h"

namespace store {
class Query;
}

namespace ui {

class DataSource : public Object {
 public:
  explicit DataSource(Form* form) { form->adopt(this); }

  store::Query* dataSet() const noexcept { return dataSet_; }
  // The bound control rebuilds from the new data set (none: it empties).
  void setDataSet(store::Query* dataSet);
  // When off, typing in a bound control never puts a record into edit mode.
  bool autoEdit() const noexcept { return autoEdit_; }
  void setAutoEdit(bool on) noexcept { autoEdit_ = on; }
  // The data set was opened or closed: the bound control rebuilds.
  void dataSetStateChanged();
  // What the bound control does on a change.
  void setOnChanged(std::function<void()> handler) { onChanged_ = std::move(handler); }

 private:
  store::Query* dataSet_ = nullptr;  // not owned
  bool autoEdit_ = true;             // the component's default
  std::function<void()> onChanged_;
};

}  // namespace ui
