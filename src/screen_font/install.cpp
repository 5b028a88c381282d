/*
 * Finds the directory that holds the TTFs and the user's directories to receive them, then copies
 * the files over and refreshes the font cache. The places are settled first, so a missing font set
 * or home is reported before anything is written. The copy step then works from the filled-in
 * places alone and never reads the user's directory settings itself. An empty path in the places
 * means that part is skipped, which is how a missing snippet travels from one step to the other.
 * Errors are carried up as text and become one line on the error stream and exit status 1.
 */
#include "screen_font/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/fd_io.h"
#include "os/paths.h"
#include "savefile/savefile.h"
#include "tamil/glyph_plan.h"

namespace eluvir::screen_font {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConfName = "65-eluvir-tamil.conf";

// A directory that is missing or unreadable gives an empty list, which callers take as "no fonts
// here". The extension test is case-sensitive, so a file ending in ".TTF" is passed over. Sorting
// is needed because directory order is unspecified, and the names are later printed in this order.
std::vector<fs::path> fontFiles(const fs::path& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".ttf" && it->is_regular_file(ec)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool isFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// A directory from the environment: XDG paths count only when absolute.
std::string absoluteSetting(const EnvironmentLookup& env, const char* name) {
  const char* value = env(name);
  // The test on the first character also turns away an empty value, so callers need only check for
  // an empty result.
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

// Copies `from` to `to`, which savefile replaces only once the new file is
// whole. False with the reason in `error`.
bool copyWhole(const fs::path& from, const fs::path& to, std::string& error) {
  std::string bytes;
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const bool read = in >= 0 && base::readAll(in, bytes);
  // Closed before the result is looked at, so the descriptor is released whether or not the read
  // succeeded.
  if (in >= 0) ::close(in);
  if (!read) {
    error = "cannot read " + from.string();
    return false;
  }
  savefile::Options options;
  options.durable = false;  // a font can be installed again
  savefile::Writer file;
  if (!file.open(to.string(), options)) {
    error = "cannot write in " + to.parent_path().string() + ": " + std::strerror(errno);
    return false;
  }
  if (!file.write(bytes)) {
    error = "cannot write " + to.string() + ": " + std::strerror(file.error());
    return false;
  }
  if (!file.commit()) {
    error = "cannot replace " + to.string() + ": " + std::strerror(file.error());
    return false;
  }
  // Fonts are for every program the user runs, whatever the umask says.
  (void)::chmod(to.c_str(), 0644);
  return true;
}

// The program of that name on PATH, or "" when there is none.
std::string findOnPath(const std::string& name) {
  // A name with a slash is taken as a path and PATH is not searched.
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The bound is inclusive so that an empty last entry still counts: for "/a:" the second round
  // starts at 3, the length, and looks in ".".
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    std::string candidate = dir + "/" + name;
    // Directories can pass the X_OK test too, so the regular-file check keeps a directory of that
    // name from being chosen.
    if (::access(candidate.c_str(), X_OK) == 0 && isFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

// Runs the program with its arguments and waits; its exit status, or -1 when
// it could not be run.
int run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers borrow from argv, which outlives the call; execv takes non-const pointers, hence
  // the cast.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Text still buffered here would otherwise appear after the output of the child, which shares
  // the same descriptors.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait; trying again keeps the child from being left unreaped.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// An installed layout wins over a build tree when both hold fonts. The source fields are filled
// before the home is checked, so `places` may be half written when this returns false and must not
// be used then.
bool findFontInstallPlaces(const std::string& programDir, const EnvironmentLookup& env,
                           FontInstallPlaces& places, std::string& error) {
  const fs::path dir{programDir};
  // For "/usr/bin" this gives "/usr/share/fonts/truetype/eluvir". The ".." is resolved on the text
  // alone, without asking the file system.
  const fs::path installed =
      (dir / ".." / "share" / "fonts" / "truetype" / "eluvir").lexically_normal();
  const fs::path built = dir / "fonts";
  // With an empty programDir both candidates would be relative, and fonts could be picked up from
  // the current directory.
  if (!programDir.empty() && !fontFiles(installed).empty()) {
    places.fonts = installed.string();
    const fs::path conf =
        (dir / ".." / "share" / "fontconfig" / "conf.avail" / kConfName).lexically_normal();
    places.conf = isFile(conf) ? conf.string() : "";
  } else if (!programDir.empty() && !fontFiles(built).empty()) {
    places.fonts = built.string();
    places.conf = isFile(built / kConfName) ? (built / kConfName).string() : "";
  } else {
    error = "the screen fonts are not installed: looked in " + installed.string() + " and " +
            built.string();
    return false;
  }
  const std::string home = absoluteSetting(env, "HOME");
#if defined(__APPLE__)
  if (home.empty()) {
    error = "HOME is not set, so there is no font directory of yours to install into";
    return false;
  }
  places.fontDir = home + "/Library/Fonts";
  // An empty confDir makes installFont leave out the snippet.
  places.confDir.clear();
#else
  std::string data = absoluteSetting(env, "XDG_DATA_HOME");
  std::string config = absoluteSetting(env, "XDG_CONFIG_HOME");
  // HOME matters only when at least one of the two XDG directories has to be derived from it.
  if ((data.empty() || config.empty()) && home.empty()) {
    error = "HOME is not set, so there is no font directory of yours to install into";
    return false;
  }
  if (data.empty()) data = home + "/.local/share";
  if (config.empty()) config = home + "/.config";
  places.fontDir = data + "/fonts/eluvir";
  places.confDir = config + "/fontconfig/conf.d";
#endif
  return true;
}

// Stops at the first failure and undoes nothing: fonts already copied stay in place, and running
// it again replaces them.
int installFont(const FontInstallPlaces& places, const std::string& fcCache, std::FILE* out,
                std::FILE* err) {
  auto fail = [err](const std::string& why) {
    std::fprintf(err, "eluvir: %s\n", why.c_str());
    return 1;
  };
  const std::vector<fs::path> fonts = fontFiles(places.fonts);
  if (fonts.empty()) return fail("no fonts in " + places.fonts);
  std::error_code ec;
  fs::create_directories(places.fontDir, ec);
  if (ec) return fail("cannot make the font directory " + places.fontDir + ": " + ec.message());
  std::string error;
  std::string names;
  for (const fs::path& font : fonts) {
    if (!copyWhole(font, fs::path(places.fontDir) / font.filename(), error)) return fail(error);
    names += (names.empty() ? "" : ", ") + font.filename().string();
  }
  std::fprintf(out, "Installed %s in %s.\n", names.c_str(), places.fontDir.c_str());
  if (!places.conf.empty() && !places.confDir.empty()) {
    fs::create_directories(places.confDir, ec);
    if (ec) return fail("cannot make " + places.confDir + ": " + ec.message());
    const fs::path to = fs::path(places.confDir) / kConfName;
    if (!copyWhole(places.conf, to, error)) return fail(error);
    std::fprintf(out, "Installed the fontconfig fallback %s.\n", to.c_str());
  }
  const std::string tool = fcCache.empty() ? "" : findOnPath(fcCache);
  // A missing cache tool is only mentioned on `out`, and the install still counts as done.
  if (!fcCache.empty() && tool.empty()) {
    std::fprintf(out,
                 "There is no %s here; terminals find the fonts once the font cache is "
                 "refreshed.\n",
                 fcCache.c_str());
  } else if (!tool.empty()) {
    const int status = run({tool, "-f", places.fontDir});
    // The fonts are already in place here, so the message says where they are although the status
    // is 1.
    if (status != 0) {
      return fail(fcCache + " failed (" +
                  (status < 0 ? std::string("it could not be run")
                              : "exit status " + std::to_string(status)) +
                  "); the fonts are in " + places.fontDir + " but terminals may not find them yet");
    }
    std::fprintf(out, "Updated the font cache.\n");
  }
  std::fprintf(out,
               "Choose \"%s\" as the terminal's font, or keep your own: \"%s\" fills in its "
               "Tamil. Terminals started from now on find them.\n",
               tamil::kMonoFontFamily, tamil::kTamilFontFamily);
  return 0;
}

int installFontCommand(std::FILE* out, std::FILE* err) {
  FontInstallPlaces places;
  std::string error;
  if (!findFontInstallPlaces(
          os::programDirectory(), [](const char* n) { return std::getenv(n); }, places, error)) {
    std::fprintf(err, "eluvir: %s\n", error.c_str());
    return 1;
  }
  return installFont(places, "fc-cache", out, err);
}

}  // namespace eluvir::screen_font
