// Reading and scoring the corpus of informal Latin-letter Tamil.

#include "corpus.h"

namespace eluvir::scrivex {

// The words are views into the characters of `line`, so that text must outlive them. Runs of
// blanks make no empty words, and a blank line gives an empty vector.
std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::optional<std::vector<CorpusClass>> parseCorpus(std::string_view text, std::string& error) {
  std::vector<CorpusClass> classes;
  std::vector<std::string_view> lines;
  // Comments and empty lines are dropped before pairing, so each kept line carries its number in
  // the text for the error messages.
  std::vector<std::size_t> numbers;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line end gives npos, where `end + 1` would wrap to 0, remove nothing
    // and loop for ever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    lines.push_back(line);
    numbers.push_back(number);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = "line " + std::to_string(numbers[i]) + ": ";
    if (lines[i].starts_with("= ")) {
      classes.push_back({std::string(lines[i].substr(2)), {}});
      continue;
    }
    if (classes.empty()) {
      error = where + "text before the first class";
      return std::nullopt;
    }
    // The size test comes first, so that `lines[i + 1]` is never read past the end.
    if (i + 1 == lines.size() || lines[i + 1].starts_with("= ")) {
      error = where + "no Tamil after the Latin line";
      return std::nullopt;
    }
    // scoreCorpus relies on this: it indexes the Latin words by the position of the Tamil ones.
    if (splitWords(lines[i]).size() != splitWords(lines[i + 1]).size()) {
      error = where + "the Latin and the Tamil differ in their number of words";
      return std::nullopt;
    }
    classes.back().lines.push_back({std::string(lines[i]), std::string(lines[i + 1])});
    // Steps over the Tamil line; the loop's own step then reaches the next pair or class.
    ++i;
  }
  return classes;
}

std::vector<ClassScore> scoreCorpus(const std::vector<CorpusClass>& corpus,
                                    const LineConverter& convert,
                                    std::vector<std::string>* misses) {
  std::vector<ClassScore> scores;
  for (const CorpusClass& c : corpus) {
    ClassScore s{c.name, 0, 0};
    for (const CorpusLine& line : c.lines) {
      const std::string got = convert(line.latin);
      const auto in = splitWords(line.latin);
      const auto out = splitWords(got);
      const auto meant = splitWords(line.tamil);
      for (std::size_t w = 0; w < meant.size(); ++w) {
        ++s.words;
        // Positions only compare when the counts agree: three words out for two meant scores both
        // wrong, even if the first matches.
        if (w < out.size() && out.size() == meant.size() && out[w] == meant[w]) {
          ++s.right;
        } else if (misses != nullptr) {
          std::string miss(in[w]);
          miss += " -> ";
          miss += w < out.size() ? out[w] : std::string_view("?");
          miss += " (";
          miss += meant[w];
          miss += ")";
          misses->push_back(std::move(miss));
        }
      }
    }
    scores.push_back(s);
  }
  return scores;
}

}  // namespace eluvir::scrivex
