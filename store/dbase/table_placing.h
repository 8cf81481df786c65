#pragma once
// Puts a table's new .dbf and .dbt under their names. Two names cannot change
// in one step, so a placing takes the name's lock file (".T.txt2dbf-placing")
// and notes in it which of the two names held a file before it moves
// anything; old files wait under backup names (".T.dbf.txt2dbf-old",
// ".T.dbt.txt2dbf-old") until the new table is in place. A program killed at
// any moment leaves the old pair, the new pair, or a note from which the next
// placing of that name, or recoverTable, puts the old pair back or finishes
// the new one: never a .dbf beside another table's .dbt.

#include <functional>
#include <string>

namespace store::fs {
class TemporaryFile;
}

namespace store::dbase {

// Why an export refuses a target that is already there.
inline constexpr const char kTargetExists[] = "文件已存在，未做任何更改";
// Why it refuses a memo file that has no table beside it (not one of ours:
// those the next placing takes back by itself).
inline constexpr const char kLoneMemo[] =
    "文件已存在，但没有同名的 .dbf 表文件，未做任何更改；请移走或删除它后再导出";

// Places dbf as folder/name.dbf and dbt (null: the table has no memos) as
// folder/name.dbt, the memo file first. Without replaceExisting an existing
// .dbf, or .dbt when there is a new one, is refused and left as it was; with
// it, the old pair is replaced (an old .dbt beside a table without memos is
// removed). While another program places the same name this waits, calling
// waiting about every tenth of a second (it may throw to stop waiting).
// On failure the folder is as it was.
void placeTable(const std::string& folder, const std::string& name, fs::TemporaryFile& dbf,
                fs::TemporaryFile* dbt, bool replaceExisting, const std::function<void()>& waiting);

// Puts right what a placing of folder/name that was killed left, if anything;
// a few lookups when there is nothing.
void recoverTable(const std::string& folder, const std::string& name, const std::function<void()>& waiting);

}  // namespace store::dbase
