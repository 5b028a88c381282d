#pragma once
// The transliteration engine: Latin-letter text in, the Tamil font code out,
// in one pass with constant memory. It holds back only the few bytes at the
// end of a piece that the next piece could still change.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scrivex/automaton.h"
#include "scrivex/scheme.h"

namespace eluvir::scrivex {

/// How an engine is made.
struct EngineOptions {
  /// With the automaton of the common case (automaton.h), which is faster on
  /// large texts; without it every byte goes through the rules' tables. Both
  /// give the same codes.
  bool automaton = true;
};

/// Turns Latin text into font codes with a scheme, piece by piece. Line ends
/// (LF or CR LF) become CR LF; text between "##" and "##" is copied as it
/// is; a backslash copies the next character; bytes above 127 and whatever
/// the scheme does not know are copied unchanged.
class Transliterator {
 public:
  explicit Transliterator(const Scheme& scheme, EngineOptions options = {});

  /// Appends the codes of as much of `in` as can be decided and returns how
  /// many bytes it used; the caller hands the rest in again, with more text
  /// after it. With `final` the whole of `in` is used.
  std::size_t feed(std::string_view in, bool final, std::string& out);

  /// The most codes that `in.size()` bytes of input can give: a line end
  /// after a conjunct is four codes, and a syllable is written whole.
  [[nodiscard]] static constexpr std::size_t maxCodes(std::size_t size) { return 4 * size + 16; }

  /// How much of the input a feed used and how many codes it wrote.
  struct Fed {
    std::size_t used;
    std::size_t written;
  };
  /// The same as feed(), writing into `out`, which has room for
  /// maxCodes(in.size()) codes; for a caller that keeps one buffer for a
  /// whole stream.
  Fed feedInto(std::string_view in, bool final, char* out);

  /// Appends the codes of one blank, the same as feed(" ", true, out): for
  /// a caller that hands the engine the blank between two words by itself,
  /// which a whole feed would cost many times over.
  void blank(std::string& out) {
    if (english_ || pending_ >= 0 || class_[' '] != copy) {
      (void)feed(" ", true, out);
      return;
    }
    out += ' ';
    wordStart_ = true;
  }

  /// Appends the codes of the few bytes between two words, the same as
  /// feed(text, true, out): where the scheme copies each of them (blanks,
  /// punctuation) and at line ends they are written at once, without a pass
  /// of the rules.
  void between(std::string_view text, std::string& out) {
    if (text.size() == 1 && text[0] == ' ') {
      blank(out);  // most often all there is between two words
    } else {
      betweenWords(text, out);
    }
  }

  /// Forgets the text so far: the next byte starts a word, outside English.
  void reset() {
    pending_ = -1;
    wordStart_ = true;
    english_ = false;
  }

  /// Whether the engine runs its automaton (one could not be made for a
  /// scheme whose tables are too large for it).
  [[nodiscard]] bool usesAutomaton() const { return !automaton_.empty(); }

  /// The codes of a rule's letters by themselves, a final consonant with its
  /// inherent a (for the table). Starts from a fresh state and leaves one.
  [[nodiscard]] std::string spell(const Rule& rule);

 private:
  // The automaton is made from the tables below and writes through put().
  friend class Automaton;
  struct Syllable {
    std::uint8_t size = 0;
    std::array<char, 4> codes{};
  };
  // The rules spelled exactly as one node of the trie: the plain one and
  // those that hold only in some places.
  struct Accept {
    const Rule* plain = nullptr;
    std::array<const Rule*, 3> particular{};
    std::uint8_t count = 0;
  };
  // What a byte is to the main loop.
  enum ByteClass : std::uint8_t { copy, letter, lineEnd, hash, backslash, separator };
  struct State {
    int pending;
    bool wordStart;
    bool english;
  };
  void betweenWords(std::string_view text, std::string& out);
  char* flush(State& st, char* out) const;
  char* put(const Rule& rule, State& st, char* out) const;
  // The same after `pending`, which it sets to what is pending then: for
  // the automaton, which writes what a rule writes in steps made once.
  char* putAfter(const Rule& rule, int& pending, char* out) const;
  [[nodiscard]] int match(const unsigned char* p, const unsigned char* end, bool wordStart) const;

  std::vector<std::int16_t> next_;  // trie: node * 128 + byte -> node, -1 none
  std::size_t nodes_ = 0;
  // decide_[(wordStart * nodes + node) * columns + column_[next byte]]: the
  // number + 1 of the rule spelled as far as the node that holds before that
  // byte (0 for none), with kDeeper set when a longer spelling goes on with
  // that byte.
  static constexpr std::uint16_t kDeeper = 0x8000;
  static constexpr std::uint16_t kRule = 0x7FFF;
  std::vector<std::uint16_t> decide_;
  // decide_ has a column per class of the next byte: one for each byte that
  // continues some spelling, and four for the others: vowel starts (small,
  // capital), other small letters, the rest of a word, what ends a word.
  std::array<std::uint8_t, 256> column_{};
  std::size_t columns_ = 0;
  // The same for the first letter of a spelling, by the letter itself:
  // first_[(wordStart * 128 + byte) * columns + column]. Most spellings are one
  // letter long, and this keeps the way from one to the next short.
  std::vector<std::uint16_t> first_;
  std::vector<const Rule*> ruleList_;
  // Per rule: its length and, for the common single letters, what it is, so
  // that the main loop need not read the rule itself.
  struct Action {
    std::uint8_t length;
    std::uint8_t letter;  // a single consonant c as c, a vowel v as kVowelBase + v; else kOther
    std::int8_t after;    // for a single letter, the consonant pending after it, or -1
  };
  static constexpr std::uint8_t kVowelBase = tamil::kConsonantCount + 1;
  // What is "pending" after a vowel in a scheme with spellings that read
  // differently there: no consonant waits, but the next letter knows.
  static constexpr int kVowelLast = tamil::kConsonantCount + 1;
  // The pending value after a vowel: kVowelLast where the scheme needs it.
  int afterVowel_ = -1;
  static constexpr std::uint8_t kLetters = kVowelBase + tamil::kVowelCount;
  static constexpr std::uint8_t kOther = 0xFF;
  std::vector<Action> actions_;
  // What a single letter writes after each pending consonant, and what is
  // pending then: steps_[(pending + 1) * kLetters + letter]. One table look-up
  // in place of a branch on consonant or vowel, which text makes unpredictable.
  struct Step {
    std::array<char, 4> codes;
    std::uint8_t size;
    std::int8_t next;
  };
  std::vector<Step> steps_;
  std::vector<std::uint8_t> nodeDepth_;   // by node
  std::vector<std::int16_t> nodeParent_;  // by node, -1 for the root
  std::array<ByteClass, 256> class_{};
  std::array<unsigned char, 256> fold_{};       // capitals read as small letters
  std::array<unsigned char, 256> foldStart_{};  // the same at the start of a word
  std::array<bool, 256> vowelStart_{};
  std::size_t longest_ = 1;
  // syllables_[c][v]: the codes of consonant c with vowel v; v == kVowelCount
  // is the pulli.
  // The last row, kVowelLast, holds the vowels alone and an empty pulli.
  std::array<std::array<Syllable, tamil::kVowelCount + 1>, tamil::kConsonantCount + 2> syllables_{};
  std::array<char, tamil::kVowelCount> vowels_{};
  std::array<char, 10> digits_{};
  char aytham_ = 0;
  Automaton automaton_;

  int pending_ = -1;  // consonant waiting for its vowel
  bool wordStart_ = true;
  bool english_ = false;
};

/// The whole of a text at once.
[[nodiscard]] std::string transliterate(std::string_view latin, const Scheme& scheme);

}  // namespace eluvir::scrivex
