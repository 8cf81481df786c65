// The working database is held by the program that made it, from before its
// name appears until the hold ends or the program dies: a held one is never
// deleted by another, one left by a program that crashed is, and connections
// given the hold read that very file or fail naming it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "engine.h"
#include "error.h"
#include "file_system.h"
#include "sqlite/sqlite.h"
#include "temp_dir.h"
#include "working_store.h"

using namespace store;
using testing_support::TempDir;

namespace {

bool mentions(const std::string& message, const std::string& what) {
  return message.find(what) != std::string::npos;
}

// A child that makes the working database in folder and waits, holding it,
// until it is killed.
class HoldingChild {
 public:
  explicit HoldingChild(const std::string& folder) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      ::alarm(30);
      try {
        fs::HeldFile held = Catalog().create(creationString(folder));
        const char ready = 'h';
        if (::write(fds[1], &ready, 1) == 1)
          for (;;) ::pause();
      } catch (...) {
      }
      ::_exit(1);
    }
    ::close(fds[1]);
    char ready = 0;
    ssize_t n;
    while ((n = ::read(fds[0], &ready, 1)) < 0 && errno == EINTR) {
    }
    ::close(fds[0]);
    holding_ = n == 1;
  }
  ~HoldingChild() { kill(); }
  bool holding() const { return holding_; }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};

}  // namespace

TEST(HeldDatabase, StaysWhileHeldAndGoesAfterwards) {
  TempDir program;
  const std::string path = workingDatabasePath(program.folder());
  std::optional<fs::HeldFile> held = Catalog().create(creationString(program.folder()));
  const auto made = fs::identityOf(path);
  ASSERT_TRUE(made);
  EXPECT_EQ(held->identity(), *made);

  removeDatabase(path);
  EXPECT_EQ(fs::identityOf(path), made);
  try {
    Catalog().create(creationString(program.folder()));
    FAIL() << "a second create must refuse the existing file";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), path);
    EXPECT_TRUE(mentions(e.what(), "文件已存在")) << e.what();
  }
  EXPECT_EQ(fs::identityOf(path), made);

  held.reset();
  removeDatabase(path);
  EXPECT_FALSE(fs::identityOf(path));
  removeDatabase(path);  // a missing file is no fault
}

TEST(HeldDatabase, AnotherProgramsIsLeftAloneUntilItDies) {
  TempDir program;
  const std::string path = workingDatabasePath(program.folder());
  HoldingChild child(program.folder());
  ASSERT_TRUE(child.holding());
  const auto made = fs::identityOf(path);
  ASSERT_TRUE(made);
  removeDatabase(path);
  EXPECT_EQ(fs::identityOf(path), made);

  child.kill();  // as a crash would: the lock ends with the process
  removeDatabase(path);
  EXPECT_FALSE(fs::identityOf(path));
  fs::HeldFile mine = Catalog().create(creationString(program.folder()));
  EXPECT_TRUE(fs::identityOf(path));
}

TEST(HeldDatabase, AnUnheldLeftoverGoes) {
  TempDir program;
  const std::string path = workingDatabasePath(program.folder());
  program.write("zb.mdb", "left by a run that did not close");
  removeDatabase(path);
  EXPECT_FALSE(fs::identityOf(path));
}

// Connections and queries given the hold read the file it made or fail
// naming it; without the hold they read whatever the path names.
TEST(HeldDatabase, ConnectionsReadOnlyTheFileMade) {
  TempDir program;
  const std::string path = workingDatabasePath(program.folder());
  fs::HeldFile held = Catalog().create(creationString(program.folder()));
  sqlite::Database::open(path).exec("CREATE TABLE list (F1 TEXT); INSERT INTO list VALUES ('001');");

  Query qry1;
  qry1.setConnectionString(workingConnectionString(program.folder()));
  qry1.setHeldDatabase(held);
  qry1.setSql("select * from list");
  qry1.open();
  Connection con1;
  con1.setConnectionString(workingConnectionString(program.folder()));
  con1.setHeldDatabase(held);
  con1.open();

  ASSERT_TRUE(std::filesystem::remove(path));
  fs::HeldFile other = Catalog().create(creationString(program.folder()));
  sqlite::Database::open(path).exec("CREATE TABLE list (F1 TEXT); INSERT INTO list VALUES ('999');");

  TempDir target;
  const std::string exportList = "select * into list in '" + target.folder() + "' 'DBASE IV;' from list";
  auto expectRefused = [&](Connection& c) {
    try {
      c.execute(exportList);
      FAIL() << "the export must refuse a working database it did not make";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), path);
      EXPECT_TRUE(mentions(e.what(), "zb.mdb")) << e.what();
    }
  };
  expectRefused(con1);  // opened before the file was replaced
  Connection con1Again;
  con1Again.setConnectionString(workingConnectionString(program.folder()));
  con1Again.setHeldDatabase(held);
  expectRefused(con1Again);
  Query again;
  again.setConnectionString(workingConnectionString(program.folder()));
  again.setHeldDatabase(held);
  again.setSql("select * from list");
  EXPECT_THROW(again.open(), FileError);
  EXPECT_TRUE(std::filesystem::is_empty(target.path()));

  // The query opened before keeps reading the file it opened.
  auto rows = qry1.fetch(0, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::get<std::string>(rows[0][0]), "001");
}
