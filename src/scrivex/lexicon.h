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
#include <string>
#include <string_view>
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

  /// The words of one lookup, kept by the caller from one lookup to the
  /// next: once it has room, a lookup allocates nothing.
  class Ranking {
   public:
    /// How many words there are (at most the `max` asked for).
    [[nodiscard]] std::size_t size() const { return shown_; }
    /// The i-th likeliest (one byte a letter), until the next lookup.
    [[nodiscard]] std::string_view operator[](std::size_t i) const {
      return std::string_view(words_).substr(scored_[i].at, scored_[i].size);
    }

   private:
    friend class Lexicon;
    struct Scored {
      int score;
      int cost;
      std::size_t order;
      std::size_t at;  // the word's place in words_
      std::size_t size;
      bool exact;  // the reading itself, spelled exactly by the table
    };
    std::vector<Scored> scored_;
    std::string words_;  // the words of the group, one after another
    std::string key_;    // the reading's skeleton
    std::size_t shown_ = 0;
    // The group of the last skeleton looked up, kept for the next lookup
    // of the same skeleton (a word's table reading and the scheme's
    // reading most often have one).
    struct Member {
      std::size_t at;  // in groupWords_
      std::size_t size;
      int weight;
    };
    std::string groupKey_;
    std::string groupWords_;
    std::vector<Member> group_;
    bool groupKnown_ = false;
  };
  /// The same as rank() above, into `out`.
  void rank(std::string_view reading, std::size_t max, Hints hints, Ranking& out) const;

  /// The most likely word: rank(reading, 1, hints).front().
  [[nodiscard]] std::string choose(std::string_view reading, Hints hints = {}) const;

  /// Whether a word (one byte a letter) is listed.
  [[nodiscard]] bool contains(std::string_view word) const;
  /// The same, with a caller's Ranking for room.
  [[nodiscard]] bool contains(std::string_view word, Ranking& room) const;

 private:
  Lexicon() = default;
};

/// The font codes of a word held one byte a letter, appended to `out`: what
/// tamil::unicodeToCodes makes of its UTF-8 (skeleton::toUtf8), without the
/// round trip.
void appendCodesOfLetters(std::string_view letters, std::string& out);

/// The letters (one byte a letter) of a run of font codes, appended to
/// `out`: what skeleton::fromUtf8 makes of tamil::codesToNfc(codes), without
/// the round trip. False, and `out` as it was, where they are not all Tamil
/// letters and signs.
bool appendLettersOfCodes(std::string_view codes, std::string& out);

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
  // What a word may stand for: its letters (one byte a letter), or a
  // loanword's UTF-8.
  struct Choice {
    std::string_view text;
    bool loanword = false;
  };
  void word(std::string_view latin, std::string& out);
  // The codes of one word by itself, into `buffer`: the scheme's rules, and
  // the table's own (the plain phonetic rules).
  std::string_view rulesOf(std::string_view latin, std::string& buffer);
  std::string_view exactOf(std::string_view latin, std::string& buffer);
  // Codes as one byte a letter, into `buffer` (empty where they are not all
  // Tamil letters).
  std::string_view lettersOf(std::string_view codes, std::string& buffer);
  // The capital O or E of a sentence's start, on a word that goes on small.
  static bool capitalStart(std::string_view latin);
  // Fills choices_ (what the word may stand for, most likely first, at
  // most `max`) when the exact reading `exact` is listed; none when not.
  void rankedExact(std::string_view latin, std::string_view exact, std::size_t max);
  // The same from the scheme's reading `reading` (empty where it is not all
  // Tamil letters; then nothing unless the word is a loanword, and the
  // rules' codes stand).
  void ranked(std::string_view latin, std::string_view reading, std::size_t max);
  // Adds ranking_'s words to choices_ after the loanword `loan` (if any),
  // each once; `asTyped` for the reading when it is not listed.
  void addChoices(std::string_view loan, std::string_view asTyped, std::string_view reading,
                  std::size_t max);

  // The codes of each word already read: running text repeats its words.
  // Open addressing over one store of bytes: a word met again costs a hash
  // and a compare, a new one no allocation of its own.
  class WordCache {
   public:
    // Whether the word is held, and its codes then.
    [[nodiscard]] bool find(std::string_view word, std::uint32_t hash,
                            std::string_view& codes) const;
    void add(std::string_view word, std::uint32_t hash, std::string_view codes);
    [[nodiscard]] static std::uint32_t hashOf(std::string_view word);

   private:
    // Emptied when it holds this many words or bytes.
    static constexpr std::size_t kMostWords = std::size_t{1} << 16;
    static constexpr std::size_t kMostBytes = std::size_t{1} << 22;
    struct Slot {
      std::uint32_t hash = 0;
      std::uint32_t at = 0;        // the word's bytes in bytes_, its codes after them
      std::uint32_t wordSize = 0;  // 0: a free slot
      std::uint32_t codesSize = 0;
    };
    void grow();
    std::vector<Slot> slots_;
    std::string bytes_;
    std::size_t count_ = 0;
  };

  Transliterator rules_;  // the scheme's rules: each word by itself, to rank
  // The plain phonetic rules, the table's reading: each word by itself, and
  // all that is not a word of plain letters.
  Transliterator exact_;
  const Lexicon& lexicon_;
  bool english_ = false;
  WordCache cache_;
  // Room for one word's lookup, kept from word to word.
  std::string codes_, exactCodes_, exactLetters_, reading_, lower_, shortCodes_, shortReading_,
      asTyped_, chosen_, loanLetters_;
  Lexicon::Ranking ranking_;
  std::vector<Choice> choices_;
};

}  // namespace eluvir::scrivex
