// The transliteration table: every spelling of the scheme beside the Tamil
// it gives, the context rules with examples run through the engine itself,
// and how English is written.

#include "scrivex/table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "scrivex/engine.h"
#include "tamil/font.h"

namespace eluvir::scrivex {
namespace {

// One line of the table, in codes; every code and ASCII byte is one column.
class Line {
 public:
  // Appends the bytes unconverted. Despite the parameter's name, addGroups and addSigns also pass
  // font codes through here, from g.tamil and cell.codes(). UTF-8 must go through unicode()
  // instead, or size() would stop counting columns.
  Line& text(std::string_view ascii) {
    codes_ += ascii;
    return *this;
  }
  Line& unicode(std::string_view utf8) {
    codes_ += tamil::unicodeToCodes(utf8);
    return *this;
  }
  // Runs the spelling through transliterate() with the given scheme, so the Tamil printed beside
  // an example follows any change to the rules without an edit here.
  Line& tamilOf(std::string_view latin, const Scheme& scheme) {
    codes_ += transliterate(latin, scheme);
    return *this;
  }
  // Only ever lengthens the line: text already at or past the column stays as it is, and what is
  // appended next follows it directly. Callers that need a gap put their own space in.
  Line& padTo(std::size_t column) {
    if (codes_.size() < column) codes_.append(column - codes_.size(), ' ');
    return *this;
  }
  [[nodiscard]] std::size_t size() const { return codes_.size(); }
  [[nodiscard]] const std::string& codes() const { return codes_; }

 private:
  std::string codes_;
};

// Collects finished lines as one text of font codes. Ending each line here with CR LF means that
// no caller writes line ends itself.
class Table {
 public:
  void add(const Line& line) {
    // Works on a copy so that padding at the end can be dropped while the caller's Line stays
    // unchanged. A line of nothing but spaces comes out as an empty line.
    std::string codes = line.codes();
    while (!codes.empty() && codes.back() == ' ') codes.pop_back();
    out_ += codes;
    out_ += "\r\n";
  }
  void add(std::string_view ascii) { add(Line().text(ascii)); }
  [[nodiscard]] const std::string& text() const { return out_; }

 private:
  std::string out_;
};

// Where a letter's group stands in the table: the order of the alphabet.
int rank(const Rule& r) {
  // Reads letters[0] without looking at the count, so a rule that writes no letters must not get
  // here; letterGroups skips those.
  const Letter first = r.letters[0];
  // Several letters that begin with anything but a vowel rank from 200 on, behind the single
  // letters. The bands must not overlap, as tableCodes splits the groups at 30, 100 and 200: vowel
  // indexes have to stay below 20 and consonant indexes below 70.
  if (r.count > 1 && first.kind != Letter::vowel) return 200 + first.index;
  switch (first.kind) {
    case Letter::vowel:
      return first.index;
    case Letter::aytham:
      return 20;
    case Letter::consonant:
      return 30 + first.index;
    case Letter::digit:
      return 100 + first.index;
  }
  return 300;
}

// One cell of the table: a Tamil result and the spellings that give it. The spellings are views of
// the rules' text, so a group must not outlive the scheme it was made from.
struct Group {
  int rank = 0;
  std::string tamil;  // codes
  std::vector<std::string_view> spellings;
};

// The letters of the scheme with all their spellings; a consonant is shown
// with its inherent a.
std::vector<Group> letterGroups(const Scheme& scheme) {
  std::vector<Group> groups;
  // Spelling rules one by one reads no text: no automaton for it.
  Transliterator engine(scheme, {.automaton = false});
  for (const Rule& r : scheme.rules) {
    // Contextual rules have their own section, and a rule without letters has no Tamil to show in
    // a cell; tableCodes describes that kind near its end.
    if (r.contextual || r.count == 0) continue;
    const std::string tamil = engine.spell(r);
    // Rules are grouped by the codes they give, not by their letters: two spellings with the same
    // result share a cell, in the order of the scheme's rules. The first of them sets the rank.
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&tamil](const Group& g) { return g.tamil == tamil; });
    if (it == groups.end()) {
      groups.push_back({rank(r), tamil, {}});
      // push_back may have moved the vector's storage, so the iterator is taken anew.
      it = groups.end() - 1;
    }
    it->spellings.push_back(r.latin);
  }
  // Stable, so that groups of equal rank keep the order in which the scheme first names them.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Group& a, const Group& b) { return a.rank < b.rank; });
  return groups;
}

void addGroups(Table& table, const std::vector<Group>& groups) {
  // Four cells of 19 columns take 76 of the 78. Within a cell the Tamil starts at column 2 and the
  // spellings at column 7.
  constexpr std::size_t kCell = 19;
  Line line;
  std::size_t cells = 0;
  for (const Group& g : groups) {
    Line cell;
    cell.text("  ").text(g.tamil).padTo(7);
    for (std::size_t i = 0; i < g.spellings.size(); ++i) {
      cell.text(i == 0 ? "" : " ").text(g.spellings[i]);
    }
    // A row is closed before the cell that would be its fifth or would not fit, so the cell in
    // hand opens the next row.
    if (cells == 4 || line.size() + cell.size() > kTableWidth) {
      table.add(line);
      line = Line();
      cells = 0;
    }
    // The third cell of a row, with cells at 2, starts at column 38. If the one before it ran past
    // that, padTo adds nothing and the cell's own two leading spaces keep them apart.
    line.padTo(cells * kCell).text(cell.codes());
    ++cells;
  }
  // Writes the last row, which the loop leaves open. With no groups at all nothing is written, not
  // even an empty line.
  if (cells > 0) table.add(line);
}

// The row of one consonant with every vowel, so that the signs are seen.
void addSigns(Table& table, const Scheme& scheme) {
  // The first spelling of each vowel, in the order of the alphabet.
  std::array<std::string_view, tamil::kVowelCount> first{};
  for (const Rule& r : scheme.rules) {
    if (r.contextual || r.count != 1 || r.letters[0].kind != Letter::vowel) continue;
    // The first rule for a vowel wins and later spellings are passed over. A vowel the scheme
    // cannot write stays empty here and is left out below.
    if (first[r.letters[0].index].empty()) first[r.letters[0].index] = r.latin;
  }
  std::vector<std::string_view> vowelSpellings;
  for (std::string_view v : first) {
    if (!v.empty()) vowelSpellings.push_back(v);
  }
  Line line;
  line.text(" ");
  for (std::string_view v : vowelSpellings) {
    const std::string latin = "k" + std::string(v);
    // Alone, ke would be a word that ends in e, which reads long: the
    // separator after it shows the sign as it reads inside a word.
    Line cell;
    cell.text(" ").text(latin).text(" ").tamilOf(scheme.separator ? latin + "_" : latin, scheme);
    // The 2 leaves room for the space put after each cell: line and cell together take at most 76
    // columns, 77 with that space.
    if (line.size() + cell.size() > kTableWidth - 2) {
      table.add(line);
      line = Line();
      line.text(" ");
    }
    line.text(cell.codes()).text(" ");
  }
  table.add(line);
}

// Lists the rules that are contextual or carry a note, so a plain rule with a note stands here as
// well as among the letters. A rule with neither note nor example has nothing to print and is
// skipped.
void addContextRules(Table& table, const Scheme& scheme) {
  constexpr std::size_t kExample = 52;
  for (const Rule& r : scheme.rules) {
    if (!r.contextual && r.note.empty()) continue;
    if (r.note.empty() && r.example.empty()) continue;
    Line line;
    line.text("  ").unicode(r.note.empty() ? "" : r.note);
    if (!r.example.empty()) {
      // The example starts at column 52 with at least one space before it. A note that ends at
      // column 51 or earlier shares its line; with 52 columns or more it gets a line of its own
      // and the example goes on the next.
      if (line.size() + 1 > kExample) {
        table.add(line);
        line = Line();
      }
      // The Tamil starts at column 64, which leaves 11 columns for the example and one for the
      // space. For a longer example padTo adds nothing, and that space alone parts the two.
      line.padTo(kExample)
          .text(r.example)
          .text(" ")
          .padTo(kExample + 12)
          .tamilOf(r.example, scheme);
    }
    table.add(line);
  }
}

void addExample(Table& table, std::string_view before, std::string_view latin,
                const Scheme& scheme) {
  table.add(Line().text(before).text(latin).text("  ->  ").tamilOf(latin, scheme));
}

}  // namespace

std::string tableCodes(const Scheme& scheme) {
  Table t;
  t.add(Line().text(" SCRIVEX: Latin letters to Tamil, scheme ").text(scheme.name));
  t.add(Line().text(" (").text(scheme.title).text(")"));
  t.add("");
  std::vector<Group> groups = letterGroups(scheme);
  // The groups come sorted by rank, so this finds where the vowels and the aytham (below 30) end,
  // without reordering anything.
  auto split = std::stable_partition(groups.begin(), groups.end(),
                                     [](const Group& g) { return g.rank < 30; });
  std::vector<Group> vowels(groups.begin(), split);
  std::vector<Group> consonants(split, groups.end());
  // Here the order does change: ranks 30, 47, 100, 101, 205 become 30, 47, 205 and then 100, 101.
  // The letter combinations thus follow the consonants, and the digits can be cut off behind them.
  auto digits = std::stable_partition(consonants.begin(), consonants.end(),
                                      [](const Group& g) { return g.rank < 100 || g.rank >= 200; });
  std::vector<Group> numbers(digits, consonants.end());
  // Must come after the digits are copied into numbers, since erasing invalidates the iterator
  // that marks them.
  consonants.erase(digits, consonants.end());
  t.add(" VOWELS");
  addGroups(t, vowels);
  t.add("");
  t.add(" CONSONANTS, shown with their a; before another consonant and at the end");
  t.add(Line().text(" of a word they take the pulli: ").text("k -> ").tamilOf("k", scheme));
  addGroups(t, consonants);
  if (!numbers.empty()) {
    t.add("");
    t.add(" DIGITS");
    addGroups(t, numbers);
  }
  t.add("");
  t.add(" VOWEL SIGNS: a vowel after a consonant joins it");
  addSigns(t, scheme);
  const bool hasContext = std::any_of(scheme.rules.begin(), scheme.rules.end(), [](const Rule& r) {
    return r.contextual || !r.note.empty();
  });
  if (hasContext) {
    t.add("");
    t.add(" CONTEXT RULES");
    addContextRules(t, scheme);
  }
  // The Tamil in this section is written out, not run through the engine as in the other examples.
  // A change to the lexicon does not reach these lines; they have to be checked by hand.
  if (scheme.lexicon) {
    t.add("");
    t.add(" THE LEXICON");
    t.add("  A word spelled as the table spells a listed Tamil word is that word,");
    t.add(Line()
              .text("  unless a word it may also mean (")
              .unicode("ல ள ழ, ர ற, ந ன ண, ட த")
              .text(", short or"));
    t.add(Line()
              .text("  long, single or double) is far commoner: enaku -> ")
              .unicode("எனக்கு")
              .text("."));
    t.add("  Any other word is read as the likeliest Tamil word its spelling may");
    t.add(Line().text("  mean: palligalukku -> ").unicode("பள்ளிகளுக்கு").text("."));
    t.add("  A word written with ^, _ or a backslash is read by the table alone:");
    t.add(Line()
              .text("  vali -> ")
              .unicode("வழி")
              .text(", the commoner word, but _vali -> ")
              .unicode("வலி")
              .text("."));
  }
  if (!scheme.lowerAtWordStart.empty() || !scheme.lowerAlways.empty()) {
    t.add("");
    t.add(" CAPITALS");
    auto spaced = [](std::string_view letters) {
      std::string s;
      // Puts a space before each letter but the first: "NLR" becomes "N L R". It goes byte by
      // byte, so the letters must be ASCII.
      for (char c : letters) (s += s.empty() ? "" : " ") += c;
      return s;
    };
    t.add(Line().text("  ").text(spaced(scheme.lowerAlways)).text(" mean nothing of their own"));
    t.add("  and are read as small letters anywhere.");
    t.add(Line()
              .text("  ")
              .text(spaced(scheme.lowerAtWordStart))
              .text(" at the start of a word are read as small letters, as no"));
    t.add(Line()
              .text("  Tamil word begins with ")
              .unicode("ண ள ற ஃ")
              .text(": Naan -> ")
              .tamilOf("Naan", scheme)
              .text(", Hari -> ")
              .tamilOf("Hari", scheme)
              .text("."));
    // The ^N rule stands for the whole set: the lines below also speak of ^L, ^R and ^S, so a
    // scheme that has ^N needs those too.
    const bool caret = std::any_of(scheme.rules.begin(), scheme.rules.end(),
                                   [](const Rule& r) { return r.latin == "^N"; });
    if (caret) {
      t.add(Line()
                .text("  ^N ^L ^R give them anywhere, alone too: ^Nakaram -> ")
                .tamilOf("^Nakaram", scheme)
                .text(", ^L -> ")
                .tamilOf("^L", scheme)
                .text(","));
      t.add(Line()
                .text("  ^Ra -> ")
                .tamilOf("^Ra", scheme)
                .text("; and ^S is ")
                .unicode("ஸ")
                .text(" there too: ^Saami -> ")
                .tamilOf("^Saami", scheme)
                .text("."));
    }
  }
  t.add("");
  t.add(" ENGLISH AND OTHER TEXT");
  t.add("  Text between ## and ## is copied as it is, over lines too:");
  t.add(Line().text("    ##Hello world## vaNakkam  ->  Hello world ").tamilOf("vaNakkam", scheme));
  t.add("  A backslash copies the character after it: \\k gives k.");
  if (scheme.separator) {
    t.add("  _ separates letters and writes nothing:");
    addExample(t, "    ", "pon_kaasu", scheme);
  }
  if (std::any_of(scheme.rules.begin(), scheme.rules.end(),
                  [](const Rule& r) { return r.count == 0; })) {
    t.add(Line()
              .text("  .h after a consonant ends it with the pulli: ")
              .text("k.ha  ->  ")
              .tamilOf("k.ha", scheme));
  }
  // How digits are spelled shows in the length: "2" is one byte, so plain digits turn into Tamil
  // ones, while "^2" is two, so plain digits stay. If a scheme has both, the first wins below.
  const bool tamilDigits = std::any_of(scheme.rules.begin(), scheme.rules.end(), [](const Rule& r) {
    return r.count == 1 && r.letters[0].kind == Letter::digit && r.latin.size() == 1;
  });
  const bool caretDigits = std::any_of(scheme.rules.begin(), scheme.rules.end(), [](const Rule& r) {
    return r.count == 1 && r.letters[0].kind == Letter::digit && r.latin.size() == 2;
  });
  if (tamilDigits) {
    t.add("  Digits become Tamil digits; punctuation stays as it is.");
  } else if (caretDigits) {
    t.add("  Digits and punctuation stay as they are; ^0 to ^9 are the Tamil digits:");
    t.add(Line().text("    ^2^0^2^6  ->  ").tamilOf("^2^0^2^6", scheme));
  } else {
    t.add("  Digits and punctuation stay as they are.");
  }
  t.add("  Letters the scheme does not know are copied, and so is Tamil script,");
  t.add("  in UTF-8 or in the font code of backup.doc.");
  return t.text();
}

std::string codesToUtf8Text(std::string_view codes) {
  // The NFC text written a piece at a time into the result itself, not
  // made whole first and copied (a 60 KB document's is some 320 KB of room
  // to clear and give back, twice).
  constexpr std::size_t kPiece = 4096;
  tamil::CodeDecoder decoder;
  std::string out;
  // Room for the most it can be, so that it never grows: what is not
  // written is never mapped.
  out.reserve(tamil::CodeDecoder::maxUtf8(codes.size()));
  // The <= lets the loop run once for empty input, so the decoder is finished there too. The one
  // decoder serves all pieces, so it can carry state from one to the next.
  for (std::size_t at = 0; at <= codes.size(); at += kPiece) {
    const std::string_view piece = codes.substr(at, kPiece);
    // True for the piece that reaches the end: 10000 codes go as pieces at 0, 4096 and 8192, the
    // last of 1808. Exactly 4096 codes make one piece, with no empty one after it.
    const bool last = at + kPiece >= codes.size();
    const std::size_t start = out.size();
    // feedInto writes through a bare pointer, so the string must first be long enough for the most
    // this piece can give, including what finishInto adds; the resize after it cuts back to the
    // bytes written.
    out.resize(start + tamil::CodeDecoder::maxUtf8(piece.size()));
    std::size_t n = decoder.feedInto(piece, out.data() + start);
    if (last) n += decoder.finishInto(out.data() + start + n);
    out.resize(start + n);
    if (last) break;
  }
  // Each CR before an LF left out, the text between two moved down whole.
  std::size_t cr = out.find("\r\n");
  // Line ends are handled after all pieces are joined, so a CR and LF from different pieces are
  // still seen as a pair.
  if (cr == std::string::npos) return out;
  std::size_t to = cr;
  // Each stretch begins at the LF behind a dropped CR. For "a\r\nb\r\nc", "\nb" moves to 1 and
  // "\nc" to 3, and the length becomes 5: "a\nb\nc". A CR without an LF after it stays.
  for (std::size_t from = cr + 1;;) {
    cr = out.find("\r\n", from);
    const std::size_t end = cr == std::string::npos ? out.size() : cr;
    // memmove, since source and target overlap when a stretch is longer than the number of CRs
    // dropped so far. Writing stays behind the place where the next search starts.
    std::memmove(out.data() + to, out.data() + from, end - from);
    to += end - from;
    if (cr == std::string::npos) break;
    from = cr + 1;
  }
  out.resize(to);
  return out;
}

std::string helpText(const Scheme& scheme) {
  std::string out =
      "Usage: scrivex [OPTION]... IN OUT\n"
      "Transliterate Latin-letter Tamil (with English passages) from IN into the\n"
      "Tamil font code of eluvir, with CR LF line ends, in OUT. \"-\" is standard\n"
      "input or output. OUT is written whole or not at all.\n"
      "\n"
      "Options:\n"
      "  --utf8               write UTF-8 Unicode (NFC, LF line ends) instead\n"
      "  --decode             IN is in the font code (such as backup.tam): write\n"
      "                       it as UTF-8\n"
      "  --romanize           IN is Tamil (UTF-8, or the font code with --input\n"
      "                       codes): write it in Latin letters that the scheme\n"
      "                       turns back into exactly the same text, English and\n"
      "                       other scripts between ## and ##\n"
      "  --scheme NAME        tanglish (default: phonetic with a Tamil lexicon for\n"
      "                       what informal spelling leaves open), phonetic (the\n"
      "                       table's letters alone) or itrans; the default comes\n"
      "                       from SCRIVEX_SCHEME\n"
      "  --input NAME         how IN's bytes above 127 are read: auto (default:\n"
      "                       decided from IN, see below), codes (the font code,\n"
      "                       as eluvir writes backup.doc) or utf8; the default\n"
      "                       comes from SCRIVEX_INPUT\n"
      "  --table [OUT]        print the transliteration table of the scheme, in\n"
      "                       the font code (with --utf8, in UTF-8)\n"
      "  --font-map [OUT]     print the Tamil screen font map\n"
      "  --help               print this help\n"
      "  --version            print the version\n"
      "\n"
      "IN beyond ASCII: unless --input says, its bytes above 127 are read as\n"
      "UTF-8 when the text from the first of them on (64 KiB of it) is all valid\n"
      "UTF-8, else as the font code (eluvir hands over backup.doc with\n"
      "SCRIVEX_INPUT=codes once Tamil was typed into it, since a short Tamil\n"
      "text in the font code can be valid UTF-8 by chance). With --utf8, UTF-8 comes out as it "
      "stands; in the\n"
      "font code, Tamil becomes its codes, curly quotes, dashes and the ellipsis\n"
      "become \" - ..., and any other character without a code becomes ? and is\n"
      "named on standard error.\n"
      "\n"
      "Exit status: 0 done, 1 a file could not be read or written, 2 bad usage.\n"
      "\n"
      "The table of the scheme ";
  out += scheme.name;
  // The others, each with a table of its own.
  std::string others;
  // These names repeat those under --scheme in the text above, so a new scheme has to be added in
  // both places. For tanglish this gives " (--scheme phonetic --help, --scheme itrans --help"; the
  // bracket is closed after the loop.
  for (std::string_view name : {"tanglish", "phonetic", "itrans"}) {
    if (name == scheme.name) continue;
    (others += others.empty() ? " (--scheme " : ", --scheme ") += name;
    others += " --help";
  }
  out += others + " for the others):\n\n";
  // Made from the same codes that --table prints, so help and table cannot differ; the conversion
  // also turns the CR LF into the LF used by the rest of the help.
  out += codesToUtf8Text(tableCodes(scheme));
  return out;
}

}  // namespace eluvir::scrivex
