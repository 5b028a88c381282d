// The stages of `scrivex IN OUT`. See stages.h.

#include "scrivex/stages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/fd_io.h"
#include "base/utf8.h"
#include "scrivex/engine.h"
#include "scrivex/lexicon.h"
#include "scrivex/romanize.h"
#include "tamil/font.h"

namespace eluvir::scrivex {
namespace {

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
  Conversion(const Scheme& scheme, bool utf8) : utf8_(utf8) {
    if (scheme.lexicon) {
      lexicon_.emplace(scheme);
    } else {
      engine_.emplace(scheme);
    }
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
        engine_->feedInto(text, final, codes_.room(Transliterator::maxCodes(text.size())));
    used = fed.used;
    return {codes_.room(0), fed.written};
  }

  // One of the two.
  std::optional<Transliterator> engine_;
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
    base::appendUtf8(out, cp);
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

}  // namespace

void say(int fd, const std::string& line) {
  (void)base::writeAll(fd, "scrivex: " + line + "\n");
}

// ---- Read ----

Reader::~Reader() {
  if (own_) ::close(fd_);
}

bool Reader::open(int err) {
  if (path_ == "-") return true;
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    say(err, "cannot open '" + path_ + "': " + std::strerror(errno));
    return false;
  }
  own_ = true;
  return true;
}

bool Reader::isTheFile(const std::string& path) const {
  struct stat inFile {};
  struct stat outFile {};
  return ::fstat(fd_, &inFile) == 0 && S_ISREG(inFile.st_mode) &&
         ::stat(path.c_str(), &outFile) == 0 && inFile.st_dev == outFile.st_dev &&
         inFile.st_ino == outFile.st_ino;
}

bool Reader::read(int err) {
  if (buffer_.size() < size_ + kPiece) buffer_.resize(size_ + kPiece);
  const ssize_t n = base::readSome(fd_, buffer_.data() + size_, kPiece);
  if (n < 0) {
    say(err, "cannot read '" + path_ + "': " + std::strerror(errno));
    return false;
  }
  size_ += static_cast<std::size_t>(n);
  done_ = n == 0;
  return true;
}

void Reader::keepFrom(std::size_t used) {
  size_ -= used;
  std::memmove(buffer_.data(), buffer_.data() + used, size_);
}

// ---- Decide the input encoding ----

InputEncoding encodingNamed(std::string_view name) {
  return name == "codes"  ? InputEncoding::fontCode
         : name == "utf8" ? InputEncoding::utf8
                          : InputEncoding::undecided;
}

std::optional<InputEncoding> decideInput(InputEncoding encoding, std::string_view text, bool ends) {
  if (encoding != InputEncoding::undecided) return encoding;
  const std::size_t high = firstHighByte(text);
  if (high == std::string_view::npos) return encoding;
  if (text.size() - high < kDecidingBytes && !ends) return std::nullopt;
  return decideEncoding(text.substr(high, kDecidingBytes),
                        ends && high + kDecidingBytes >= text.size());
}

// ---- Convert ----

struct Converter::Parts {
  Parts(Mode m, const Scheme& scheme, std::string input, int err)
      : mode(m), conversion(scheme, m == Mode::utf8), report(std::move(input), err) {
    if (m == Mode::romanize) romanizer.emplace(scheme);
  }

  // --romanize: Tamil, in UTF-8 or in font codes, to Latin. A piece is
  // spelled up to its last line end, where no word and no English passage
  // goes on. A piece as large as a read without one is cut at its last
  // place outside a Tamil word and a CR LF (an English passage cut there is
  // closed and opened again, which reads back the same); a Tamil word is
  // never cut, for its halves would be spelled as words of their own.
  std::string_view romanize(std::string_view text, bool ends, InputEncoding encoding,
                            std::size_t& used) {
    used = text.size();
    if (!ends) {
      const std::size_t nl = text.rfind('\n');
      used = nl == std::string_view::npos ? 0 : nl + 1;
      if (used == 0 && text.size() >= kPiece) used = cutOutsideWords(text, encoding);
      if (used == 0) return {};
    }
    const std::string_view piece = text.substr(0, used);
    romanized = encoding == InputEncoding::fontCode ? romanizer->text(tamil::codesToNfc(piece))
                                                    : romanizer->text(piece);
    return romanized;
  }

  // The last place in `text` (0: none) with no Tamil letter on both sides,
  // not between a CR and its LF, nor inside a UTF-8 character.
  static std::size_t cutOutsideWords(std::string_view text, InputEncoding encoding) {
    const auto at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const bool codes = encoding == InputEncoding::fontCode;
    // Whether the character ending just before `i` is Tamil.
    const auto tamilBefore = [&](std::size_t i) {
      if (codes) return at(i - 1) >= 0x80;
      return i >= 3 && at(i - 3) == 0xE0 && (at(i - 2) == 0xAE || at(i - 2) == 0xAF);
    };
    const auto tamilAt = [&](std::size_t i) {
      if (codes) return at(i) >= 0x80;
      return i + 1 < text.size() && at(i) == 0xE0 && (at(i + 1) == 0xAE || at(i + 1) == 0xAF);
    };
    for (std::size_t i = text.size() - 1; i > 0; --i) {
      if (!codes && (at(i) & 0xC0) == 0x80) continue;
      if (at(i - 1) == '\r' && at(i) == '\n') continue;
      if (tamilBefore(i) && tamilAt(i)) continue;
      return i;
    }
    return 0;
  }

  // --decode: font codes to UTF-8.
  std::string_view decode(std::string_view text, std::size_t& used) {
    used = text.size();
    return decoder.feed(text, decoded);
  }

  // Latin text, and bytes above 127 that are codes (or not yet known to be
  // UTF-8), through the conversion.
  std::string_view latin(std::string_view text, bool ends, InputEncoding encoding,
                         std::size_t& used) {
    const std::string_view result = conversion.feed(text, ends, used);
    // While undecided the input may still turn out UTF-8, whose report of
    // a character without a code names its line.
    if (encoding == InputEncoding::undecided && mode == Mode::codes) {
      linesBefore += lineEndsIn(text.substr(0, used));
    }
    return result;
  }

  // Latin text and codes go to the conversion, runs of UTF-8 characters
  // around it: as they are into UTF-8, as codes into the font code.
  std::string_view mixed(std::string_view piece, bool done, std::size_t& used) {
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
        std::size_t fed = 0;
        assembled += conversion.feed(piece.substr(pos, stop - pos), done && !waits, fed);
        used = pos + fed;
        if (mode == Mode::codes) linesBefore += lineEndsIn(piece.substr(counted, used - counted));
        return assembled;
      }
      conversion.feedBefore(piece.substr(pos, run.begin - pos), assembled);
      const std::string_view chars = piece.substr(run.begin, run.end - run.begin);
      if (mode == Mode::utf8) {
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
  }

  Mode mode;
  Conversion conversion;
  std::optional<Romanizer> romanizer;
  std::string romanized;
  Utf8Stage decoder;
  Buffer decoded;
  RunCoder runCoder;
  MissingReport report;
  std::size_t linesBefore = 0;  // line ends before the unread input
  std::string assembled;
};

Converter::Converter(Mode mode, const Scheme& scheme, std::string input, int err)
    : parts_(std::make_unique<Parts>(mode, scheme, std::move(input), err)) {}

Converter::~Converter() = default;

std::string_view Converter::feed(std::string_view text, bool ends, InputEncoding encoding,
                                 std::size_t& used) {
  if (parts_->mode == Mode::decode) return parts_->decode(text, used);
  if (parts_->mode == Mode::romanize) return parts_->romanize(text, ends, encoding, used);
  if (encoding != InputEncoding::utf8) return parts_->latin(text, ends, encoding, used);
  return parts_->mixed(text, ends, used);
}

std::string_view Converter::finish() {
  switch (parts_->mode) {
    case Mode::decode:
      return parts_->decoder.finish(parts_->decoded);
    case Mode::utf8:
      return parts_->conversion.finish();
    case Mode::codes:
    case Mode::romanize:
      break;
  }
  return {};
}

void Converter::sayTotal() const {
  parts_->report.end();
}

// ---- Write ----

std::optional<mode_t> Reader::fileMode() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_mode & 0777;
}

bool Output::open(bool keepsInput, std::optional<mode_t> inputMode) {
  if (path_ == "-") return true;
  savefile::Options options;
  options.direct = true;  // a device or a pipe named as the output is written as it comes
  // The output may stand in a directory others write (backup.tam beside
  // a document): a link someone else put there is not followed, and the
  // text is no more readable in the output than in its input.
  options.links = savefile::Links::refuseForeign;
  if (inputMode) options.ownMode = *inputMode | S_IRUSR | S_IWUSR;
  // An output is made again by running scrivex again, so it need not wait
  // for the disk; but one that takes the place of its own input is all
  // that is left of the input, and is on disk before the old one goes.
  options.durable = keepsInput;
  return file_.open(path_, options);
}

bool Output::write(std::string_view data) {
  return path_ == "-" ? base::writeAll(fd_, data) : file_.write(data);
}

bool Output::commit() {
  return path_ == "-" || file_.commit();
}

}  // namespace eluvir::scrivex
