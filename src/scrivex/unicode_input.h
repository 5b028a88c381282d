#pragma once
// Input beyond ASCII. eluvir hands scrivex its documents in the 8-bit font
// code, Tamil as codes 128 to 255; a text from any other editor comes in
// UTF-8. The two cannot be told apart a byte at a time: the font code of
// common words (கீழ், கெட, பேர்) is valid UTF-8 by itself. A whole stretch of
// text can: font-code Tamil is almost never valid UTF-8 for long, since every
// word that begins with a consonant or a vowel begins with a byte that UTF-8
// only has inside a sequence. So an input's encoding is decided once, on the
// text that follows its first byte above 127, and holds for all of it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eluvir::scrivex {

/// How an input's bytes above 127 are read.
enum class InputEncoding : std::uint8_t {
  undecided,  // no byte above 127 seen yet
  fontCode,   // as the font code, each byte a code
  utf8,       // as UTF-8 (a byte that begins no sequence is still a code)
};

/// How much of the input, from its first byte above 127 on, decides its
/// encoding: some thousands of words of Tamil.
inline constexpr std::size_t kDecidingBytes = 1 << 16;

/// utf8SequenceAt's answer for bytes that begin a UTF-8 sequence which the
/// bytes at hand end too soon to tell.
inline constexpr int kCutShort = -1;

/// The length (2 to 4) of the UTF-8 sequence of a character beyond ASCII that
/// begins at p, of the `avail` bytes there; 0 when p begins none (ASCII, a
/// stray or overlong byte, a surrogate), kCutShort when the bytes stop inside
/// one that may yet be whole.
[[nodiscard]] int utf8SequenceAt(const unsigned char* p, std::size_t avail);

/// Where the first byte above 127 of `text` stands, or npos.
[[nodiscard]] std::size_t firstHighByte(std::string_view text);

/// The encoding of an input whose first byte above 127 begins `window` (up
/// to kDecidingBytes of it): UTF-8 when every byte above 127 in it belongs
/// to a UTF-8 sequence, else the font code. A sequence cut at the window's
/// end counts as whole unless the input ends there.
[[nodiscard]] InputEncoding decideEncoding(std::string_view window, bool inputEnds);

/// A run of UTF-8 characters beyond ASCII in a text: [begin, end). `open`:
/// it reaches the end of the text, so that more input may still belong to it.
struct Utf8Run {
  std::size_t begin = std::string_view::npos;
  std::size_t end = std::string_view::npos;
  bool open = false;
};

/// The first run in `text` at or after `from` (begin npos when there is
/// none). Bytes above 127 that begin no sequence are no part of a run: they
/// are codes; so are those of a sequence cut short by the end of the input
/// (`inputEnds`: the text ends there).
[[nodiscard]] Utf8Run nextUtf8Run(std::string_view text, std::size_t from, bool inputEnds);

/// Where a long run that is still open can be cut so that nothing after the
/// cut belongs to a syllable before it: before the last character that
/// starts a syllable of its own (before the last whole character when none
/// does; 0 for a run of one character).
[[nodiscard]] std::size_t syllableCut(std::string_view run);

/// Writes runs of UTF-8 as the font code, the way eluvir stores what is
/// typed: Tamil a syllable at a time as its codes, the PC characters of the
/// free codes as those codes, the typographic forms of ASCII (curly quotes,
/// dashes, ..., the wide spaces) as what reads the same. Every other
/// character becomes '?' and is noted, so that nothing turns into another
/// letter unseen.
class RunCoder {
 public:
  /// Appends the codes of `run` (whole UTF-8 characters beyond ASCII).
  void append(std::string_view run, std::string& out);

  /// The characters written as '?' since the last call, in order.
  [[nodiscard]] std::vector<char32_t> takeMissing();

 private:
  std::string tamil_;  // a Tamil stretch, converted whole
  std::vector<char32_t> missing_;
};

}  // namespace eluvir::scrivex
