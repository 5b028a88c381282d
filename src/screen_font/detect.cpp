#include "screen_font/detect.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/kd.h>
#include <sys/ioctl.h>
#endif

#if defined(ELUVIR_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

#include "tamil/glyph_plan.h"
#include "tamil/word_layout.h"

namespace eluvir::screen_font {

bool unimapHasScreenFont(std::span<const char32_t> mapped) {
  std::vector<char32_t> sorted(mapped.begin(), mapped.end());
  std::sort(sorted.begin(), sorted.end());
  bool any = false;
  for (int code = 128; code < 256; ++code) {
    const char32_t cp = tamil::fontGlyph(static_cast<std::uint8_t>(code));
    if (cp == 0) continue;
    any = true;
    if (!std::binary_search(sorted.begin(), sorted.end(), cp)) return false;
  }
  return any;
}

std::optional<std::vector<char32_t>> consoleUnicodeMap(int fd) {
#if defined(__linux__)
  // Asked with no room first: the kernel says how many pairs it has.
  std::vector<unipair> pairs;
  unimapdesc desc{0, nullptr};
  for (int attempt = 0; attempt < 3; ++attempt) {
    pairs.resize(desc.entry_ct);
    desc.entries = pairs.empty() ? nullptr : pairs.data();
    const unsigned short room = desc.entry_ct;
    if (ioctl(fd, GIO_UNIMAP, &desc) == 0) {
      std::vector<char32_t> mapped;
      mapped.reserve(desc.entry_ct);
      for (unsigned short i = 0; i < desc.entry_ct && i < room; ++i)
        mapped.push_back(pairs[i].unicode);
      return mapped;
    }
    // ENOMEM with the count filled in means "more room"; anything else is
    // no console.
    if (errno != ENOMEM || desc.entry_ct <= room) return std::nullopt;
  }
  return std::nullopt;
#else
  (void)fd;
  return std::nullopt;
#endif
}

namespace {

// The screen font's files as the build names them.
bool isScreenFontFile(std::string_view name) {
  return (name.starts_with("EluvirMono-") || name.starts_with("EluvirTamil-")) &&
         name.ends_with(".ttf");
}

std::uint32_t bigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// Whether a font file was made for this program's glyph plan: its name
// table (the version string, in its one-byte form) holds the plan's mark. A
// font installed by a build with another plan has its glyphs at other code
// points and would draw boxes or the wrong letters.
bool fontFileHasPlanMark(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool found = false;
  struct stat st {};
  unsigned char head[12];
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head)) {
    const std::size_t tables = (std::size_t{head[4]} << 8) | head[5];
    std::vector<unsigned char> dir(16 * tables);
    if (tables > 0 && tables < 256 &&
        ::pread(fd, dir.data(), dir.size(), 12) == static_cast<ssize_t>(dir.size())) {
      for (std::size_t t = 0; t < tables && !found; ++t) {
        const unsigned char* rec = dir.data() + 16 * t;
        if (std::memcmp(rec, "name", 4) != 0) continue;
        const std::uint32_t offset = bigEndian32(rec + 8);
        const std::uint32_t length = bigEndian32(rec + 12);
        if (length == 0 || length > (1U << 20) ||
            static_cast<std::uint64_t>(offset) + length > static_cast<std::uint64_t>(st.st_size))
          break;
        std::string table(length, '\0');
        if (::pread(fd, table.data(), length, offset) == static_cast<ssize_t>(length)) {
          found = table.find(tamil::screenFontMark()) != std::string::npos;
        }
      }
    }
  }
  ::close(fd);
  return found;
}

bool dirHoldsScreenFontFile(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(d)) {
    if (isScreenFontFile(entry->d_name) && fontFileHasPlanMark(dir + "/" + entry->d_name)) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// True when a fontconfig cache lists a file of the screen font that is
// still there. A cache stores each font's path whole, ended by a NUL; a
// cache can outlive its directory, so the file itself must exist.
bool cacheListsScreenFontFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool found = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      const std::string_view bytes(static_cast<const char*>(map), size);
      for (std::string_view name : {"/EluvirMono-", "/EluvirTamil-"}) {
        for (std::size_t at = bytes.find(name); !found && at != std::string_view::npos;
             at = bytes.find(name, at + 1)) {
          const std::size_t begin = bytes.rfind('\0', at) + 1;  // 0 where there is none
          const std::size_t end = bytes.find('\0', at);
          if (end == std::string_view::npos) break;
          const std::string file(bytes.substr(begin, end - begin));
          const std::size_t slash = file.rfind('/');
          struct stat fileSt {};
          found = file.starts_with('/') &&
                  isScreenFontFile(std::string_view(file).substr(slash + 1)) &&
                  ::stat(file.c_str(), &fileSt) == 0 && S_ISREG(fileSt.st_mode) &&
                  fontFileHasPlanMark(file);
        }
        if (found) break;
      }
      ::munmap(map, size);
    }
  }
  ::close(fd);
  return found;
}

#if defined(ELUVIR_HAVE_FONTCONFIG)
constexpr std::string_view kCacheSuffix = FC_CACHE_SUFFIX;
#else
constexpr std::string_view kCacheSuffix = ".cache-8";
#endif

bool cacheDirNamesScreenFont(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(d)) {
    // Caches of another fontconfig version may be stale: only this one's.
    if (std::string_view(entry->d_name).ends_with(kCacheSuffix) &&
        cacheListsScreenFontFile(dir + "/" + entry->d_name)) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::optional<FontPlaces> defaultFontPlaces(const os::EnvLookup& env) {
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"}) {
    if (env(name)) return std::nullopt;
  }
  // Relative settings are ignored, as the XDG base directories ask.
  auto absolute = [&env](const char* name) {
    std::string value = env(name).value_or("");
    return value.starts_with('/') ? value : std::string();
  };
  const std::string home = absolute("HOME");
  std::vector<std::string> roots;
  std::string data = absolute("XDG_DATA_HOME");
  if (data.empty() && !home.empty()) data = home + "/.local/share";
  if (!data.empty()) roots.push_back(data + "/fonts");
  if (!home.empty()) roots.push_back(home + "/.fonts");
  std::string dataDirs = env("XDG_DATA_DIRS").value_or("");
  if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
  for (std::size_t at = 0; at <= dataDirs.size();) {
    std::size_t end = dataDirs.find(':', at);
    if (end == std::string::npos) end = dataDirs.size();
    const std::string dir = dataDirs.substr(at, end - at);
    if (dir.starts_with('/')) roots.push_back(dir + "/fonts");
    at = end + 1;
  }
  FontPlaces places;
  for (const std::string& root : roots) {
    for (const char* sub : {"", "/eluvir", "/truetype/eluvir"})
      places.fontDirs.push_back(root + sub);
  }
#if defined(__APPLE__)
  if (!home.empty()) places.fontDirs.push_back(home + "/Library/Fonts");
  places.fontDirs.push_back("/Library/Fonts");
#endif
  std::string cache = absolute("XDG_CACHE_HOME");
  if (cache.empty() && !home.empty()) cache = home + "/.cache";
  if (!cache.empty()) places.cacheDirs.push_back(cache + "/fontconfig");
  if (!home.empty()) places.cacheDirs.push_back(home + "/.fontconfig");
  places.cacheDirs.push_back("/var/cache/fontconfig");
  return places;
}

bool placesHoldScreenFont(const FontPlaces& places) {
  return std::any_of(places.fontDirs.begin(), places.fontDirs.end(), dirHoldsScreenFontFile) ||
         std::any_of(places.cacheDirs.begin(), places.cacheDirs.end(), cacheDirNamesScreenFont);
}

bool screenFontInstalled() {
#if defined(ELUVIR_HAVE_FONTCONFIG)
  // fontconfig's own answer costs as much as the rest of the start-up:
  // it loads its whole configuration and every font's cache. Where its
  // configuration is the default one, the files and caches are looked at.
  if (const std::optional<FontPlaces> places = defaultFontPlaces(os::processEnvironment()))
    return placesHoldScreenFont(*places);
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return false;
  bool found = false;
  for (const char* family : {tamil::kMonoFontFamily, tamil::kTamilFontFamily}) {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, static_cast<char*>(nullptr));
    if (pattern != nullptr && objects != nullptr &&
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family))) {
      // A list, not a match: a match always finds some font, a list only
      // the fonts of that very family.
      // Only a file made for this build's glyph plan counts.
      if (FcFontSet* fonts = FcFontList(config, pattern, objects)) {
        for (int i = 0; i < fonts->nfont && !found; ++i) {
          FcChar8* file = nullptr;
          found = FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
                  file != nullptr && fontFileHasPlanMark(reinterpret_cast<const char*>(file));
        }
        FcFontSetDestroy(fonts);
      }
    }
    if (objects != nullptr) FcObjectSetDestroy(objects);
    if (pattern != nullptr) FcPatternDestroy(pattern);
    if (found) break;
  }
  FcConfigDestroy(config);
  return found;
#else
  return false;
#endif
}

namespace {

bool namesScreenFont(std::string_view text) {
  for (const char* family : {tamil::kMonoFontFamily, tamil::kTamilFontFamily}) {
    if (text.find(family) != std::string_view::npos) return true;
  }
  return false;
}

// True when some line of a configuration text, leading blanks gone and not
// a comment (begun by `comment`), passes `test`.
template <typename Test>
bool anySettingLine(std::string_view text, char comment, Test test) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == comment) continue;
    if (test(line.substr(first))) return true;
  }
  return false;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A resource line "XTerm*faceName: Eluvir Mono" (any class or instance
// path, any letter case in the name) whose value names the font.
bool faceNameLineNamesFont(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string key = lowered(line.substr(0, colon));
  const bool faceName = key.size() >= 8 && key.compare(key.size() - 8, 8, "facename") == 0;
  return faceName && namesScreenFont(line.substr(colon + 1));
}

std::string fileText(const std::string& name) {
  std::ifstream in(name);
  if (!in) return std::string();
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Files under the home directory, when there is one.
std::vector<std::string> inHome(std::initializer_list<const char*> names) {
  std::vector<std::string> files;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    for (const char* name : names) files.push_back(std::string(home) + "/" + name);
  }
  return files;
}

}  // namespace

bool aafontNamesScreenFont(std::string_view aafont) {
  return anySettingLine(aafont, '#', [](std::string_view line) {
    const std::size_t equals = line.find('=');
    return equals != std::string_view::npos && namesScreenFont(line.substr(equals + 1));
  });
}

bool mltermTakesScreenFont() {
  std::vector<std::string> files = inHome({".mlterm/aafont"});
  files.push_back("/etc/mlterm/aafont");
  for (const std::string& name : files) {
    if (aafontNamesScreenFont(fileText(name))) return true;
  }
  return false;
}

bool xtermArgsNameScreenFont(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool faceOption = arg == "-fa" || arg == "-faceName";
    if (faceOption && i + 1 < args.size()) return namesScreenFont(args[i + 1]);
    if (arg == "-xrm" && i + 1 < args.size() && faceNameLineNamesFont(args[i + 1])) return true;
    // What follows -e is the command xterm runs, not its own options.
    if (arg == "-e") break;
  }
  return false;
}

bool xresourcesNameScreenFont(std::string_view resources) {
  return anySettingLine(resources, '!', faceNameLineNamesFont);
}

namespace {

// The words of a process's command line; empty when it cannot be read.
std::vector<std::string> commandLineOf(pid_t pid) {
  const std::string cmdline = fileText("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> args;
  for (std::size_t at = 0; at < cmdline.size();) {
    const std::size_t nul = cmdline.find('\0', at);
    const std::size_t end = nul == std::string::npos ? cmdline.size() : nul;
    args.emplace_back(cmdline, at, end - at);
    at = end + 1;
  }
  return args;
}

// A process's parent; 0 when it cannot be told.
pid_t parentOf(pid_t pid) {
  // The field after the name (in parentheses) and the state in /proc/<pid>/stat.
  const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  int parent = 0;
  char state = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) return 0;
  return parent;
}

// What a short command prints, read within half a second; nullopt when it
// cannot run, fails or takes longer. Its input is /dev/null, its errors go.
std::optional<std::string> commandOutput(const std::vector<std::string>& argv) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  if (pid < 0) {
    ::close(out[0]);
    return std::nullopt;
  }
  std::string text;
  bool timedOut = false;
  for (;;) {
    struct pollfd p {
      out[0], POLLIN, 0
    };
    const int ready = ::poll(&p, 1, 500);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = true;
      break;
    }
    char buf[4096];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// Where the walk up to the terminal starts: inside tmux the parents end at
// its server, so the walk starts at the client attached to this pane, which
// runs in the terminal.
pid_t walkStart() {
  if (std::getenv("TMUX") != nullptr) {
    if (const auto pid = commandOutput({"tmux", "display-message", "-p", "#{client_pid}"})) {
      const int client = std::atoi(pid->c_str());
      if (client > 1) return client;
    }
  }
  return ::getppid();
}

// The command line of the first process up the chain of parents whose
// program's name passes `isTerminal`; empty when none does.
template <typename Test>
std::vector<std::string> terminalCommandLine(Test isTerminal) {
#if defined(__linux__)
  pid_t pid = walkStart();
  for (int depth = 0; depth < 16 && pid > 1; ++depth) {
    std::vector<std::string> args = commandLineOf(pid);
    if (!args.empty()) {
      const std::size_t slash = args[0].rfind('/');
      const std::string name = slash == std::string::npos ? args[0] : args[0].substr(slash + 1);
      if (isTerminal(name)) return args;
    }
    pid = parentOf(pid);
  }
#else
  (void)isTerminal;
#endif
  return {};
}

// The X resources in force: what the X server holds (xrdb -query), where
// xrdb can tell; else the user's resource files, which the session usually
// loads. A resource file that names the font but was never loaded gives
// xterm nothing.
bool resourcesNameScreenFont(bool (*names)(std::string_view)) {
  if (std::getenv("DISPLAY") != nullptr) {
    if (const auto loaded = commandOutput({"xrdb", "-query"})) return names(*loaded);
  }
  std::vector<std::string> files = inHome({".Xresources", ".Xdefaults"});
  if (const char* env = std::getenv("XENVIRONMENT"); env != nullptr && *env != '\0')
    files.push_back(env);
  for (const std::string& name : files) {
    if (names(fileText(name))) return true;
  }
  return false;
}

}  // namespace

bool xtermTakesScreenFont() {
  const std::vector<std::string> args = terminalCommandLine([](const std::string& name) {
    return name.find("xterm") != std::string::npos && name != "xterm-kitty";
  });
  if (!args.empty() && xtermArgsNameScreenFont(args)) return true;
  return resourcesNameScreenFont(xresourcesNameScreenFont);
}

bool rxvtArgsNameScreenFont(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-e") break;
    if (args[i] == "-fn" && i + 1 < args.size()) return namesScreenFont(args[i + 1]);
    if (args[i] == "-xrm" && i + 1 < args.size() && rxvtResourcesNameScreenFont(args[i + 1]))
      return true;
  }
  return false;
}

bool rxvtResourcesNameScreenFont(std::string_view resources) {
  return anySettingLine(resources, '!', [](std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string key = lowered(line.substr(0, colon));
    const bool font = key.size() >= 5 && (key.compare(key.size() - 5, 5, ".font") == 0 ||
                                          key.compare(key.size() - 5, 5, "*font") == 0);
    return font && key.find("rxvt") != std::string::npos && namesScreenFont(line.substr(colon + 1));
  });
}

bool rxvtTakesScreenFont() {
  const std::vector<std::string> args = terminalCommandLine(
      [](const std::string& name) { return name.find("rxvt") != std::string::npos; });
  if (!args.empty() && rxvtArgsNameScreenFont(args)) return true;
  return resourcesNameScreenFont(rxvtResourcesNameScreenFont);
}

}  // namespace eluvir::screen_font
