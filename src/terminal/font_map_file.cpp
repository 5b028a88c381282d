#include "terminal/font_map_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/fd_io.h"
#include "os/paths.h"

namespace eluvir::terminal {

std::optional<tamil::GlyphMap> loadFontMap(const std::string& path, std::string& error) {
  // Opened without waiting (a pipe would wait for a writer) and taken only
  // as a regular file: a device such as /dev/zero never ends, and a
  // directory or /dev/null would read as an empty map.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = "cannot read the font map " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "the font map " + path + " is not a regular file";
  } else if (std::string read; !base::readAll(fd, read, kMaxFontMapBytes + 1)) {
    // One byte more than any map has shows a longer file (also one that
    // grew since its size was looked at).
    error = "cannot read the font map " + path + ": " + std::strerror(errno);
  } else if (read.size() > kMaxFontMapBytes) {
    error = "the font map " + path + " is larger than any font map can be (more than " +
            std::to_string(kMaxFontMapBytes) + " bytes)";
  } else if (read.empty()) {
    error = "the font map " + path + " is empty";
  } else {
    text = std::move(read);
  }
  ::close(fd);
  if (!error.empty()) return std::nullopt;
  std::string detail;
  auto map = tamil::GlyphMap::parseFontMap(text, detail);
  if (!map) error = "font map " + path + ", " + detail;
  return map;
}

std::optional<tamil::GlyphMap> glyphMapFromEnvironment(std::string& error) {
  const char* font = std::getenv("ELUVIR_FONT");
  const std::string name = font ? font : "";
  if (name.empty() || name == "tamil") return tamil::GlyphMap::tamilFont();
  if (name == "cp437") return tamil::GlyphMap::pcCharset();
  // A bare name is a font installed with the program; anything with a
  // slash, or a file that exists as named, is a path.
  std::string path = name;
  struct stat st {};
  if (name.find('/') == std::string::npos && ::stat(name.c_str(), &st) != 0) {
    path = os::findDataFile(name.ends_with(".font") ? name : name + ".font");
  }
  return loadFontMap(path, error);
}

tamil::GlyphMap glyphMapFromEnvironment() {
  std::string error;
  if (auto map = glyphMapFromEnvironment(error)) return std::move(*map);
  return tamil::GlyphMap::pcCharset();
}

}  // namespace eluvir::terminal
