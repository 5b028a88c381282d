/*
 * Finds the running executable and, from its directory, the data files that go with it. The
 * one-argument lookup hands programDirectory() to the two-argument one, which tries the candidate
 * paths in turn. When the system cannot name the executable, the directory is empty and only the
 * name as it stands is tried.
 */
#include "os/paths.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace eluvir::os {

namespace {

namespace fs = std::filesystem;

std::string executablePath() {
#if defined(__APPLE__)
  std::uint32_t size = 0;
  // With no room given, this call only writes the needed length into size.
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size + 1, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
  return buffer.data();
#else
  std::error_code ec;
  fs::path link = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : link.string();
#endif
}

// Whatever exists and is not a directory passes, so a FIFO or a device does too.
bool isFile(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec) && !fs::is_directory(p, ec);
}

}  // namespace

std::string programDirectory() {
  const std::string exe = executablePath();
  if (exe.empty()) return {};
  char resolved[PATH_MAX];
  if (::realpath(exe.c_str(), resolved) == nullptr) return {};
  return fs::path(resolved).parent_path().string();
}

std::string findDataFile(std::string_view name) {
  return findDataFile(name, programDirectory());
}

std::string findDataFile(std::string_view name, const std::string& programDir) {
  const fs::path file{std::string(name)};
  if (isFile(file)) return std::string(name);
  // Only a plain name is looked for in the data directories: a path the user
  // or a setting gave means that file and no other.
  if (name.empty() || programDir.empty() || file.has_parent_path()) return std::string(name);
  const fs::path dir{programDir};
  // For /opt/bin and table.tam this is /opt/share/eluvir/table.tam; the .. is folded as text,
  // without asking the disk.
  const fs::path installed = (dir / ".." / "share" / "eluvir" / file).lexically_normal();
  if (isFile(installed)) return installed.string();
  const fs::path beside = dir / file;
  if (isFile(beside)) return beside.string();
  return std::string(name);
}

}  // namespace eluvir::os
