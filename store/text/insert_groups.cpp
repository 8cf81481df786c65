/*
 * Gathers single records in a buffer and inserts them as one run, while blocks bypass it; the last
 * add() needs a flush() after it.
 */
#include "text/insert_groups.h"

#include <algorithm>

namespace store::text {
namespace {

constexpr std::size_t kMostRecordsWaiting = 256;

}  // namespace

// columns_ is declared first, so feed_ and waiting_ both get the raised count.
InsertGroups::InsertGroups(sqlite::Database& db, const std::string& table, std::size_t columns)
    : columns_(std::max<std::size_t>(columns, 1)), feed_(db, table, columns_), waiting_(columns_) {}

void InsertGroups::add(const StoredValue* values, std::size_t count) {
  waiting_.append(values, count);
  if (waiting_.size() == kMostRecordsWaiting) flush();
}

void InsertGroups::add(const StoredRows& rows, std::size_t first, std::size_t count) {
  flush();
  if (count) feed_.insert({rows.record(first), count, rows.texts()});
}

void InsertGroups::flush() {
  if (waiting_.size()) feed_.insert({waiting_.record(0), waiting_.size(), waiting_.texts()});
  // Cleared only after the insert, which reads from this buffer.
  waiting_.clear();
}

}  // namespace store::text
