/*
 * Converts between UTF-8 and code points, reading through readUtf8 one character at a time and
 * giving up at the first that is not whole.
 */
#include "base/utf8.h"

namespace eluvir::base {

std::optional<std::u32string> decodeUtf8(std::string_view utf8) {
  std::u32string out;
  // A character takes at least one byte, so the byte count bounds the number of code points and
  // the string does not grow again.
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const Utf8Char c = readUtf8(utf8);
    if (c.kind != Utf8Char::Kind::ok) return std::nullopt;
    out += c.codepoint;
    utf8.remove_prefix(c.length);
  }
  return out;
}

bool isUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const Utf8Char c = readUtf8(bytes);
    if (c.kind != Utf8Char::Kind::ok) return false;
    bytes.remove_prefix(c.length);
  }
  return true;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (!isScalarValue(cp)) cp = 0xfffd;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    // U+0B95 shows the split: 0xb95 >> 12 is 0 and gives E0, the middle six bits 0x2e give AE, the
    // last six 0x15 give 95.
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

}  // namespace eluvir::base
