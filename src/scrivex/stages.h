#pragma once
// The stages of `scrivex IN OUT`: read the input in pieces, decide how its
// bytes above 127 are read, convert each piece, write the output. Input is
// read and output written in pieces, so memory stays the same however large
// the file; a named output file takes the place of the old one only when it
// is complete.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "savefile/savefile.h"
#include "scrivex/scheme.h"
#include "scrivex/unicode_input.h"

namespace eluvir::scrivex {

/// What the command makes of its input: font codes, UTF-8 (--utf8), the
/// font codes of an input read back as UTF-8 (--decode), or Tamil (UTF-8 or
/// font codes) spelled in Latin letters for the scheme (--romanize).
enum class Mode { codes, utf8, decode, romanize };

/// Pieces this large make the reads and writes few; memory stays a few
/// times this whatever the input.
inline constexpr std::size_t kPiece = 1 << 17;

/// Says "scrivex: " and the line on `fd`.
void say(int fd, const std::string& line);

// ---- Read ----

/// The input, a piece at a time, after the bytes that the last conversion
/// left unused.
class Reader {
 public:
  /// `path` "-" is the descriptor `stdinFd`, which stays open.
  Reader(std::string path, int stdinFd) : path_(std::move(path)), fd_(stdinFd) {}
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  /// Opens a named input; false, with the message said on `err`, when it
  /// cannot be.
  [[nodiscard]] bool open(int err);
  /// Whether the input is the regular file that `path` names (an output
  /// there replaces what is read).
  [[nodiscard]] bool isTheFile(const std::string& path) const;
  /// The permission bits of an input that is a regular file, which the
  /// output must not widen; nullopt for a pipe, a terminal or a device.
  [[nodiscard]] std::optional<mode_t> fileMode() const;

  /// Reads the next piece after the unread text; false, with the message
  /// said on `err`, when the input cannot be read.
  [[nodiscard]] bool read(int err);
  /// The unread text: what was kept, then the last piece read.
  [[nodiscard]] std::string_view text() const { return {buffer_.data(), size_}; }
  /// Whether the last read found the end of the input.
  [[nodiscard]] bool done() const { return done_; }
  /// Drops the first `used` bytes of text() and keeps the rest for the
  /// next read. Without it all of text() is kept.
  void keepFrom(std::size_t used);

 private:
  std::string path_;
  int fd_;
  bool own_ = false;
  std::string buffer_ = std::string(2 * kPiece, '\0');
  std::size_t size_ = 0;
  bool done_ = false;
};

// ---- Decide the input encoding ----

/// The encoding an input is given ("codes", "utf8"), or undecided ("auto").
[[nodiscard]] InputEncoding encodingNamed(std::string_view name);

/// The encoding of an input read as `encoding` so far, now that `text` is
/// unread (`ends`: the input ends with it): decided on the text that
/// follows its first byte above 127, or still undecided where it has none.
/// nullopt while the deciding text is not all in: read on, keeping `text`.
[[nodiscard]] std::optional<InputEncoding> decideInput(InputEncoding encoding,
                                                       std::string_view text, bool ends);

// ---- Convert ----

/// What becomes of the text: the rules (or the lexicon) make codes of
/// Latin letters; runs of UTF-8 characters pass through with --utf8 and
/// become their codes otherwise (what has none is '?', named on standard
/// error with its line); with --decode font codes become UTF-8; with
/// --romanize Tamil becomes the Latin spelling that the scheme reads back
/// as it. Holds what it needs of the stream between pieces.
class Converter {
 public:
  /// `input`: the input's name for messages ("-" for standard input).
  Converter(Mode mode, const Scheme& scheme, std::string input, int err);
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  /// Converts as much of `text` as can be decided, all of it when `ends`,
  /// its bytes above 127 read as `encoding`; returns the output (valid until
  /// the next call) and sets `used`.
  std::string_view feed(std::string_view text, bool ends, InputEncoding encoding,
                        std::size_t& used);
  /// What the conversion still holds when the input has ended.
  std::string_view finish();
  /// Says how many characters had no font code, where more had none than
  /// were named one by one.
  void sayTotal() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// ---- Write ----

/// An output: standard output, or a named file written through
/// savefile::Writer, which puts the new content in place of the old only when
/// all of it was written (so `scrivex F F` reads all of F first), and never
/// leaves a temporary file behind.
class Output {
 public:
  /// `path` "-" is the descriptor `stdoutFd`.
  Output(std::string path, int stdoutFd) : path_(std::move(path)), fd_(stdoutFd) {}

  /// `keepsInput`: the output replaces the file the input is read from.
  /// `inputMode`: the permission bits of an input that is a regular file.
  /// A link another user owns at the path is refused (ELOOP).
  [[nodiscard]] bool open(bool keepsInput = false, std::optional<mode_t> inputMode = {});
  [[nodiscard]] bool write(std::string_view data);
  [[nodiscard]] bool commit();
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_;
  savefile::Writer file_;
};

}  // namespace eluvir::scrivex
