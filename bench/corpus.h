#pragma once
// A corpus of Tamil typed informally in Latin letters, each line beside the
// Tamil it means, and its score for a conversion: how many words come out as
// meant, class by class.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvir::scrivex {

/// One line as typed and the Tamil (UTF-8) it means, word for word.
struct CorpusLine {
  std::string latin;
  std::string tamil;
};

/// The lines of one class of text (news, verse, chat, ...).
struct CorpusClass {
  std::string name;
  std::vector<CorpusLine> lines;
};

/// Reads a corpus: "#" lines are comments, "= NAME" starts a class, then
/// pairs of lines, the Latin and then the Tamil, with the same number of
/// blank-separated words. On a malformed corpus returns nullopt and says why
/// in `error`.
[[nodiscard]] std::optional<std::vector<CorpusClass>> parseCorpus(std::string_view text,
                                                                  std::string& error);

/// Words right and words in all, for one class.
struct ClassScore {
  std::string name;
  std::size_t right = 0;
  std::size_t words = 0;
};

/// A conversion of one Latin line to UTF-8 Tamil.
using LineConverter = std::function<std::string(std::string_view latin)>;

/// Every class's score; a word is right when it comes out exactly as meant.
/// `misses`, when given, collects "latin -> got (meant)" for each wrong word.
[[nodiscard]] std::vector<ClassScore> scoreCorpus(const std::vector<CorpusClass>& corpus,
                                                  const LineConverter& convert,
                                                  std::vector<std::string>* misses = nullptr);

/// The blank-separated words of a line.
[[nodiscard]] std::vector<std::string_view> splitWords(std::string_view line);

}  // namespace eluvir::scrivex
