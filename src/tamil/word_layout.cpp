// Tamil laid out a word at a time: the layout and the code points of its glyphs.

#include "tamil/word_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "tamil/font.h"
#include "tamil/glyph_plan.h"

namespace eluvir::tamil {
namespace {

// The natural ink widths of the plan's entries, in plan order, as
// font/make_fonts.py measures them (`--print-widths`); the font build stops
// when they no longer match the outlines it draws.
constexpr int kInkWidths[] = {
#include "tamil/plan_widths.inc"
};

// The word glyphs lie in Supplementary Private Use Area-A below the slices
// (see glyph_plan.cpp): a code's blank at U+F2000 plus the code, a unit's
// glyph at U+F2100 + (entry * squeezes + squeeze) * offsets + offset from
// the least, so that the entries added to the plan later get room without
// moving any other (the slices at U+FE000 leave room for 410 entries).
constexpr char32_t kBlankBase = 0xF2000;
constexpr char32_t kWordBase = 0xF2100;
constexpr char32_t kOffsetCount = kMaxOffset - kMinOffset + 1;
constexpr char32_t kEntryStride = kSqueezeCount * kOffsetCount;
constexpr char32_t kSliceFirst = 0xFE000;

constexpr std::size_t kMaxWordCells = 128;

}  // namespace

int inkWidth(std::size_t entry) {
  return entry < std::size(kInkWidths) ? kInkWidths[entry] : 0;
}

bool layoutWord(std::span<const WordUnit> units, std::span<UnitPlace> places) {
  if (units.size() < 2 || places.size() < units.size()) return false;
  double natural = static_cast<double>(kUnitGap) * static_cast<double>(units.size() - 1);
  std::size_t cells = 0;
  for (const WordUnit& u : units) {
    const int w = inkWidth(u.entry);
    if (w <= 0) return false;
    natural += w;
    cells += u.cells;
  }
  const double span = static_cast<double>(cells) * kCellUnits;
  const double fits = (span - 2.0 * kWordEnd) / natural;
  int squeeze = 0;
  while (squeeze < kSqueezeCount && kSqueezes[squeeze] > fits * 1000.0) ++squeeze;
  if (squeeze == kSqueezeCount) return false;
  const double s = kSqueezes[squeeze] / 1000.0;
  // The word at its squeeze, centred in its cells; each unit's ink then
  // starts where the ones before it and their gaps end. A unit's offset is
  // that start rounded down or up to a step; of the two, each unit takes
  // the one that keeps the gaps nearest their natural width (the largest
  // difference as small as can be, the ink inside the word's cells), found
  // with the choices of the unit before as the only state; between equal
  // gaps, the word nearer its centred place.
  constexpr double step = static_cast<double>(kCellUnits) / kOffsetSteps;
  const std::size_t n = units.size();
  if (n > kMaxWordCells) return false;
  std::array<std::array<long, 2>, kMaxWordCells> choice;  // offsets, down and up
  std::array<double, kMaxWordCells> start;                // each unit's cell edge
  std::array<double, kMaxWordCells> width;
  std::array<double, kMaxWordCells> ideal;  // the centred offset, in steps
  double x = (span - s * natural) / 2.0;
  std::size_t cell = 0;
  for (std::size_t i = 0; i < n; ++i) {
    start[i] = static_cast<double>(cell) * kCellUnits;
    ideal[i] = (x - start[i]) / step;
    choice[i] = {std::max(static_cast<long>(std::floor(ideal[i])), long{kMinOffset}),
                 std::min(static_cast<long>(std::ceil(ideal[i])), long{kMaxOffset})};
    if (choice[i][0] > kMaxOffset || choice[i][1] < kMinOffset) return false;
    width[i] = s * inkWidth(units[i].entry);
    x += s * (inkWidth(units[i].entry) + kUnitGap);
    cell += units[i].cells;
  }
  const double gap = s * kUnitGap;
  constexpr double kNever = 1e18;
  // worst[i][c]: the largest gap difference up to unit i taking choice c;
  // from[i][c]: the choice of unit i - 1 that gave it.
  std::array<std::array<double, 2>, kMaxWordCells> worst;
  std::array<std::array<double, 2>, kMaxWordCells> drift;  // moved from the centred places
  std::array<std::array<int, 2>, kMaxWordCells> from{};
  auto left = [&](std::size_t i, int c) {
    return start[i] + static_cast<double>(choice[i][c]) * step;
  };
  auto moved = [&](std::size_t i, int c) {
    return std::fabs(left(i, c) - start[i] - ideal[i] * step);
  };
  // Gaps within a tenth of a step of each other count as equal.
  auto better = [&](double w, double d, double w0, double d0) {
    return w < w0 - step / 10 || (w <= w0 + step / 10 && d < d0);
  };
  for (int c = 0; c < 2; ++c) {
    worst[0][c] = left(0, c) < 0 ? kNever : 0;
    drift[0][c] = moved(0, c);
  }
  for (std::size_t i = 1; i < n; ++i) {
    for (int c = 0; c < 2; ++c) {
      worst[i][c] = kNever;
      drift[i][c] = kNever;
      for (int b = 0; b < 2; ++b) {
        if (worst[i - 1][b] >= kNever) continue;
        const double g = std::fabs(left(i, c) - (left(i - 1, b) + width[i - 1]) - gap);
        const double w = std::max(worst[i - 1][b], g);
        const double d = drift[i - 1][b] + moved(i, c);
        if (worst[i][c] >= kNever || better(w, d, worst[i][c], drift[i][c])) {
          worst[i][c] = w;
          drift[i][c] = d;
          from[i][c] = b;
        }
      }
    }
  }
  int c = -1;
  for (int k = 0; k < 2; ++k) {
    if (worst[n - 1][k] >= kNever || left(n - 1, k) + width[n - 1] > span) continue;
    if (c < 0 || better(worst[n - 1][k], drift[n - 1][k], worst[n - 1][c], drift[n - 1][c])) c = k;
  }
  if (c < 0) return false;
  for (std::size_t i = n; i-- > 0;) {
    places[i] = {squeeze, static_cast<int>(choice[i][c])};
    if (i > 0) c = from[i][c];
  }
  return true;
}

char32_t wordGlyph(std::size_t entry, UnitPlace place) {
  return kWordBase + static_cast<char32_t>(entry) * kEntryStride +
         static_cast<char32_t>(place.squeeze) * kOffsetCount +
         static_cast<char32_t>(place.offset - kMinOffset);
}

char32_t wordBlank(std::uint8_t code) {
  return kBlankBase + code;
}

void fontWord(std::string_view codes, char32_t* cells) {
  std::array<WordUnit, kMaxWordCells> units;
  std::array<UnitPlace, kMaxWordCells> places;
  std::size_t count = 0;
  bool whole = codes.size() <= kMaxWordCells;
  for (std::size_t at = 0; whole && at < codes.size(); ++count) {
    std::size_t entry = 0;
    const std::size_t n = fontUnit(codes.substr(at), entry);
    if (n == 0) whole = false;
    units[count] = {entry, n};
    at += n;
  }
  if (whole && layoutWord(std::span(units.data(), count), std::span(places.data(), count))) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
      cells[at] = wordGlyph(units[i].entry, places[i]);
      for (std::size_t k = 1; k < units[i].cells; ++k) {
        cells[at + k] = wordBlank(static_cast<std::uint8_t>(codes[at + k]));
      }
      at += units[i].cells;
    }
    return;
  }
  // Each syllable as its slices, every other code as its own glyph.
  for (std::size_t at = 0; at < codes.size();) {
    const std::size_t n = fontSyllable(codes.substr(at), cells + at);
    if (n == 0) cells[at] = 0;
    at += n == 0 ? 1 : n;
  }
}

std::uint8_t wordGlyphCode(char32_t cp) {
  if (cp >= kBlankBase && cp < kBlankBase + 0x100) {
    const auto code = static_cast<std::uint8_t>(cp - kBlankBase);
    return isTamilCode(code) ? code : 0;
  }
  if (cp < kWordBase || cp >= kSliceFirst) return 0;
  const std::size_t entry = (cp - kWordBase) / kEntryStride;
  if (entry >= glyphPlan().size()) return 0;
  return static_cast<std::uint8_t>(glyphPlan()[entry].codes[0]);
}

std::vector<WordGlyphShape> wordGlyphs() {
  std::vector<WordGlyphShape> out;
  for (int code = 128; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    if (isTamilCode(c)) out.push_back({wordBlank(c), true, 0, 0, 0, 1000});
  }
  const std::size_t entries = glyphPlan().size();
  for (std::size_t entry = 0; entry < entries; ++entry) {
    const int w = inkWidth(entry);
    if (w <= 0) continue;
    for (int squeeze = 0; squeeze < kSqueezeCount; ++squeeze) {
      for (int offset = kMinOffset; offset <= kMaxOffset; ++offset) {
        WordGlyphShape g;
        g.cp = wordGlyph(entry, {squeeze, offset});
        g.entry = entry;
        g.left =
            static_cast<int>(std::lround(offset * static_cast<double>(kCellUnits) / kOffsetSteps));
        g.width = static_cast<int>(std::lround(w * kSqueezes[squeeze] / 1000.0));
        g.height = kSqueezeHeights[squeeze];
        out.push_back(g);
      }
    }
  }
  return out;
}

namespace {

// FNV-1a over what decides the glyphs: the plan's entries (codes and cells),
// each entry's ink width and the first code point of its word glyphs, the
// codes' blanks and the layout's constants.
std::string makeScreenFontMark() {
  std::uint32_t h = 2166136261U;
  auto mix = [&h](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 16777619U;
  };
  const std::vector<PlanEntry>& plan = glyphPlan();
  for (std::size_t entry = 0; entry < plan.size(); ++entry) {
    for (char c : plan[entry].codes) mix(static_cast<unsigned char>(c));
    for (char32_t cp : plan[entry].cells) mix(cp);
    const int w = inkWidth(entry);
    mix(static_cast<std::uint32_t>(w));
    if (w > 0) mix(wordGlyph(entry, {0, kMinOffset}));
    mix(0);
  }
  for (int code = 128; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    if (isTamilCode(c)) mix(wordBlank(c));
  }
  for (int v : {kCellUnits, kOffsetSteps, kMinOffset, kMaxOffset, kUnitGap, kWordEnd})
    mix(static_cast<std::uint32_t>(v));
  for (int i = 0; i < kSqueezeCount; ++i) {
    mix(static_cast<std::uint32_t>(kSqueezes[i]));
    mix(static_cast<std::uint32_t>(kSqueezeHeights[i]));
  }
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(h));
  return std::string("eluvir-plan-") + hex;
}

}  // namespace

const std::string& screenFontMark() {
  static const std::string mark = makeScreenFontMark();
  return mark;
}

}  // namespace eluvir::tamil
