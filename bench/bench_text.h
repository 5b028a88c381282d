#pragma once
// The document every screen benchmark works on: romanised Tamil prose with a
// few English passages, in lines of at most 72 bytes, made the same on every
// run so that figures from different runs compare.

#include <cstddef>
#include <cstdint>
#include <string>

namespace eluvir::bench {

/// The size of "a 60 KB document".
inline constexpr std::size_t kDocumentBytes = 60 * 1024;

/// `bytes` of romanised Tamil text with LF line ends, ending in a line end.
inline std::string romanisedDocument(std::size_t bytes = kDocumentBytes) {
  static const char* const kWords[] = {
      "vaNakkam", "thamizh", "naan",    "nanRi",     "anbu",   "malar",   "kaRRu",
      "thangkam", "manjcaL", "paLLi",   "veRRi",     "koNdu",  "pongkal", "viidu",
      "kOyil",    "makkaL",  "ulakam",  "aaNdu",     "seythi", "naadu",   "mozhi",
      "intha",    "avarkaL", "ezhuthu", "padiththu", "kathai", "paadal",  "kaalai",
      "maalai",   "iravu",   "nilavu",  "kadal",     "malai",  "aaRu",    "ooru",
      "theru",    "vayal",   "neer",    "mazhai",    "veyil",  "kaaRRu",  "poo",
  };
  static const char* const kEnglish[] = {"##the meeting starts at ten##", "##see the README file##",
                                         "##page 12##"};
  constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
  std::string text;
  text.reserve(bytes + 80);
  std::string line;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  while (text.size() < bytes) {
    const std::uint32_t pick = next();
    std::string word = pick % 97 == 0 ? kEnglish[pick % 3] : kWords[pick % kWordCount];
    if (pick % 11 == 0) word += pick % 2 ? "." : ",";
    if (!line.empty() && line.size() + 1 + word.size() > 72) {
      text += line;
      text += '\n';
      line.clear();
      // An empty line now and then, as between paragraphs.
      if (pick % 13 == 0) text += '\n';
      continue;
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  text.resize(bytes - 1);
  // The cut may fall inside a word; the text still ends with a line end.
  text += '\n';
  return text;
}

}  // namespace eluvir::bench
