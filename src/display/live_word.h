#pragma once
// The live word: the Tamil of the Latin word at the editor's cursor, made
// in-process by the transliterator's own engine with the scheme the
// hand-off to `scrivex` uses, so that what the status row shows while one
// types is what the Tamil view will show.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/environment.h"
#include "scrivex/engine.h"
#include "scrivex/lexicon.h"
#include "scrivex/romanize.h"
#include "scrivex/scheme.h"

namespace eluvir::display {

/// The scheme `scrivex` reads when the editor hands it the document: the
/// one SCRIVEX_SCHEME names, else the default (an unknown name too, for
/// the hand-off then fails and says so itself).
[[nodiscard]] const scrivex::Scheme& handOffScheme(const os::EnvLookup& env);

/// A Latin word of a text: its bytes [begin, end).
struct WordSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

/// The Latin word at `pos`, or just left of it (the word the cursor has
/// just typed): letters and the scheme's escapes ^ and _. nullopt where
/// there is none, or where it stands in an English passage (between ##).
[[nodiscard]] std::optional<WordSpan> latinWordAt(std::string_view text, std::size_t pos);

/// Whether `pos` stands in an English passage: after an odd number of "##"
/// marks, as the engine reads them (a backslash escapes the next character).
[[nodiscard]] bool inEnglishPassage(std::string_view text, std::size_t pos);

/// Converts single words as the scheme converts them in a whole text.
class LiveWord {
 public:
  explicit LiveWord(const scrivex::Scheme& scheme);

  [[nodiscard]] const scrivex::Scheme& scheme() const { return scheme_; }

  /// The font codes of a Latin word (or lines of them), read from the start
  /// of a word; valid until the next call.
  [[nodiscard]] std::string_view codesOf(std::string_view word);

  /// Up to `most` Tamil words (one byte a letter, see scrivex/skeleton.h)
  /// that a Latin word may mean under the scheme, most likely first: the
  /// lexicon's candidates for it. None where the scheme cannot spell a word
  /// back (see spell()).
  [[nodiscard]] std::vector<std::string> candidates(std::string_view word, std::size_t most);

  /// The Latin spelling that gives exactly the Tamil word `letters` under
  /// the scheme, standing by itself; empty where the scheme cannot write it.
  [[nodiscard]] std::string spell(std::string_view letters);

 private:
  const scrivex::Scheme& scheme_;
  scrivex::Transliterator rules_;
  std::optional<scrivex::LexiconTransliterator> lexicon_;
  std::optional<scrivex::Romanizer> romanizer_;           // made at the first spelling
  std::optional<scrivex::LexiconTransliterator> ranker_;  // made at the first candidates
  std::string codes_;
};

}  // namespace eluvir::display
