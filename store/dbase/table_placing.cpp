#include "dbase/table_placing.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "error.h"
#include "file_system.h"
#include "support/test_stops.h"

namespace store::dbase {
namespace {

struct Names {
  Names(const std::string& where, const std::string& name)
      : folder(where),
        dbf(fs::joinPath(where, name + ".dbf")),
        dbt(fs::joinPath(where, name + ".dbt")),
        oldDbf(fs::joinPath(where, "." + name + ".dbf.txt2dbf-old")),
        oldDbt(fs::joinPath(where, "." + name + ".dbt.txt2dbf-old")),
        lock(fs::joinPath(where, "." + name + ".txt2dbf-placing")) {}
  std::string folder, dbf, dbt, oldDbf, oldDbt, lock;
};

// Which of the two names held a file when a placing began: what its note says.
struct Before {
  bool dbf = false;
  bool dbt = false;
};

constexpr const char kNoteStart[] = "txt2dbf placing: dbf=";

std::string noteOf(Before before) {
  return std::string(kNoteStart) + (before.dbf ? '1' : '0') + " dbt=" + (before.dbt ? '1' : '0') + "\n";
}

// Empty or not a note of ours (cut short by a power loss): nothing to go by.
std::optional<Before> parseNote(const std::string& note) {
  const std::string start = kNoteStart;
  if (note.size() != start.size() + 8 || note.compare(0, start.size(), start) != 0) return std::nullopt;
  const std::string rest = note.substr(start.size());
  if ((rest[0] != '0' && rest[0] != '1') || rest.compare(1, 5, " dbt=") != 0 || (rest[6] != '0' && rest[6] != '1'))
    return std::nullopt;
  return Before{rest[0] == '1', rest[6] == '1'};
}

// A table is never empty; an empty file under the name is the claim a file
// system without no-replace renames is placed through (see renameNoReplace).
bool holdsData(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return !ec && size > 0;
}

// Settles what a killed placing left. The new table is in place when the
// .dbf holds data and is not the old one still waiting to be moved aside:
// then only the backups are left to remove. Otherwise every name goes back to
// what the note says it held: a backup over whatever is under its name, and a
// file under a name that held none (a new memo file, a claim) removed.
// Without a note (it was cleared once the new table was in place, or lost
// with the power) backups are removed beside a table, and put back where
// there is none.
void settle(const Names& n, const std::optional<Before>& before) {
  const bool placed = before ? holdsData(n.dbf) && (!before->dbf || fs::fileExists(n.oldDbf)) : fs::fileExists(n.dbf);
  if (placed) {
    fs::removeFile(n.oldDbt);
    fs::removeFile(n.oldDbf);
  } else {
    // A .dbf still under its name is the old one, or a new one whose backups
    // were removed after a note whose clearing a power loss undid: either
    // way the .dbt beside it belongs to it.
    if (fs::fileExists(n.oldDbt))
      fs::renameOver(n.oldDbt, n.dbt);
    else if (before && !before->dbt && !holdsData(n.dbf))
      fs::removeFile(n.dbt);
    if (fs::fileExists(n.oldDbf))
      fs::renameOver(n.oldDbf, n.dbf);
    else if (before && !before->dbf)
      fs::removeFile(n.dbf);
  }
  fs::syncFolder(n.folder);
}

bool leftByAKilledPlacing(const Names& n) {
  return fs::fileExists(n.lock) || fs::fileExists(n.oldDbf) || fs::fileExists(n.oldDbt);
}

// Takes the lock and settles what a killed holder left; the note is then empty.
fs::NameLock takeSettled(const Names& n, const std::function<void()>& waiting) {
  fs::NameLock lock = fs::NameLock::take(n.lock, waiting);
  const std::string note = lock.note();
  if (!note.empty() || fs::fileExists(n.oldDbf) || fs::fileExists(n.oldDbt)) {
    settle(n, parseNote(note));
    lock.writeNote({});
  }
  return lock;
}

// What this placing has done so far, to be taken back in order on failure.
struct Done {
  bool tableAside = false;
  bool memoAside = false;
  bool memoPlaced = false;
};

void takeBack(const Names& n, const Done& done) {
  if (done.memoAside)
    fs::renameOver(n.oldDbt, n.dbt);
  else if (done.memoPlaced)
    fs::removeFile(n.dbt);
  // Never over a table that appeared meanwhile: the old one then stays a backup, and the note with it.
  if (done.tableAside && !fs::renameNoReplace(n.oldDbf, n.dbf)) throw FileError(n.dbf, "无法放回原表");
  fs::syncFolder(n.folder);
}

}  // namespace

void placeTable(const std::string& folder, const std::string& name, fs::TemporaryFile& dbf,
                fs::TemporaryFile* dbt, bool replaceExisting, const std::function<void()>& waiting) {
  const Names n(folder, name);
  fs::NameLock lock = takeSettled(n, waiting);
  const Before before{fs::fileExists(n.dbf), fs::fileExists(n.dbt)};
  if (!replaceExisting && before.dbf) throw FileError(n.dbf, kTargetExists);
  if (!replaceExisting && dbt && before.dbt) throw FileError(n.dbt, kLoneMemo);

  lock.writeNote(noteOf(before));
  stopHereInTests("noted");
  Done done;
  try {
    if (replaceExisting && before.dbf) {
      fs::renameOver(n.dbf, n.oldDbf);
      done.tableAside = true;
      stopHereInTests("table-aside");
    }
    if (replaceExisting && before.dbt) {
      fs::renameOver(n.dbt, n.oldDbt);
      done.memoAside = true;
      stopHereInTests("memo-aside");
    }
    if (dbt) {
      dbt->commitNoReplace(n.dbt);
      done.memoPlaced = true;
      stopHereInTests("memo-placed");
    }
    dbf.commitNoReplace(n.dbf);
  } catch (...) {
    try {
      takeBack(n, done);
      lock.writeNote({});
    } catch (...) {
      // The note stays: the next placing of the name settles what is left.
    }
    throw;
  }
  stopHereInTests("table-placed");
  lock.writeNote({});
  stopHereInTests("note-cleared");
  fs::removeFile(n.oldDbt);
  fs::removeFile(n.oldDbf);
}

void recoverTable(const std::string& folder, const std::string& name, const std::function<void()>& waiting) {
  const Names n(folder, name);
  if (leftByAKilledPlacing(n)) takeSettled(n, waiting);
}

}  // namespace store::dbase
