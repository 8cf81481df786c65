#pragma once
// Where the working database lies and the strings that address it.

#include <string>
#include <string_view>

namespace store {

inline constexpr const char* kProvider = "Microsoft.Jet.OLEDB.4.0";
inline constexpr const char* kWorkingDatabaseName = "zb.mdb";

// Removes leading and trailing characters whose code is 32 or less.
std::string trimmed(std::string_view text);

// The trimmed program folder, a separator, then zb.mdb. The folder already
// ends with a separator, so the path holds two of them in a row; the file
// system accepts that.
std::string workingDatabasePath(std::string_view programFolder);
// The string the create-database operation receives.
std::string creationString(std::string_view programFolder);
// The string by which every connection and query reaches the working database.
std::string workingConnectionString(std::string_view programFolder);

}  // namespace store
