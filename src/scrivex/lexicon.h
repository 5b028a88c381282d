#pragma once
// The lexicon scheme: the phonetic scheme, with a Tamil word list deciding
// what informal spelling leaves open. A word whose reading by the rules is
// a Tamil word stays as it is; one that is not, but that is a word once the
// distinctions the spelling does not mark are read otherwise (ல ள ழ, ர ற,
// ந ன ண, ட த, short or long, single or double), becomes that word.

#include <string>
#include <string_view>
#include <vector>

#include "scrivex/engine.h"

namespace eluvir::scrivex {

/// The Tamil words, built into the program, sorted by skeleton.
class Lexicon {
 public:
  /// The one built in (made once, on first use).
  static const Lexicon& builtIn();

  /// The word (one byte a letter) that a reading (the same) stands for: the
  /// reading itself when it is a word, else the word of the same skeleton
  /// that differs from it least, else the reading.
  [[nodiscard]] std::string_view choose(std::string_view reading) const;

 private:
  Lexicon();
  std::vector<std::string_view> words_;
};

/// Latin text to font codes by the phonetic rules and the lexicon, piece by
/// piece like Transliterator. Only words written in plain letters are
/// looked up: a word with an escape (^, _, a backslash) or beside other
/// bytes, English between ##, and everything that is not a word go through
/// the rules alone.
class LexiconTransliterator {
 public:
  explicit LexiconTransliterator(const Scheme& scheme);

  /// Appends the codes of as much of `in` as can be decided; returns how
  /// many bytes it used (all of them with `final`).
  std::size_t feed(std::string_view in, bool final, std::string& out);

 private:
  void word(std::string_view latin, std::string& out);
  Transliterator rules_;
  Transliterator wordRules_;  // each word by itself
  const Lexicon& lexicon_;
  bool english_ = false;
};

}  // namespace eluvir::scrivex
