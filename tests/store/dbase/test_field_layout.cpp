// The field layout: the format's limits, checked as the fields are decided.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "column_type.h"
#include "dbase/column_survey.h"
#include "dbase/dbase_format.h"
#include "dbase/field_layout.h"
#include "error.h"

namespace {

using namespace store;

// The 2 GiB limit, at the layout step, where it is checked before anything is written.
TEST(Limits, OutputOf2GiBIsRefusedByName) {
  using namespace store::dbase;
  ColumnSurvey number;
  number.declared = {ColumnKind::Integer};
  ColumnSurvey memo;
  memo.declared = {ColumnKind::Memo};
  // A 65-byte header, records of 2 bytes and the end byte: the most that stays under 2 GiB.
  const std::int64_t fits = (kMaxFileBytes - 65 - 1 - 1) / 2;
  struct Case {
    ColumnSurvey survey;
    std::int64_t records;
    std::int64_t memoBlocks;
    bool refused;
  };
  for (const Case& c : {Case{number, fits, 0, false}, Case{number, fits + 1, 0, true},
                        Case{memo, 1, kMaxFileBytes / kMemoBlockBytes - 2, false},
                        Case{memo, 1, kMaxFileBytes / kMemoBlockBytes - 1, true}}) {
    ColumnSurvey s = c.survey;
    s.memoBlocks = c.memoBlocks;
    try {
      auto fields = decideFields({s}, {"金额"}, {"金额"}, c.records, "/out/T.dbf");
      EXPECT_FALSE(c.refused) << c.records << " records, " << c.memoBlocks << " blocks";
    } catch (const Error& e) {
      EXPECT_TRUE(c.refused) << e.what();
      EXPECT_NE(std::string(e.what()).find("/out/T.dbf"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("2 GiB"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
