// The glyph plan: code points of the screen font's glyphs and slices.

#include "tamil/glyph_plan.h"

#include <algorithm>
#include <array>
#include <utility>

#include "tamil/font.h"

namespace eluvir::tamil {
namespace {

// A code's own glyph is U+EC00 plus the code, so U+EC86..U+ECFD for the Tamil
// codes and the low byte of the code point is the code itself. The block
// lies in the Basic Multilingual Plane because the Linux console's Unicode
// map holds 16-bit code points only. U+EC21..U+ECFF is a gap that the icon
// fonts people merge into their terminal fonts leave free: Nerd Fonts puts
// its sets at U+E000..U+E00A, U+E0A0..U+E0D7 (the Powerline arrows),
// U+E200..U+E3E3, U+E5FA..U+E8EF, U+EA60..U+EC1E and from U+ED00 upwards;
// Font Awesome and the two Material Design icon fonts (as Debian packages
// them) use U+E000..U+EC20 and U+F000 upwards. The console also reads
// U+F000..U+F1FF as direct font positions, one more reason to stay below
// U+F000.
constexpr char32_t kGlyphBase = 0xEC00;

// The slices need several hundred code points, more than any gap of the
// Basic Multilingual Plane holds, and only graphical terminals draw them, so
// they live in Supplementary Private Use Area-A (plane 15), well above the
// Material Design icons at U+F0001..U+F1AF0, the one icon set there. Not
// plane 16: terminals that take soft fonts (DRCS) map them to U+10xxxx and
// draw those code points from the soft font, never from a font file, and
// the symbol font of macOS fills it too. A slice is U+FE000 + form * 0x100 +
// unit * 4 + cell: readable in a dump, and a syllable added later gets room
// without moving any other.
constexpr char32_t kSliceBase = 0xFE000;

// The consonant units a syllable is built on: the 23 consonants (by their
// Consonant index) and the conjunct க்ஷ.
constexpr int kKssaUnit = kConsonantCount;

constexpr std::string_view kDottedCircle = "\u25CC";

// The console's font has 512 glyphs: the usual console ones, one for each
// Tamil code, and the slices of the syllables it draws whole, which the build
// chooses from the word counts by how much of running text they make up
// (gen/console_plan_gen.cpp): those of ி, ு and ூ first, whose sign changes
// the consonant's shape so that the codes' own glyphs misread (ு after a
// consonant glyph reads as a stray hook), then the commonest of the others.
// The order fixes their code points, one per cell from kConsoleSliceFirst.
constexpr std::string_view kConsoleSyllables[] = {
#include "console_syllables.inc"
};

// The forms of a syllable, by the vowel sign on its unit.
enum Form : std::uint8_t {
  fBare,   // க்ஷ alone
  fAa,     // ா after the unit
  fI,      // ி
  fU,      // ு
  fUu,     // ூ
  fE,      // ெ before the unit
  fEe,     // ே
  fAi,     // ை
  fO,      // ெ before, ா after
  fOo,     // ே before, ா after
  fAu,     // ெ before, ௗ after
  fIi,     // க்ஷீ: க் then ஷீ
  fPulli,  // க்ஷ்: க் then ஷ்
  // ஸ்ரீ (unit 0). Not 15: qterminal draws every code point of U+FEF00..
  // U+FEFFF narrower than its cell, so that what follows in the row, the
  // window's frame with it, stands left of its column (its cursor moves one
  // column for each, as it should). The blocks of the other forms, 14's
  // included, it draws in their cells.
  fOther = 14,
};

char32_t slice(Form form, int unit, std::size_t cell) {
  return kSliceBase + static_cast<char32_t>(form) * 0x100 + static_cast<char32_t>(unit) * 4 +
         static_cast<char32_t>(cell);
}

std::string sign(Sign s) {
  return std::string(1, static_cast<char>(signCode(s)));
}

std::string unitCodes(int unit) {
  if (unit == kKssaUnit) {
    return {static_cast<char>(pulliCode(cKa)), static_cast<char>(consonantCode(cSsa))};
  }
  return std::string(1, static_cast<char>(consonantCode(static_cast<Consonant>(unit))));
}

// The codes of a form on a unit, or "" where the form does not exist.
std::string formCodes(Form form, int unit) {
  const std::string u = unitCodes(unit);
  switch (form) {
    case fBare:
      return unit == kKssaUnit ? u : std::string();
    case fAa:
      return u + sign(Sign::aa);
    case fI:
      return u + sign(Sign::i);
    case fU:
      return u + sign(Sign::u);
    case fUu:
      return u + sign(Sign::uu);
    case fE:
      return sign(Sign::e) + u;
    case fEe:
      return sign(Sign::ee) + u;
    case fAi:
      return sign(Sign::ai) + u;
    case fO:
      return sign(Sign::e) + u + sign(Sign::aa);
    case fOo:
      return sign(Sign::ee) + u + sign(Sign::aa);
    case fAu:
      return sign(Sign::e) + u + sign(Sign::auLength);
    case fIi:
    case fPulli:
      if (unit != kKssaUnit) return {};
      return {static_cast<char>(pulliCode(cKa)),
              static_cast<char>(form == fIi ? withIiCode(cSsa) : pulliCode(cSsa))};
    case fOther:
      if (unit != 0) return {};
      return {static_cast<char>(pulliCode(cSa)), static_cast<char>(withIiCode(cRa))};
  }
  return {};
}

// Syllables are found by their codes packed into one number, the length in
// the top byte so that a shorter sequence never equals a longer one.
std::uint64_t key(std::string_view codes) {
  std::uint64_t k = 0;
  for (char c : codes) k = (k << 8) | static_cast<unsigned char>(c);
  return k | (static_cast<std::uint64_t>(codes.size()) << 56);
}

struct Plan {
  std::vector<PlanEntry> entries;
  std::vector<std::pair<std::uint64_t, std::size_t>> syllables;  // sorted by key
  std::array<std::size_t, 256> single{};  // a code's own entry; past the end: none
};

void addSyllable(Plan& plan, Form form, int unit) {
  std::string codes = formCodes(form, unit);
  if (codes.empty()) return;
  PlanEntry e;
  e.unicode = codesToNfc(codes);
  for (std::size_t cell = 0; cell < codes.size(); ++cell) e.cells += slice(form, unit, cell);
  e.codes = std::move(codes);
  plan.syllables.emplace_back(key(e.codes), plan.entries.size());
  plan.entries.push_back(std::move(e));
}

Plan buildPlan() {
  Plan plan;
  plan.single.fill(static_cast<std::size_t>(-1));
  for (int code = 128; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    if (!isTamilCode(c)) continue;
    PlanEntry e;
    e.codes = std::string(1, static_cast<char>(c));
    // The glyph of a lone sign is drawn without the dotted circle that
    // stands in for its missing consonant in plain Unicode.
    e.unicode = codesToNfc(e.codes);
    if (const std::size_t at = e.unicode.find(kDottedCircle); at != std::string::npos) {
      e.unicode.erase(at, kDottedCircle.size());
    }
    e.cells = {fontGlyph(c)};
    plan.single[c] = plan.entries.size();
    plan.entries.push_back(std::move(e));
  }
  for (int form = fBare; form <= fPulli; ++form) {
    for (int unit = 0; unit <= kKssaUnit; ++unit) addSyllable(plan, static_cast<Form>(form), unit);
  }
  addSyllable(plan, fOther, 0);
  std::sort(plan.syllables.begin(), plan.syllables.end());
  return plan;
}

const Plan& plan() {
  static const Plan p = buildPlan();
  return p;
}

// The console's syllables take their Unicode from the plan's.
Plan buildConsolePlan() {
  Plan console;
  char32_t next = kConsoleSliceFirst;
  for (std::string_view codes : kConsoleSyllables) {
    const auto& entries = plan().entries;
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [codes](const PlanEntry& e) { return e.codes == codes; });
    if (it == entries.end()) continue;  // cannot happen: the build chooses plan syllables
    PlanEntry e;
    e.codes = it->codes;
    e.unicode = it->unicode;
    for (std::size_t cell = 0; cell < e.codes.size(); ++cell) e.cells += next++;
    console.syllables.emplace_back(key(e.codes), console.entries.size());
    console.entries.push_back(std::move(e));
  }
  std::sort(console.syllables.begin(), console.syllables.end());
  return console;
}

const Plan& consolePlanOnce() {
  static const Plan p = buildConsolePlan();
  return p;
}

// The longest syllable of p at the start of codes: its length (0 if none)
// and its entry.
std::size_t longestSyllable(const Plan& p, std::string_view codes, std::size_t& entry) {
  for (std::size_t n = std::min(codes.size(), kMaxSyllableCells); n >= 2; --n) {
    const std::uint64_t k = key(codes.substr(0, n));
    const auto it = std::lower_bound(p.syllables.begin(), p.syllables.end(),
                                     std::pair<std::uint64_t, std::size_t>{k, 0});
    if (it == p.syllables.end() || it->first != k) continue;
    entry = it->second;
    return n;
  }
  return 0;
}

std::size_t findSyllable(const Plan& p, std::string_view codes, char32_t* cells) {
  std::size_t entry = 0;
  const std::size_t n = longestSyllable(p, codes, entry);
  if (n == 0) return 0;
  const std::u32string& found = p.entries[entry].cells;
  std::copy(found.begin(), found.end(), cells);
  return n;
}

}  // namespace

char32_t fontGlyph(std::uint8_t code) {
  return isTamilCode(code) ? kGlyphBase + code : 0;
}

std::size_t fontSyllable(std::string_view codes, char32_t* cells) {
  return findSyllable(plan(), codes, cells);
}

std::size_t fontUnit(std::string_view codes, std::size_t& entry) {
  if (codes.empty()) return 0;
  if (const std::size_t n = longestSyllable(plan(), codes, entry); n != 0) return n;
  const std::size_t single = plan().single[static_cast<unsigned char>(codes[0])];
  if (single >= plan().entries.size()) return 0;
  entry = single;
  return 1;
}

std::size_t consoleSyllable(std::string_view codes, char32_t* cells) {
  return findSyllable(consolePlanOnce(), codes, cells);
}

const std::vector<PlanEntry>& glyphPlan() {
  return plan().entries;
}

const std::vector<PlanEntry>& consolePlan() {
  return consolePlanOnce().entries;
}

char32_t consoleFingerprint() {
  // FNV-1a over every syllable's codes, each ended by a 0 (no code is 0).
  std::uint32_t h = 2166136261U;
  auto mix = [&h](unsigned char c) { h = (h ^ c) * 16777619U; };
  for (const PlanEntry& e : consolePlan()) {
    for (char c : e.codes) mix(static_cast<unsigned char>(c));
    mix(0);
  }
  return kConsoleFingerprintFirst +
         (h ^ (h >> 16)) % (kConsoleFingerprintEnd - kConsoleFingerprintFirst);
}

bool consoleFontHasSyllables(std::vector<char32_t> mapped) {
  std::sort(mapped.begin(), mapped.end());
  auto has = [&mapped](char32_t cp) {
    return std::binary_search(mapped.begin(), mapped.end(), cp);
  };
  if (!has(consoleFingerprint())) return false;
  for (const PlanEntry& e : consolePlan()) {
    if (!std::all_of(e.cells.begin(), e.cells.end(), has)) return false;
  }
  return true;
}

}  // namespace eluvir::tamil
