#pragma once
// The lexicon scheme: the phonetic scheme, with a Tamil word list deciding
// what informal spelling leaves open. The words that share a reading's
// skeleton (ல ள ழ, ர ற, ந ன ண, ட த, short or long, single or double read
// alike) are ranked by how likely the typist meant each: what it costs to
// read the spelling that way, each kind of difference costing as often as
// typists leave it unmarked, against how common the word is. A listed word
// spelled exactly as the table spells it stands, unless a word of its
// skeleton is far likelier (and the index holds no word that one shadows
// so), so that every word of the index comes back from its table spelling.
// Everyday English loanwords typed in English spelling are read as Tamil
// writes them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scrivex/engine.h"
#include "scrivex/reading_cost.h"

namespace eluvir::scrivex {

/// The Tamil words, built into the program, indexed by skeleton at build time.
class Lexicon {
 public:
  /// The one built in.
  static const Lexicon& builtIn();

  using Hints = ReadingHints;

  /// The words (one byte a letter) a reading (the same) may stand for, most
  /// likely first, at most `max`. The reading itself is among them at its
  /// rank: first when no listed word is likely enough, and always when it
  /// is one letter (the list has no one-letter words; a clitic is one).
  /// With `hints.exact`, a listed reading is first unless a word is far
  /// likelier (reading_cost.h), and a reading not listed gives nothing.
  [[nodiscard]] std::vector<std::string> rank(std::string_view reading, std::size_t max,
                                              Hints hints) const;
  [[nodiscard]] std::vector<std::string> rank(std::string_view reading, std::size_t max) const {
    return rank(reading, max, Hints{});
  }

  /// The most likely word: rank(reading, 1, hints).front().
  [[nodiscard]] std::string choose(std::string_view reading, Hints hints = {}) const;

  /// Whether a word (one byte a letter) is listed.
  [[nodiscard]] bool contains(std::string_view word) const;

 private:
  Lexicon() = default;
};

/// Latin text to font codes by the phonetic rules and the lexicon, piece by
/// piece like Transliterator. Only words written in plain letters are
/// looked up. A word's reading by the table (the plain phonetic rules) is
/// its exact reading: where that is a listed word, it is written unless a
/// word of its skeleton is far likelier; elsewhere the lexicon ranks the
/// reading of the scheme's rules, with the habits of informal spelling. A
/// word with an escape (^, _, a backslash) or beside other bytes is written
/// exactly as the table reads it, so that a writer can always have the
/// letters of the table, and so are English between ## and everything that
/// is not a word.
class LexiconTransliterator {
 public:
  explicit LexiconTransliterator(const Scheme& scheme);
  /// With the rules of an engine already built (a copy of its tables costs
  /// far less than building them again).
  explicit LexiconTransliterator(const Transliterator& rules);

  /// Appends the codes of as much of `in` as can be decided; returns how
  /// many bytes it used (all of them with `final`).
  std::size_t feed(std::string_view in, bool final, std::string& out);

  /// The Tamil words (UTF-8) one word of plain letters may stand for, most
  /// likely first, at most `max`; the first is what feed() writes for it.
  [[nodiscard]] std::vector<std::string> candidates(std::string_view latinWord, std::size_t max);

 private:
  void word(std::string_view latin, std::string& out);
  std::string rulesOf(std::string_view latin);
  // The table's own codes of a word: the plain phonetic rules.
  std::string exactOf(std::string_view latin);
  // The capital O or E of a sentence's start, on a word that goes on small.
  static bool capitalStart(std::string_view latin);
  // The candidates when the exact reading `exact` is listed; none when not.
  std::vector<std::string> rankedExact(std::string_view latin, const std::string& exact,
                                       std::size_t max);
  // `reading`: the rules' codes as one byte a letter (empty where they are
  // not all Tamil letters).
  std::vector<std::string> ranked(std::string_view latin, const std::string& codes,
                                  std::string reading, std::size_t max);
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  Transliterator rules_;  // the scheme's rules: each word by itself, to rank
  // The plain phonetic rules, the table's reading: each word by itself, and
  // all that is not a word of plain letters.
  Transliterator exact_;
  const Lexicon& lexicon_;
  bool english_ = false;
  // The codes of each word already read: running text repeats its words.
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> cache_;
};

}  // namespace eluvir::scrivex
