// The `scrivex` command. Input is read in pieces and output written in
// pieces, so memory stays the same however large the file; a named output
// file takes the place of the old one only when it is complete.

#include "scrivex/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "savefile/savefile.h"
#include "scrivex/engine.h"
#include "scrivex/lexicon.h"
#include "scrivex/table.h"
#include "scrivex/unicode_input.h"
#include "tamil/font.h"

#ifndef SCRIVEX_VERSION
#define SCRIVEX_VERSION "0"
#endif

namespace eluvir::scrivex {
namespace {

// Pieces this large make the reads and writes few; memory stays a few
// times this whatever the input.
constexpr std::size_t kPiece = 1 << 17;

// The line ends in a piece. Counted in blocks of bytes whose sums the
// compiler keeps in vector lanes: a test and a branch for every byte would
// cost the conversion of plain Latin text an eighth of its time.
std::size_t lineEndsIn(std::string_view s) {
  std::size_t n = 0;
  std::size_t i = 0;
  for (; i + 255 <= s.size(); i += 255) {
    std::uint8_t block = 0;
    for (std::size_t k = 0; k < 255; ++k)
      block = static_cast<std::uint8_t>(block + (s[i + k] == '\n'));
    n += block;
  }
  for (; i < s.size(); ++i) n += s[i] == '\n' ? 1U : 0U;
  return n;
}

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

void say(int fd, const std::string& line) {
  (void)writeAll(fd, "scrivex: " + line + "\n");
}

// An output: standard output, or a named file written through
// savefile::Writer, which puts the new content in place of the old only when
// all of it was written (so `scrivex F F` reads all of F first), and never
// leaves a temporary file behind.
class Output {
 public:
  Output(std::string path, int stdoutFd) : path_(std::move(path)), fd_(stdoutFd) {}

  // `keepsInput`: the output replaces the file the input is read from.
  [[nodiscard]] bool open(bool keepsInput = false) {
    if (path_ == "-") return true;
    savefile::Options options;
    options.direct = true;  // a device or a pipe named as the output is written as it comes
    // An output is made again by running scrivex again, so it need not wait
    // for the disk; but one that takes the place of its own input is all
    // that is left of the input, and is on disk before the old one goes.
    options.durable = keepsInput;
    return file_.open(path_, options);
  }
  [[nodiscard]] bool write(std::string_view data) {
    return path_ == "-" ? writeAll(fd_, data) : file_.write(data);
  }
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
      const auto* cr =
          static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(end - from)));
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

// What becomes of the text: the rules (or the lexicon) make codes of it,
// and with --utf8 the codes become UTF-8. The buffers are kept for the
// whole stream.
class Conversion {
 public:
  Conversion(const Scheme& scheme, bool utf8) : engine_(scheme), utf8_(utf8) {
    if (scheme.lexicon) lexicon_.emplace(scheme);
  }

  // Converts as much of `text` as can be decided, all of it when `final`;
  // returns the output and sets `used`.
  std::string_view feed(std::string_view text, bool final, std::size_t& used) {
    const std::string_view codes = codesOf(text, final, used);
    return utf8_ ? stage_.feed(codes, utf8Text_) : codes;
  }

  // Converts all of `text`, which a character beyond ASCII follows, and
  // appends the output, ending what it held open (a syllable, a CR) so that
  // the character, which the caller writes, can follow. To the rules the
  // character is what a blank is, a break between words: a Latin word next
  // to a curly quote or a dash is a word as it is next to a straight one.
  void feedBefore(std::string_view text, std::string& out) {
    scratch_.assign(text);
    scratch_ += ' ';
    std::size_t used = 0;
    std::string_view codes = codesOf(scratch_, true, used);
    codes.remove_suffix(1);  // the blank, copied last
    if (!utf8_) {
      out += codes;
      return;
    }
    out += stage_.feed(codes, utf8Text_);
    out += stage_.finish(utf8Text_);
  }

  // The end of the UTF-8 (nothing for codes).
  std::string_view finish() { return utf8_ ? stage_.finish(utf8Text_) : std::string_view(); }

 private:
  std::string_view codesOf(std::string_view text, bool final, std::size_t& used) {
    if (lexicon_) {
      lexiconCodes_.clear();
      used = lexicon_->feed(text, final, lexiconCodes_);
      return lexiconCodes_;
    }
    const Transliterator::Fed fed =
        engine_.feedInto(text, final, codes_.room(Transliterator::maxCodes(text.size())));
    used = fed.used;
    return {codes_.room(0), fed.written};
  }

  Transliterator engine_;
  std::optional<LexiconTransliterator> lexicon_;
  bool utf8_;
  std::string lexiconCodes_;
  Buffer codes_;
  Utf8Stage stage_;
  Buffer utf8Text_;
  std::string scratch_;
};

// A character beyond ASCII, for a message: its code point, and the
// character itself where showing it cannot upset a terminal (no control,
// no invisible or direction mark, no combining or private character).
std::string describe(char32_t cp) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
  const bool shown = cp >= 0xA0 && !(cp >= 0x0300 && cp <= 0x036F) &&
                     !(cp >= 0x2000 && cp <= 0x206F) && !(cp >= 0xE000 && cp <= 0xF8FF) &&
                     !(cp >= 0xFE00 && cp <= 0xFE0F) && cp < 0xFFF0;
  std::string out = name;
  if (shown) {
    out += " (";
    tamil::appendUtf8(out, cp);
    out += ")";
  }
  return out;
}

// The characters a font-code output has no code for: each named once, on
// standard error, with the line where it first stands.
class MissingReport {
 public:
  MissingReport(std::string input, int err) : input_(std::move(input)), err_(err) {}

  void note(const std::vector<char32_t>& missing, std::size_t line) {
    for (char32_t cp : missing) {
      ++count_;
      if (named_.size() >= kMostNamed ||
          std::find(named_.begin(), named_.end(), cp) != named_.end()) {
        continue;
      }
      named_.push_back(cp);
      say(err_, where() + " line " + std::to_string(line) + ": " + describe(cp) +
                    " has no font code; written as '?'");
    }
  }
  void end() const {
    if (count_ > named_.size()) {
      say(err_, where() + ": " + std::to_string(count_) +
                    " characters without a font code written as '?' in all");
    }
  }

 private:
  static constexpr std::size_t kMostNamed = 20;
  std::string where() const { return input_ == "-" ? "standard input" : "'" + input_ + "'"; }
  std::string input_;
  int err_;
  std::vector<char32_t> named_;
  std::size_t count_ = 0;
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
  std::string input;  // how IN's bytes above 127 are read: auto, codes or utf8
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
    } else if (a == "--input") {
      if (i + 1 == args.size()) return "option '--input' needs a name (auto, codes or utf8)";
      o.input = args[++i];
    } else if (a.rfind("--input=", 0) == 0) {
      o.input = a.substr(8);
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
  struct stat inFile {};
  struct stat outFile {};
  const bool keepsInput = ::fstat(in, &inFile) == 0 && S_ISREG(inFile.st_mode) &&
                          ::stat(o.files[1].c_str(), &outFile) == 0 &&
                          inFile.st_dev == outFile.st_dev && inFile.st_ino == outFile.st_ino;
  if (!out.open(keepsInput)) {
    say(io.err, "cannot write '" + out.path() + "': " + std::strerror(errno));
    return 1;
  }
  Conversion conversion(scheme, o.mode == Mode::utf8);
  Utf8Stage decoder;
  // The input's bytes above 127: font codes, or UTF-8 (see unicode_input.h),
  // decided from the input unless the caller said which.
  InputEncoding encoding = o.input == "codes"  ? InputEncoding::fontCode
                           : o.input == "utf8" ? InputEncoding::utf8
                                               : InputEncoding::undecided;
  RunCoder runCoder;
  MissingReport report(inPath, io.err);
  std::size_t linesBefore = 0;  // line ends before the unread input
  std::string assembled;
  // Unread input: what the conversion held back, then a new piece.
  std::string input(2 * kPiece, '\0');
  std::size_t kept = 0;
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
    if (o.mode != Mode::decode && encoding == InputEncoding::undecided) {
      const std::size_t high = firstHighByte(piece);
      if (high != std::string_view::npos) {
        if (piece.size() - high < kDecidingBytes && !done) {
          kept = piece.size();  // read on until the deciding text is in
          continue;
        }
        encoding = decideEncoding(piece.substr(high, kDecidingBytes),
                                  done && high + kDecidingBytes >= piece.size());
      }
    }
    std::string_view result;
    if (o.mode == Mode::decode) {
      result = decoder.feed(piece, text);
      kept = 0;
    } else if (encoding != InputEncoding::utf8) {
      std::size_t used = 0;
      result = conversion.feed(piece, done, used);
      // While undecided the input may still turn out UTF-8, whose report of
      // a character without a code names its line.
      if (encoding == InputEncoding::undecided && o.mode == Mode::codes) {
        linesBefore += lineEndsIn(piece.substr(0, used));
      }
      kept = piece.size() - used;
      std::memmove(input.data(), input.data() + used, kept);
    } else {
      // Latin text and codes go to the conversion, runs of UTF-8 characters
      // around it: as they are into UTF-8, as codes into the font code.
      assembled.clear();
      std::size_t pos = 0;
      std::size_t counted = 0;  // line ends counted up to here
      for (;;) {
        Utf8Run run = nextUtf8Run(piece, pos, done);
        bool waits = false;
        if (run.begin != std::string_view::npos && run.open) {
          if (run.end - run.begin < kPiece / 2) {
            // The run may go on in the next piece: it waits, with the text
            // before it that the conversion cannot decide yet.
            waits = true;
          } else {
            run.end = run.begin + syllableCut(piece.substr(run.begin, run.end - run.begin));
          }
        }
        if (run.begin == std::string_view::npos || waits) {
          const std::size_t stop = waits ? run.begin : piece.size();
          std::size_t used = 0;
          assembled += conversion.feed(piece.substr(pos, stop - pos), done && !waits, used);
          const std::size_t consumed = pos + used;
          if (o.mode == Mode::codes) {
            linesBefore += lineEndsIn(piece.substr(counted, consumed - counted));
          }
          kept = piece.size() - consumed;
          std::memmove(input.data(), input.data() + consumed, kept);
          break;
        }
        conversion.feedBefore(piece.substr(pos, run.begin - pos), assembled);
        const std::string_view chars = piece.substr(run.begin, run.end - run.begin);
        if (o.mode == Mode::utf8) {
          assembled += chars;
        } else {
          runCoder.append(chars, assembled);
          const std::vector<char32_t> missing = runCoder.takeMissing();
          linesBefore += lineEndsIn(piece.substr(counted, run.begin - counted));
          counted = run.begin;
          if (!missing.empty()) report.note(missing, linesBefore + 1);
        }
        pos = run.end;
      }
      result = assembled;
    }
    if (!out.write(result)) {
      say(io.err, "cannot write '" + out.path() + "': " + std::strerror(errno));
      return 1;
    }
    if (done && o.mode != Mode::codes) {
      const std::string_view rest =
          o.mode == Mode::decode ? decoder.finish(text) : conversion.finish();
      if (!out.write(rest)) {
        say(io.err, "cannot write '" + out.path() + "': " + std::strerror(errno));
        return 1;
      }
    }
  }
  report.end();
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
  if (o.input.empty() && io.inputEnv != nullptr && *io.inputEnv != '\0') o.input = io.inputEnv;
  if (o.input.empty()) o.input = "auto";
  if (o.input != "auto" && o.input != "codes" && o.input != "utf8") {
    say(io.err, "unknown input '" + o.input + "' (auto, codes or utf8)");
    return 2;
  }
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
