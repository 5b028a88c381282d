// Build step: chooses the syllables the Linux console's font draws whole and
// writes them as C++ for the glyph plan. The console's font has 512 glyphs;
// what the usual console glyphs and the codes' own glyphs leave is
// kSliceBudget glyphs, one per cell of a syllable. The syllables are taken
// by how much of running Tamil text they make up: each word of the counts
// (COUNTS.tsv, "word<TAB>count") is split into the font's syllables, and a
// syllable weighs its occurrences times its cells. Those whose sign changes
// the consonant's shape (ி, ு, ூ) come first, since their codes' own glyphs
// misread (கு as க and a hook); then the rest (கா, கெ, கொ), whose wide
// consonants take room from the narrow sign when drawn whole. Ties go by
// the codes, so the same counts always give the same list.
//
// Usage: console_plan_gen COUNTS.tsv OUT.inc

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tamil/font.h"

namespace {

using namespace eluvir::tamil;

// 512 glyphs less the 256 of the usual console font, all kept, and the 114
// codes' own glyphs, less a few kept spare for a grown base font.
constexpr std::size_t kSliceBudget = 136;

bool isSignCode(std::uint8_t c, Sign s) {
  const Glyph g = glyphOf(c);
  return g.kind == GlyphKind::sign && g.index == static_cast<std::uint8_t>(s);
}

// A syllable the glyph plan has a shape for: a consonant (or க்ஷ) with a
// vowel sign, not a vowel in two parts nor a sign standing in for a ligature.
bool drawable(const std::string& codes) {
  for (char ch : codes) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (glyphOf(c).kind == GlyphKind::vowel || isSignCode(c, Sign::iiAlone) ||
        isSignCode(c, Sign::pulliAlone)) {
      return false;
    }
  }
  return true;
}

bool changesShape(const std::string& codes) {
  return std::any_of(codes.begin(), codes.end(), [](char ch) {
    const auto c = static_cast<std::uint8_t>(ch);
    return isSignCode(c, Sign::i) || isSignCode(c, Sign::u) || isSignCode(c, Sign::uu);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: console_plan_gen COUNTS.tsv OUT.inc\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "console_plan_gen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::map<std::string, double> weight;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const double count = std::strtod(line.c_str() + tab + 1, nullptr);
    const std::string codes = unicodeToCodes(line.substr(0, tab));
    for (std::size_t at = 0; at < codes.size();) {
      const std::size_t n = syllableLength(codes, at);
      const std::string syllable = codes.substr(at, n);
      if (n >= 2 && drawable(syllable)) weight[syllable] += count * static_cast<double>(n);
      at += n;
    }
  }
  std::vector<std::tuple<bool, double, std::string>> ranked;
  ranked.reserve(weight.size());
  for (const auto& [codes, w] : weight) ranked.emplace_back(!changesShape(codes), -w, codes);
  std::sort(ranked.begin(), ranked.end());
  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "console_plan_gen: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(out,
               "// Made by console_plan_gen from the word counts: the console's syllables as\n"
               "// their codes (visual order), in the order of their code points.\n");
  std::size_t used = 0;
  for (const auto& [other, w, codes] : ranked) {
    if (used + codes.size() > kSliceBudget) continue;
    used += codes.size();
    std::fprintf(out, "\"");
    for (char c : codes) std::fprintf(out, "\\x%02X", static_cast<unsigned char>(c));
    std::fprintf(out, "\",  // %s, %.0f\n", codesToNfc(codes).c_str(), -w);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
