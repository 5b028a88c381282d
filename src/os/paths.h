#pragma once
// Where the program and its data files are: the directory of the running
// executable, and the lookup that finds a data file such as table.tam.

#include <string>
#include <string_view>

namespace eluvir::os {

/// The directory that holds the running program, with links resolved; empty
/// when the system cannot tell.
std::string programDirectory();

/// The file to open for the data file `name`: the current directory's file if
/// it exists, else `<programDirectory>/../share/eluvir/<name>` (an installed
/// program), else `<programDirectory>/<name>` (a build tree keeps data beside
/// the program), else `name` unchanged, so opening it fails as a missing file
/// does. A name with a directory part is only looked up as it stands.
std::string findDataFile(std::string_view name);

/// The same lookup with the program directory given (tests use their own).
std::string findDataFile(std::string_view name, const std::string& programDir);

}  // namespace eluvir::os
