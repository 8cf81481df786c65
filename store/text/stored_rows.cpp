/*
 * Packs records into one flat cell array, their text bytes in one shared string that cells refer
 * to by offset and length.
 */
#include "text/stored_rows.h"

namespace store::text {

// Pushes columns_ cells whatever count is, because record() finds row r at r * columns_; values
// past columns_ are ignored.
void StoredRows::append(const StoredValue* values, std::size_t count) {
  for (std::size_t i = 0; i < columns_; ++i) {
    StoredCell& cell = cells_.emplace_back();
    if (i >= count) continue;
    const StoredValue& v = values[i];
    switch (v.kind) {
      case StoredValue::Kind::Null: break;
      case StoredValue::Kind::Integer:
        cell.type = sqlite::ValueType::Integer;
        cell.integer = v.integer;
        break;
      case StoredValue::Kind::Real:
        cell.type = sqlite::ValueType::Float;
        cell.real = v.real;
        break;
      case StoredValue::Kind::Text:
        cell.type = sqlite::ValueType::Text;
        // An offset stays right when texts_ reallocates: with 5 bytes held, "abc" gets textAt 5
        // and textSize 3.
        cell.textAt = texts_.size();
        cell.textSize = v.text.size();
        texts_.append(v.text);
        break;
    }
  }
  ++records_;
}

void StoredRows::append(const StoredRows& other, std::size_t r) {
  const StoredCell* from = other.record(r);
  for (std::size_t i = 0; i < columns_; ++i) {
    StoredCell& cell = cells_.emplace_back(from[i]);
    if (cell.type != sqlite::ValueType::Text) continue;
    // The copied offset counts into other's texts, so it is replaced; from[i] still locates the
    // source bytes.
    cell.textAt = texts_.size();
    texts_.append(other.text(from[i]));
  }
  ++records_;
}

// Cells and texts must go together, since new offsets restart at 0.
void StoredRows::clear() noexcept {
  cells_.clear();
  texts_.clear();
  records_ = 0;
}

}  // namespace store::text
