// The `scrivex` command. Input is read in pieces and output written in
// pieces, so memory stays the same however large the file; a named output
// file is written beside its target and renamed over it only when complete.

#include "scrivex/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "scrivex/engine.h"
#include "scrivex/table.h"
#include "tamil/font.h"

#ifndef SCRIVEX_VERSION
#define SCRIVEX_VERSION "0"
#endif

namespace eluvir::scrivex {
namespace {

constexpr std::size_t kPiece = 1 << 16;

[[nodiscard]] bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void say(int fd, const std::string& line) { (void)writeAll(fd, "scrivex: " + line + "\n"); }

// An output: standard output, a device written directly, or a regular file
// written as a temporary file beside it and renamed over it at the end.
class Output {
 public:
  Output(std::string path, int stdoutFd) : path_(std::move(path)), fd_(stdoutFd) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() {
    if (!temp_.empty()) {
      ::close(fd_);
      ::unlink(temp_.c_str());
    } else if (opened_) {
      ::close(fd_);
    }
  }

  [[nodiscard]] bool open() {
    if (path_ == "-") return true;
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      opened_ = fd_ >= 0;
      return opened_;
    }
    temp_ = path_ + ".scrivex-XXXXXX";
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) {
      temp_.clear();
      return false;
    }
    // A new file gets the permissions any new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd_, (::stat(path_.c_str(), &st) == 0 ? st.st_mode & 07777 : 0666) & ~mask);
    return true;
  }

  [[nodiscard]] bool write(std::string_view data) { return writeAll(fd_, data); }

  [[nodiscard]] bool commit() {
    if (temp_.empty()) {
      if (!opened_) return true;
      opened_ = false;
      return ::close(fd_) == 0;
    }
    const bool closed = ::close(fd_) == 0;
    if (!closed || ::rename(temp_.c_str(), path_.c_str()) != 0) {
      ::unlink(temp_.c_str());
      temp_.clear();
      return false;
    }
    temp_.clear();
    return true;
  }

  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_;
  bool opened_ = false;
  std::string temp_;
};

// Font codes with CR LF to UTF-8 with LF, piece by piece.
class Utf8Stage {
 public:
  void feed(std::string_view codes, std::string& out) {
    std::string part;
    decoder_.feed(codes, part);
    lineEnds(part, out);
  }
  void finish(std::string& out) {
    std::string part;
    decoder_.finish(part);
    lineEnds(part, out);
    if (cr_) out += '\r';
    cr_ = false;
  }

 private:
  void lineEnds(std::string_view s, std::string& out) {
    for (char c : s) {
      if (cr_) {
        cr_ = false;
        if (c != '\n') out += '\r';
      }
      if (c == '\r') {
        cr_ = true;
      } else {
        out += c;
      }
    }
  }
  tamil::CodeDecoder decoder_{true};
  bool cr_ = false;
};

enum class Mode { codes, utf8, decode };

struct Options {
  Mode mode = Mode::codes;
  bool utf8 = false;
  bool decode = false;
  bool table = false;
  bool fontMap = false;
  bool help = false;
  bool version = false;
  std::string scheme;
  std::vector<std::string> files;
};

// Reads the arguments; on a bad one returns the message.
std::optional<std::string> parse(const std::vector<std::string>& args, Options& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--utf8") {
      o.utf8 = true;
    } else if (a == "--decode") {
      o.decode = true;
    } else if (a == "--table") {
      o.table = true;
    } else if (a == "--font-map") {
      o.fontMap = true;
    } else if (a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--scheme") {
      if (i + 1 == args.size()) return "option '--scheme' needs a name (phonetic or itrans)";
      o.scheme = args[++i];
    } else if (a.rfind("--scheme=", 0) == 0) {
      o.scheme = a.substr(9);
    } else if (a == "--") {
      for (++i; i < args.size(); ++i) o.files.push_back(args[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option '" + a + "' (see scrivex --help)";
    } else {
      o.files.push_back(a);
    }
  }
  return std::nullopt;
}

[[nodiscard]] bool emit(const std::string& path, std::string_view text, const CommandIo& io) {
  Output out(path, io.out);
  if (!out.open() || !out.write(text) || !out.commit()) {
    say(io.err, "cannot write '" + path + "': " + std::strerror(errno));
    return false;
  }
  return true;
}

int convert(const Options& o, const Scheme& scheme, const CommandIo& io) {
  const std::string& inPath = o.files[0];
  int in = io.in;
  if (inPath != "-") {
    in = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      say(io.err, "cannot open '" + inPath + "': " + std::strerror(errno));
      return 1;
    }
  }
  struct Closer {
    int fd;
    bool own;
    ~Closer() {
      if (own) ::close(fd);
    }
  } closer{in, inPath != "-"};
  Output out(o.files[1], io.out);
  if (!out.open()) {
    say(io.err, "cannot write '" + out.path() + "': " + std::strerror(errno));
    return 1;
  }
  Transliterator engine(scheme);
  Utf8Stage utf8;
  std::string buffer;  // unread input: what the engine held back, then a new piece
  std::string codes;
  std::string text;
  buffer.reserve(2 * kPiece);
  bool done = false;
  while (!done) {
    const std::size_t kept = buffer.size();
    buffer.resize(kept + kPiece);
    ssize_t n = 0;
    do {
      n = ::read(in, buffer.data() + kept, kPiece);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      say(io.err, "cannot read '" + inPath + "': " + std::strerror(errno));
      return 1;
    }
    buffer.resize(kept + static_cast<std::size_t>(n));
    done = n == 0;
    codes.clear();
    text.clear();
    std::string_view result;
    if (o.mode == Mode::decode) {
      utf8.feed(buffer, text);
      if (done) utf8.finish(text);
      buffer.clear();
      result = text;
    } else {
      const std::size_t used = engine.feed(buffer, done, codes);
      buffer.erase(0, used);
      if (o.mode == Mode::utf8) {
        utf8.feed(codes, text);
        if (done) utf8.finish(text);
        result = text;
      } else {
        result = codes;
      }
    }
    if (!out.write(result)) {
      say(io.err, "cannot write '" + out.path() + "': " + std::strerror(errno));
      return 1;
    }
  }
  if (!out.commit()) {
    say(io.err, "cannot write '" + out.path() + "': " + std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int runCommand(const std::vector<std::string>& args, const CommandIo& io) {
  Options o;
  if (auto error = parse(args, o)) {
    say(io.err, *error);
    return 2;
  }
  std::string schemeName = o.scheme;
  if (schemeName.empty() && io.schemeEnv != nullptr && *io.schemeEnv != '\0') {
    schemeName = io.schemeEnv;
  }
  if (schemeName.empty()) schemeName = "phonetic";
  const Scheme* scheme = schemeNamed(schemeName);
  if (scheme == nullptr) {
    say(io.err, "unknown scheme '" + schemeName + "' (phonetic or itrans)");
    return 2;
  }
  if (o.help) return emit("-", helpText(*scheme), io) ? 0 : 1;
  if (o.version) return emit("-", "scrivex " SCRIVEX_VERSION "\n", io) ? 0 : 1;
  if (o.table || o.fontMap) {
    if (o.files.size() > 1 || (o.table && o.fontMap)) {
      say(io.err, "--table and --font-map take at most one output file (see scrivex --help)");
      return 2;
    }
    const std::string path = o.files.empty() ? "-" : o.files[0];
    std::string text;
    if (o.fontMap) {
      text = tamil::fontMapText();
    } else {
      text = tableCodes(*scheme);
      if (o.utf8) text = codesToUtf8Text(text);
    }
    return emit(path, text, io) ? 0 : 1;
  }
  if (o.files.size() != 2) {
    say(io.err, "expected IN and OUT (see scrivex --help)");
    return 2;
  }
  o.mode = o.decode ? Mode::decode : o.utf8 ? Mode::utf8 : Mode::codes;
  return convert(o, *scheme, io);
}

}  // namespace eluvir::scrivex
