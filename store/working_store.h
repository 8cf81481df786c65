#pragma once
// Where the working database lies and the strings that address it.

#include <string>
#include <string_view>

#include "core/connection_string.h"

namespace store {

inline constexpr const char* kWorkingDatabaseName = "zb.mdb";
// The name of this user's state folder for the program.
inline constexpr const char* kStateFolderName = "txt2dbf";

// The program folder that the window keeps: the folder part of the
// executable's path, where this user may make files in it (the source tree, a
// portable copy). An installed program's folder belongs to root, so there it
// is this user's own state folder for txt2dbf instead, the same redirection
// Windows applies to a program installed where its user may not write. When
// that cannot be made either, the program's own folder stays, and the first
// import fails naming the working database there. Ends with a separator.
std::string programFolder(std::string_view executablePath);

// The trimmed program folder, a separator, then zb.mdb. The folder already
// ends with a separator, so the path holds two of them in a row; the file
// system accepts that.
std::string workingDatabasePath(std::string_view programFolder);
// The string the create-database operation receives.
std::string creationString(std::string_view programFolder);
// The string by which every connection and query reaches the working database.
std::string workingConnectionString(std::string_view programFolder);

// Why an import cannot make the working database at path, and what to do:
// this window made it on an earlier press (one import a window), or another
// copy of the program, open from the same folder, has it.
std::string madeByThisWindow(std::string_view path);
std::string heldByAnotherWindow(std::string_view path);

}  // namespace store
