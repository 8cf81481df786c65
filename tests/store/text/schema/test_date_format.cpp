// A Schema.ini's DateTimeFormat: only real dates in its layout read, and a
// layout that cannot be read is refused.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "error.h"
#include "text/schema/date_format.h"

using namespace store;
using namespace store::text;

namespace {

TEST(DateFormat, ReadsOnlyRealDatesInItsLayout) {
  struct {
    const char* pattern;
    const char* value;
    const char* expected;  // "" when the value does not read
  } const cases[] = {
      {"yyyymmdd", "20240229", "2024-02-29"},   {"yyyymmdd", "20230229", ""},
      {"yyyymmdd", "2024022", ""},              {"dd/mm/yyyy", " 05/11/2023 ", "2023-11-05"},
      {"dd/mm/yyyy", "5/11/2023", ""},          {"d/m/yyyy", "5/11/2023", "2023-11-05"},
      {"YYYY-M-D", "2023-1-31", "2023-01-31"},  {"yyyy年m月d日", "2023年12月1日", "2023-12-01"},
      {"yyyy-mm-dd", "2023-12-01x", ""},        {"yyyy-mm-dd", "0000-01-01", ""},
  };
  for (const auto& c : cases) {
    std::optional<std::string> date = DateFormat::compile(c.pattern).read(c.value);
    EXPECT_EQ(date.value_or(""), c.expected) << c.pattern << " " << c.value;
  }
  for (const char* bad : {"yyyymd", "mm/dd", "yyyy-mmm-dd", "yyyy-mm-dd-dd", "yyyy1mm1dd"})
    EXPECT_THROW(DateFormat::compile(bad), Error) << bad;
}

}  // namespace
