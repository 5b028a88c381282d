// Input beyond ASCII: telling UTF-8 from the font code, and UTF-8 as codes.

#include "scrivex/unicode_input.h"

#include <cstring>

#include "base/utf8.h"
#include "tamil/font.h"

namespace eluvir::scrivex {
namespace {

constexpr char32_t kVirama = 0x0BCD;  // the pulli
constexpr char32_t kSignIi = 0x0BC0;
constexpr char32_t kDottedCircle = 0x25CC;

// A character that belongs to the one before it: a Tamil vowel sign or the
// pulli, the joiners, a combining accent.
bool joinsTheOneBefore(char32_t cp) {
  return (cp >= 0x0BBE && cp <= 0x0BCD) || cp == 0x0BD7 || cp == 0x200C || cp == 0x200D ||
         (cp >= 0x0300 && cp <= 0x036F);
}

// A character beyond ASCII at the start of `bytes`: its length and code
// point, or length 0 when none begins there.
base::Utf8Char characterAt(std::string_view bytes) {
  const base::Utf8Char c = base::readUtf8(bytes);
  if (c.kind != base::Utf8Char::Kind::ok || c.codepoint < 0x80) return {base::Utf8Char::Kind::bad};
  return c;
}

}  // namespace

int utf8SequenceAt(const unsigned char* p, std::size_t avail) {
  if (p[0] < 0x80) return 0;
  const base::Utf8Char c = base::readUtf8({reinterpret_cast<const char*>(p), avail});
  switch (c.kind) {
    case base::Utf8Char::Kind::ok:
      return static_cast<int>(c.length);
    case base::Utf8Char::Kind::cutShort:
      return kCutShort;
    case base::Utf8Char::Kind::bad:
      break;
  }
  return 0;
}

std::size_t firstHighByte(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  // A block at a time, its words or-ed together, which the compiler does
  // with vector instructions: most text is ASCII, and looking for what is
  // not must stay out of the way of the conversion (a sixth of an
  // instruction a byte, where the conversion takes some twenty-five).
  constexpr std::size_t kWords = 32;
  for (; i + 8 * kWords <= size; i += 8 * kWords) {
    std::uint64_t any = 0;
    for (std::size_t k = 0; k < kWords; ++k) {
      std::uint64_t w = 0;
      std::memcpy(&w, p + i + 8 * k, 8);
      any |= w;
    }
    if ((any & 0x8080808080808080ULL) != 0) break;
  }
  for (; i < size; ++i) {
    if (p[i] >= 0x80) return i;
  }
  return std::string_view::npos;
}

InputEncoding decideEncoding(std::string_view window, bool inputEnds) {
  const auto* p = reinterpret_cast<const unsigned char*>(window.data());
  std::size_t i = 0;
  while (i < window.size()) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const int n = utf8SequenceAt(p + i, window.size() - i);
    if (n == 0) return InputEncoding::fontCode;
    if (n == kCutShort) return inputEnds ? InputEncoding::fontCode : InputEncoding::utf8;
    i += static_cast<std::size_t>(n);
  }
  return InputEncoding::utf8;
}

Utf8Run nextUtf8Run(std::string_view text, std::size_t from, bool inputEnds) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = from;
  while (i < size) {
    const std::size_t high = firstHighByte(text.substr(i));
    if (high == std::string_view::npos) break;
    i += high;
    auto sequence = [&](std::size_t at) {
      if (p[at] < 0x80) return 0;
      const int n = utf8SequenceAt(p + at, size - at);
      return n == kCutShort && inputEnds ? 0 : n;
    };
    int n = sequence(i);
    if (n == 0) {
      ++i;  // a code
      continue;
    }
    Utf8Run run;
    run.begin = i;
    for (;;) {
      if (n == kCutShort) {
        run.end = size;
        run.open = true;
        return run;
      }
      i += static_cast<std::size_t>(n);
      if (i == size) {
        run.end = size;
        run.open = !inputEnds;
        return run;
      }
      n = sequence(i);
      if (n == 0) {
        run.end = i;
        return run;
      }
    }
  }
  return {};
}

std::size_t syllableCut(std::string_view run) {
  const auto* p = reinterpret_cast<const unsigned char*>(run.data());
  // Not after a pulli either (its UTF-8 is E0 AF 8D): க் and ஷ make one
  // letter, which a prefix sign after it stands before.
  auto afterPulli = [p](std::size_t at) {
    return at >= 3 && p[at - 3] == 0xE0 && p[at - 2] == 0xAF && p[at - 1] == 0x8D;
  };
  std::size_t lastWhole = 0;
  // Back from the end, one character at a time; the last may be cut short.
  std::size_t at = run.size();
  while (at > 0) {
    std::size_t start = at - 1;
    while (start > 0 && (p[start] & 0xC0U) == 0x80) --start;
    if (start == 0) break;
    if (const base::Utf8Char c = characterAt(run.substr(start)); c.length > 0) {
      if (lastWhole == 0) lastWhole = start;
      if (!joinsTheOneBefore(c.codepoint) && !afterPulli(start)) return start;
    }
    at = start;
  }
  return lastWhole;
}

void RunCoder::append(std::string_view run, std::string& out) {
  auto flush = [&] {
    if (tamil_.empty()) return;
    out += tamil::unicodeToCodes(tamil_);
    tamil_.clear();
  };
  for (std::size_t i = 0; i < run.size();) {
    const base::Utf8Char c = characterAt(run.substr(i));
    if (c.length == 0) {
      // Not a character (runs are made of whole ones): noted like one
      // without a code, never passed on as bytes.
      flush();
      out += '?';
      missing_.push_back(0xFFFD);
      ++i;
      continue;
    }
    const char32_t cp = c.codepoint;
    const std::string_view bytes = run.substr(i, c.length);
    i += c.length;
    if (const char* standIn = tamil::asciiStandIn(cp)) {
      // The invisible ones leave a syllable whole.
      if (*standIn != '\0') {
        flush();
        out += standIn;
      }
      continue;
    }
    bool circleOnSign = false;
    if (cp == kDottedCircle && i < run.size()) {
      const char32_t sign = characterAt(run.substr(i)).codepoint;
      circleOnSign = sign == kSignIi || sign == kVirama;
    }
    if (circleOnSign || tamil::hasCodes(cp)) {
      tamil_ += bytes;
      continue;
    }
    flush();
    out += '?';
    missing_.push_back(cp);
  }
  flush();
}

std::vector<char32_t> RunCoder::takeMissing() {
  std::vector<char32_t> taken;
  taken.swap(missing_);
  return taken;
}

}  // namespace eluvir::scrivex
