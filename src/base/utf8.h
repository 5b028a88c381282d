#pragma once
// UTF-8 as both programs read and write it: the one decoder, which takes
// only well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF), and the one encoder.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eluvir::base {

/// The first character of some bytes, or why they begin none.
struct Utf8Char {
  enum class Kind : std::uint8_t {
    ok,        // a whole character of `length` bytes
    bad,       // the first `length` bytes belong to no character and are dropped
    cutShort,  // the bytes end inside a character that more bytes may finish
  };
  Kind kind = Kind::cutShort;
  /// ok: the character's bytes (1 to 4). bad: the malformed start, at least
  /// one byte, never a byte that could begin a character itself, so that a
  /// reader that drops it and reads on loses no character. cutShort: 0.
  std::size_t length = 0;
  char32_t codepoint = 0;  // ok only
};

/// Reads one character at the start of `bytes` (empty bytes: cutShort).
/// Written here whole, since scrivex reads every character of its input so.
[[nodiscard]] constexpr Utf8Char readUtf8(std::string_view bytes) noexcept {
  using Kind = Utf8Char::Kind;
  if (bytes.empty()) return {};
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  if (b0 < 0x80) return {Kind::ok, 1, b0};
  std::size_t n = 0;
  char32_t cp = 0;
  // The second byte's range is what keeps out the overlong forms (after E0
  // and F0), the surrogates (after ED) and what lies past U+10FFFF (after F4);
  // C0, C1 and F5..FF begin nothing at all.
  unsigned char lo = 0x80;
  unsigned char hi = 0xbf;
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    n = 2;
    cp = b0 & 0x1fu;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    n = 3;
    cp = b0 & 0x0fu;
    if (b0 == 0xe0) lo = 0xa0;
    if (b0 == 0xed) hi = 0x9f;
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    n = 4;
    cp = b0 & 0x07u;
    if (b0 == 0xf0) lo = 0x90;
    if (b0 == 0xf4) hi = 0x8f;
  } else {
    return {Kind::bad, 1};
  }
  for (std::size_t i = 1; i < n; ++i) {
    if (i >= bytes.size()) return {};
    const auto c = static_cast<unsigned char>(bytes[i]);
    // The bytes before the offending one are dropped; it starts afresh.
    if (c < lo || c > hi) return {Kind::bad, i};
    lo = 0x80;
    hi = 0xbf;
    cp = (cp << 6) | (c & 0x3fu);
  }
  return {Kind::ok, n, cp};
}

/// The code points of a UTF-8 string; nullopt when it is not well-formed
/// UTF-8 (a character cut short at the end included).
[[nodiscard]] std::optional<std::u32string> decodeUtf8(std::string_view utf8);

/// True when every byte of `bytes` belongs to a well-formed character.
[[nodiscard]] bool isUtf8(std::string_view bytes);

/// True for the code points UTF-8 can carry: up to U+10FFFF, no surrogates.
[[nodiscard]] constexpr bool isScalarValue(char32_t cp) noexcept {
  return cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff);
}

/// Appends the UTF-8 bytes of one code point; one that UTF-8 cannot carry
/// (a surrogate, anything past U+10FFFF) is written as U+FFFD, so that what
/// is written always reads back.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace eluvir::base
