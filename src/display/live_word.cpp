#include "display/live_word.h"

#include <algorithm>

#include "scrivex/skeleton.h"
#include "tamil/font.h"

namespace eluvir::display {

namespace {

bool inWord(unsigned char c) {
  return scrivex::isLatinLetter(c) || c == '^' || c == '_';
}

}  // namespace

bool inEnglishPassage(std::string_view text, std::size_t pos) {
  bool english = false;
  for (std::size_t i = 0; i + 1 < pos; ++i) {
    if (text[i] == '\\' && !english) {
      ++i;
    } else if (text[i] == '#' && text[i + 1] == '#') {
      english = !english;
      ++i;
    }
  }
  return english;
}

const scrivex::Scheme& handOffScheme(const os::EnvLookup& env) {
  if (const std::optional<std::string> name = env("SCRIVEX_SCHEME")) {
    if (const scrivex::Scheme* scheme = scrivex::schemeNamed(*name)) return *scheme;
  }
  return *scrivex::schemeNamed(scrivex::kDefaultScheme);
}

std::optional<WordSpan> latinWordAt(std::string_view text, std::size_t pos) {
  pos = std::min(pos, text.size());
  const auto at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t begin = pos;
  if (!(pos < text.size() && inWord(at(pos)))) {
    if (pos == 0 || !inWord(at(pos - 1))) return std::nullopt;
  }
  while (begin > 0 && inWord(at(begin - 1))) --begin;
  std::size_t end = pos;
  while (end < text.size() && inWord(at(end))) ++end;
  // The first letter of a word after a backslash is copied as it is.
  if (begin > 0 && text[begin - 1] == '\\') return std::nullopt;
  if (inEnglishPassage(text, begin)) return std::nullopt;
  return WordSpan{begin, end};
}

LiveWord::LiveWord(const scrivex::Scheme& scheme) : scheme_(scheme), rules_(scheme) {
  if (scheme.lexicon) lexicon_.emplace(rules_);
}

std::string_view LiveWord::codesOf(std::string_view word) {
  codes_.clear();
  if (lexicon_) {
    (void)lexicon_->feed(word, true, codes_);
  } else {
    rules_.reset();
    (void)rules_.feed(word, true, codes_);
  }
  return codes_;
}

std::vector<std::string> LiveWord::candidates(std::string_view word, std::size_t most) {
  std::vector<std::string> out;
  // The romanizer spells for the phonetic scheme and those built on it.
  if (!scheme_.separator) return out;
  // The lexicon ranks what the scheme's rules read, in either scheme: the
  // words the spelling may mean, the one the lexicon scheme writes first.
  if (!ranker_) ranker_.emplace(rules_);
  for (const std::string& tamil : ranker_->candidates(word, most)) {
    std::string letters = scrivex::skeleton::fromUtf8(tamil);
    if (!letters.empty() && std::find(out.begin(), out.end(), letters) == out.end()) {
      out.push_back(std::move(letters));
    }
  }
  return out;
}

std::string LiveWord::spell(std::string_view letters) {
  if (!scheme_.separator) return {};
  if (!romanizer_) romanizer_.emplace(scheme_);
  return romanizer_->inText(letters);
}

}  // namespace eluvir::display
