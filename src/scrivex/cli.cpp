// The `scrivex` command. Input is read in pieces and output written in
// pieces, so memory stays the same however large the file; a named output
// file takes the place of the old one only when it is complete.

#include "scrivex/cli.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "savefile/savefile.h"
#include "scrivex/engine.h"
#include "scrivex/lexicon.h"
#include "scrivex/table.h"
#include "tamil/font.h"

#ifndef SCRIVEX_VERSION
#define SCRIVEX_VERSION "0"
#endif

namespace eluvir::scrivex {
namespace {

// Pieces this large make the reads and writes few; memory stays a few
// times this whatever the input.
constexpr std::size_t kPiece = 1 << 17;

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

// An output: standard output, or a named file written through
// savefile::Writer, which puts the new content in place of the old only when
// all of it was written (so `scrivex F F` reads all of F first), and never
// leaves a temporary file behind.
class Output {
 public:
  Output(std::string path, int stdoutFd) : path_(std::move(path)), fd_(stdoutFd) {}

  [[nodiscard]] bool open() {
    if (path_ == "-") return true;
    savefile::Options options;
    options.direct = true;  // a device or a pipe named as the output is written as it comes
    return file_.open(path_, options);
  }
  [[nodiscard]] bool write(std::string_view data) { return path_ == "-" ? writeAll(fd_, data) : file_.write(data); }
  [[nodiscard]] bool commit() { return path_ == "-" || file_.commit(); }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_;
  savefile::Writer file_;
};

// A buffer for one piece of a stream, grown when a piece needs more and
// otherwise reused; its bytes are never cleared, only written.
class Buffer {
 public:
  char* room(std::size_t size) {
    if (size > size_) {
      data_ = std::make_unique_for_overwrite<char[]>(size);
      size_ = size;
    }
    return data_.get();
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

// Font codes with CR LF to UTF-8 with LF, piece by piece.
class Utf8Stage {
 public:
  // Converts a piece into `out`; returns the text.
  std::string_view feed(std::string_view codes, Buffer& out) {
    // One byte in front for a CR held back from the last piece.
    char* text = out.room(tamil::CodeDecoder::maxUtf8(codes.size()) + 1);
    return lineEnds(text, decoder_.feedInto(codes, text + 1));
  }
  std::string_view finish(Buffer& out) {
    char* text = out.room(tamil::CodeDecoder::maxUtf8(0) + 2);
    const std::size_t size = lineEnds(text, decoder_.finishInto(text + 1)).size();
    if (cr_) text[size] = '\r';
    const std::size_t total = size + (cr_ ? 1 : 0);
    cr_ = false;
    return {text, total};
  }

 private:
  // Turns the `size` bytes at text + 1 into the text at `text`, each CR LF
  // as LF; a CR at the end waits for what follows it.
  std::string_view lineEnds(char* text, std::size_t size) {
    const char* from = text + 1;
    const char* const end = from + size;
    char* to = text;
    if (cr_ && from < end) {
      cr_ = false;
      if (*from != '\n') *to++ = '\r';
    }
    while (from < end) {
      const auto* cr = static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(end - from)));
      const char* stop = cr != nullptr ? cr : end;
      std::memmove(to, from, static_cast<std::size_t>(stop - from));
      to += stop - from;
      if (cr == nullptr) break;
      from = cr + 1;
      if (from == end) {
        cr_ = true;
      } else if (*from != '\n') {
        *to++ = '\r';
      }
    }
    return {text, static_cast<std::size_t>(to - text)};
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
      if (i + 1 == args.size()) {
        return "option '--scheme' needs a name (phonetic, tanglish or itrans)";
      }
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
  std::optional<LexiconTransliterator> lexicon;
  if (scheme.lexicon) lexicon.emplace(scheme);
  std::string lexiconCodes;
  Utf8Stage utf8;
  // Unread input: what the engine held back, then a new piece.
  std::string input(2 * kPiece, '\0');
  std::size_t kept = 0;
  Buffer codes;
  Buffer text;
  bool done = false;
  while (!done) {
    if (input.size() < kept + kPiece) input.resize(kept + kPiece);
    ssize_t n = 0;
    do {
      n = ::read(in, input.data() + kept, kPiece);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      say(io.err, "cannot read '" + inPath + "': " + std::strerror(errno));
      return 1;
    }
    const std::string_view piece(input.data(), kept + static_cast<std::size_t>(n));
    done = n == 0;
    std::string_view result;
    if (o.mode == Mode::decode) {
      result = utf8.feed(piece, text);
      kept = 0;
    } else if (lexicon) {
      lexiconCodes.clear();
      const std::size_t used = lexicon->feed(piece, done, lexiconCodes);
      kept = piece.size() - used;
      std::memmove(input.data(), input.data() + used, kept);
      result = lexiconCodes;
      if (o.mode == Mode::utf8) result = utf8.feed(result, text);
    } else {
      const Transliterator::Fed fed =
          engine.feedInto(piece, done, codes.room(Transliterator::maxCodes(piece.size())));
      kept = piece.size() - fed.used;
      std::memmove(input.data(), input.data() + fed.used, kept);
      result = {codes.room(0), fed.written};
      if (o.mode == Mode::utf8) result = utf8.feed(result, text);
    }
    if (!out.write(result)) {
      say(io.err, "cannot write '" + out.path() + "': " + std::strerror(errno));
      return 1;
    }
    if (done && o.mode != Mode::codes && !out.write(utf8.finish(text))) {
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
  if (o.version) return emit("-", "scrivex " SCRIVEX_VERSION "\n", io) ? 0 : 1;
  // The font map and decoding use no scheme, so a bad one does not stop them.
  const bool schemeUnused = o.fontMap || (o.decode && !o.help && !o.table);
  const Scheme* scheme = schemeNamed(schemeUnused ? std::string("phonetic") : schemeName);
  if (scheme == nullptr) {
    say(io.err, "unknown scheme '" + schemeName + "' (phonetic, tanglish or itrans)");
    return 2;
  }
  if (o.help) return emit("-", helpText(*scheme), io) ? 0 : 1;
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
