// Build step: turns the Tamil word list into the C++ source of the lexicon,
// its words one byte a letter, sorted by skeleton, each ended by a 0 byte.
//
// Usage: lexicon_gen WORDS.txt OUT.cpp

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "scrivex/skeleton.h"

int main(int argc, char** argv) {
  namespace sk = eluvir::scrivex::skeleton;
  if (argc != 3) {
    std::fprintf(stderr, "usage: lexicon_gen WORDS.txt OUT.cpp\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "lexicon_gen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::pair<std::string, std::string>> words;  // skeleton, word
  std::string line;
  while (std::getline(in, line)) {
    const std::string w = sk::fromUtf8(line);
    if (!w.empty()) words.emplace_back(sk::of(w), w);
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  std::string out =
      "// Made by lexicon_gen from src/scrivex/lexicon/tamil-words.txt; do not edit.\n"
      "#include <cstddef>\n"
      "namespace eluvir::scrivex {\n"
      "extern const char kLexiconWords[];\nextern const std::size_t kLexiconSize;\n"
      // A section of its own, on pages of its own: the schemes without the
      // lexicon never touch it, and no page they use brings any of it into
      // memory with it.
      "__attribute__((section(\"eluvir_lexicon\"), aligned(1 << 16)))\n"
      "const char kLexiconWords[] =\n\"";
  std::size_t column = 0;
  std::size_t size = 0;
  for (const auto& [skeleton, word] : words) {
    for (char c : word + '\0') {
      const auto b = static_cast<unsigned char>(c);
      if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
        out += c;
        ++column;
      } else {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\%03o", b);
        out += esc;
        column += 4;
      }
      ++size;
      if (column > 100) {
        out += "\"\n\"";
        column = 0;
      }
    }
  }
  out += "\";\nconst std::size_t kLexiconSize = " + std::to_string(size) + ";\n}\n";
  std::ofstream o(argv[2], std::ios::binary);
  o << out;
  if (!o) {
    std::fprintf(stderr, "lexicon_gen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
