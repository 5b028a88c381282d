#include "tamil/typing.h"

#include <iconv.h>

#include <utility>
#include <vector>

#include "base/utf8.h"
#include "tamil/font.h"
#include "tamil/glyph_plan.h"
#include "tamil/word_layout.h"

namespace eluvir::tamil {

namespace {

constexpr char32_t kTamilFirst = 0x0B80, kTamilEnd = 0x0C00;
constexpr char32_t kDottedCircle = 0x25CC;

bool isTamil(char32_t cp) {
  return cp >= kTamilFirst && cp < kTamilEnd;
}

// The vowel signs and the pulli: typed after a consonant, they belong to its
// syllable.
bool isDependentSign(char32_t cp) {
  return (cp >= 0x0BBE && cp <= 0x0BC2) || (cp >= 0x0BC6 && cp <= 0x0BC8) ||
         (cp >= 0x0BCA && cp <= 0x0BCD) || cp == 0x0BD7;
}

/// A Latin letter with a combining accent, as decomposed text (pasted from
/// some systems) has it, and the one character of the PC set it reads as.
struct Composed {
  char base;
  char32_t mark;
  char32_t composed;
};

constexpr Composed kComposed[] = {
    {'C', 0x0327, U'Ç'}, {'c', 0x0327, U'ç'}, {'u', 0x0308, U'ü'}, {'U', 0x0308, U'Ü'},
    {'e', 0x0301, U'é'}, {'E', 0x0301, U'É'}, {'a', 0x0302, U'â'}, {'a', 0x0308, U'ä'},
    {'A', 0x0308, U'Ä'}, {'a', 0x0300, U'à'}, {'a', 0x030A, U'å'}, {'A', 0x030A, U'Å'},
    {'e', 0x0302, U'ê'}, {'e', 0x0308, U'ë'}, {'e', 0x0300, U'è'}, {'i', 0x0308, U'ï'},
    {'i', 0x0302, U'î'}, {'i', 0x0300, U'ì'}, {'o', 0x0302, U'ô'}, {'o', 0x0308, U'ö'},
    {'O', 0x0308, U'Ö'}, {'o', 0x0300, U'ò'}, {'u', 0x0302, U'û'}, {'u', 0x0300, U'ù'},
    {'y', 0x0308, U'ÿ'}, {'a', 0x0301, U'á'}, {'i', 0x0301, U'í'}, {'o', 0x0301, U'ó'},
    {'u', 0x0301, U'ú'}, {'n', 0x0303, U'ñ'}, {'N', 0x0303, U'Ñ'},
};

std::optional<char32_t> composedOf(char32_t base, char32_t mark) {
  for (const Composed& c : kComposed) {
    if (static_cast<char32_t>(c.base) == base && c.mark == mark) return c.composed;
  }
  return std::nullopt;
}

// Where the last syllable of `codes` begins, in the font's visual order: a
// prefix sign, the consonant (க்ஷ counting as one), a sign after it. Returns
// codes.size() when the codes end in no consonant, since a sign then starts
// nothing it could join.
std::size_t syllableStart(std::string_view codes) {
  using tamil::GlyphKind;
  auto kind = [&](std::size_t i) { return tamil::glyphOf(static_cast<std::uint8_t>(codes[i])); };
  auto isSign = [&](std::size_t i, std::initializer_list<tamil::Sign> signs) {
    const tamil::Glyph g = kind(i);
    if (g.kind != GlyphKind::sign) return false;
    for (tamil::Sign s : signs) {
      if (g.index == static_cast<std::uint8_t>(s)) return true;
    }
    return false;
  };
  std::size_t j = codes.size();
  using tamil::Sign;
  if (j > 0 && isSign(j - 1, {Sign::aa, Sign::i, Sign::u, Sign::uu, Sign::auLength})) --j;
  if (j == 0) return codes.size();
  const tamil::Glyph consonant = kind(j - 1);
  if (consonant.kind != GlyphKind::consonant && consonant.kind != GlyphKind::pulli &&
      consonant.kind != GlyphKind::withIi) {
    return codes.size();
  }
  --j;
  if (consonant.kind != GlyphKind::pulli && consonant.index == tamil::cSsa && j > 0 &&
      static_cast<std::uint8_t>(codes[j - 1]) == tamil::pulliCode(tamil::cKa)) {
    --j;
  }
  if (j > 0 && isSign(j - 1, {Sign::e, Sign::ee, Sign::ai})) --j;
  return j;
}

}  // namespace

Typing::Typing(const GlyphMap& map, std::string codeset) : map_(map), codeset_(std::move(codeset)) {
  for (int code = 32; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    if (code == 127 || map_.isTamil(c)) continue;
    const auto points = base::decodeUtf8(map_.glyph(c));
    // The upper half wins: that is where typed letters beyond ASCII live.
    if (points && points->size() == 1) codeOf_[(*points)[0]] = c;
  }
  if (map_.hasTamil()) {
    // Text copied out of the terminal while it draws with the screen font is
    // the font's private-use characters: each stands for one code, a single
    // glyph for its own code and a syllable's slice for the code of its cell.
    for (int code = 128; code < 256; ++code) {
      const auto c = static_cast<std::uint8_t>(code);
      if (const char32_t cp = tamil::fontGlyph(c); cp != 0 && map_.isTamil(c)) codeOf_[cp] = c;
    }
    for (const tamil::PlanEntry& entry : tamil::glyphPlan()) {
      for (std::size_t i = 0; i < entry.cells.size() && i < entry.codes.size(); ++i) {
        codeOf_[entry.cells[i]] = static_cast<std::uint8_t>(entry.codes[i]);
      }
    }
    for (char32_t cp = kTamilFirst; cp < kTamilEnd; ++cp) {
      std::string alone;
      base::appendUtf8(alone, cp);
      tamilKnown_[cp - kTamilFirst] = tamil::unicodeToCodes(alone) != alone;
    }
  }
}

bool Typing::appendOther(char32_t cp, std::string& out) const {
  if ((cp >= 0x20 && cp < 0x7f) || cp == '\t' || cp == '\n') {
    out += static_cast<char>(cp);
    return true;
  }
  if (const char* standIn = tamil::asciiStandIn(cp)) {
    out += standIn;
    return true;
  }
  if (auto it = codeOf_.find(cp); it != codeOf_.end() && cp >= 0x80) {
    out += static_cast<char>(it->second);
    return true;
  }
  // A cell of a word laid out in the screen font: the code it stands for.
  if (const std::uint8_t code = tamil::wordGlyphCode(cp); code != 0 && map_.isTamil(code)) {
    out += static_cast<char>(code);
    return true;
  }
  return false;
}

TypedCodes Typing::codesFor(std::string_view before, std::string_view utf8) const {
  TypedCodes result;
  std::vector<char32_t> points;
  points.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // One character at a time, so that a malformed byte costs only itself.
    const base::Utf8Char c = base::readUtf8(utf8.substr(i));
    if (c.kind == base::Utf8Char::Kind::ok) {
      // A letter and its accent as two characters are the accented letter.
      const auto composed = points.empty() ? std::nullopt : composedOf(points.back(), c.codepoint);
      if (composed) {
        points.back() = *composed;
      } else {
        points.push_back(c.codepoint);
      }
      i += c.length;
    } else {
      result.refused = true;
      ++i;
    }
  }

  const bool tamil = map_.hasTamil();
  std::string run;  // Tamil waiting to be converted as a whole
  auto flush = [&] {
    if (run.empty()) return;
    result.codes += tamil::unicodeToCodes(run);
    run.clear();
  };
  if (tamil && !points.empty() && isDependentSign(points[0])) {
    const std::size_t start = syllableStart(before);
    if (start < before.size()) {
      run = tamil::codesToUnicode(before.substr(start));
      result.replaced = before.size() - start;
    }
  }
  for (std::size_t k = 0; k < points.size(); ++k) {
    const char32_t cp = points[k];
    const bool lineEnd = cp == '\r' || cp == '\n';
    if (lineEnd) {
      // CR LF, a lone CR and a lone LF are all one line end.
      if (cp == '\r' && k + 1 < points.size() && points[k + 1] == '\n') ++k;
      flush();
      result.codes += '\n';
      continue;
    }
    const bool circleOnSign =
        cp == kDottedCircle && k + 1 < points.size() && isDependentSign(points[k + 1]);
    if (tamil && (isTamil(cp) || circleOnSign)) {
      if (circleOnSign || tamilKnown_[cp - kTamilFirst]) {
        base::appendUtf8(run, cp);
      } else {
        result.refused = true;
      }
      continue;
    }
    flush();
    if (!appendOther(cp, result.codes)) result.refused = true;
  }
  flush();
  return result;
}

std::optional<std::string> Typing::systemText(std::string_view codes) const {
  std::string utf8;
  std::string run;
  auto flush = [&] {
    if (run.empty()) return;
    utf8 += tamil::codesToNfc(run);
    run.clear();
  };
  for (char c : codes) {
    const auto code = static_cast<std::uint8_t>(c);
    if (map_.isTamil(code)) {
      run += c;
      continue;
    }
    flush();
    if (code < 0x80) {
      utf8 += c;
    } else {
      utf8 += map_.glyph(code);
    }
  }
  flush();
  if (codeset_ == "UTF-8" || codeset_ == "utf8") return utf8;

  iconv_t cd = iconv_open(codeset_.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(utf8.size() * 4 + 16, '\0');
  char* in = utf8.data();
  std::size_t inLeft = utf8.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  const std::size_t done = iconv(cd, &in, &inLeft, &o, &outLeft);
  const bool whole = done != static_cast<std::size_t>(-1) &&
                     iconv(cd, nullptr, nullptr, &o, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!whole || inLeft != 0) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace eluvir::tamil
