// Column names from a header row: blanks and repeats made unique, without
// regard to case.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/column_names.h"

using namespace store;

namespace {

TEST(ColumnNames, UniqueWithoutRegardToCase) {
  EXPECT_EQ(text::columnNames({}, 2), (std::vector<std::string>{"F1", "F2"}));
  EXPECT_EQ(text::columnNames({"a", "A", "", " b ", "F4", "a2"}, 7),
            (std::vector<std::string>{"a", "A3", "F3", "b", "F4", "a2", "F7"}));
  EXPECT_EQ(text::columnNames({"", "F1"}, 2), (std::vector<std::string>{"F12", "F1"}));
}

}  // namespace
