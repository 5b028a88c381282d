// The data of the two schemes.

#include "scrivex/scheme.h"

namespace eluvir::scrivex {
namespace {

using namespace eluvir::tamil;

// The four helpers here build one Letter each, so the tables below read as lists of letters. The
// kind says how index is read: a consonant constant, a vowel constant, nothing for the aytham
// (always 0), or the digit's own value.
constexpr Letter C(std::uint8_t c) {
  return {Letter::consonant, c};
}
constexpr Letter V(Vowel v) {
  return {Letter::vowel, v};
}
constexpr Letter Aytham() {
  return {Letter::aytham, 0};
}
constexpr Letter Digit(std::uint8_t d) {
  return {Letter::digit, d};
}

// Appends the letters in reading order, with count as both the write position and the final
// length. Nothing checks the room in the rule's letter array, so a longer expansion than those
// below must be measured against it. An empty list is allowed and leaves count as it was.
Rule rule(std::string_view latin, std::initializer_list<Letter> letters) {
  Rule r;
  r.latin = latin;
  for (Letter l : letters) r.letters[r.count++] = l;
  return r;
}

// Marks the rule contextual, which keeps it out of the one-letter spellings that the tests collect
// from the table. An empty example or note means that a neighbouring rule's note speaks for this
// one too.
Rule context(std::string_view latin, std::initializer_list<Letter> letters, Where where,
             Before before, std::string_view example, std::string_view note) {
  Rule r = rule(latin, letters);
  r.where = where;
  r.before = before;
  r.example = example;
  r.note = note;
  r.contextual = true;
  return r;
}

// Holds only vowels on which both schemes agree. ee and oo are missing because the schemes read
// them differently: long i and long u in the phonetic one, long e and long o in ITRANS.
void vowels(std::vector<Rule>& r) {
  for (auto [latin, v] : std::initializer_list<std::pair<std::string_view, Vowel>>{{"a", vA},
                                                                                   {"aa", vAa},
                                                                                   {"A", vAa},
                                                                                   {"i", vI},
                                                                                   {"ii", vIi},
                                                                                   {"I", vIi},
                                                                                   {"u", vU},
                                                                                   {"uu", vUu},
                                                                                   {"U", vUu},
                                                                                   {"e", vE},
                                                                                   {"ai", vAi},
                                                                                   {"o", vO},
                                                                                   {"O", vOo},
                                                                                   {"au", vAu}}) {
    r.push_back(rule(latin, {V(v)}));
  }
}

// A spelling that gives other letters after a vowel or after a consonant
// of its word; the table explains it with its note and example.
Rule habit(Rule r, std::string_view example, std::string_view note) {
  // The contextual flag is left alone, so i and ch stay ordinary entries of the table; a cluster
  // that should count as contextual must have the flag set separately, as chch does below.
  r.example = example;
  r.note = note;
  return r;
}

// Gives the rule a second expansion for use after a vowel, beside the one in letters. The count
// restarts at 0 before the letters go in; a count equal to kSameLetters stands for a rule without
// such a variant.
Rule afterVowel(Rule r, std::initializer_list<Letter> letters) {
  r.afterVowelCount = 0;
  for (Letter l : letters) r.afterVowel[r.afterVowelCount++] = l;
  return r;
}

// The counterpart for the position after a consonant. It is independent of the vowel variant, so a
// rule may carry both, as the informal ch does, and calls can be nested in either order.
Rule afterConsonant(Rule r, std::initializer_list<Letter> letters) {
  r.afterConsonantCount = 0;
  for (Letter l : letters) r.afterConsonant[r.afterConsonantCount++] = l;
  return r;
}

// The phonetic scheme; with `informal`, also the habits of informal spelling
// that a spelling by the table may contradict, for the lexicon scheme,
// where the word list decides what a word is.
Scheme makePhonetic(bool informal) {
  Scheme s;
  s.name = "phonetic";
  s.title = "the Latin letters most Tamil writers type";
  // Capitals with no meaning of their own. The eleven left out, A E H I L N O R S U Z, each have a
  // rule below. The rule nG still contains a capital G, so lowering the whole input before
  // matching would turn it into ng and lose it.
  s.lowerAlways = "KGCTDPBMYVWJXFQ";
  // These four do have a meaning as capitals, but a writer also capitalises names. At the start of
  // a word they therefore read small, and ^N, ^L and ^R below give back the capital's letter
  // there.
  s.lowerAtWordStart = "NLRH";
  s.vowelStarts = "aeiouAEIOU";
  s.separator = true;
  auto& r = s.rules;
  vowels(r);
  // A vowel then i is the consonant y, as in "seithaar" and "poi".
  for (Rule& v : r) {
    if (v.latin == "i") {
      v = habit(afterVowel(v, {C(cYa)}), "seithaar", "i after a vowel is \u0BAF\u0BCD");
    }
  }
  // Spellings by English habit: ee is ஈ and oo is ஊ, so the long e and long o are written E and O.
  for (auto [latin, v] : std::initializer_list<std::pair<std::string_view, Vowel>>{
           {"ee", vIi}, {"oo", vUu}, {"E", vEe}, {"ae", vEe}, {"ou", vAu}, {"ow", vAu}}) {
    r.push_back(rule(latin, {V(v)}));
  }
  // A capital that starts a word, then its vowel: as if written small.
  for (auto [latin, v] : std::initializer_list<std::pair<std::string_view, Vowel>>{{"Aa", vAa},
                                                                                   {"Ai", vAi},
                                                                                   {"Au", vAu},
                                                                                   {"Ae", vEe},
                                                                                   {"Ii", vIi},
                                                                                   {"Uu", vUu},
                                                                                   {"Ee", vIi},
                                                                                   {"Oo", vUu}}) {
    Rule cap = rule(latin, {V(v)});
    cap.where = Where::wordStart;
    r.push_back(cap);
  }
  // q does the same as H but also works as the first letter of a word, where H is lowered to h.
  r.push_back(rule("q", {Aytham()}));
  r.push_back(rule("H", {Aytham()}));
  // h between a vowel and k or th is the aytham, as in "ehku" and "ahthu".
  // (Spelled as h and k elsewhere, so not letters of their own in the table.)
  for (auto [latin, c] : std::initializer_list<std::pair<std::string_view, std::uint8_t>>{
           {"hk", cKa}, {"hth", cTa}, {"hdh", cTa}}) {
    // The base letters are ஹ and the consonant; only after a vowel does the h turn into the
    // aytham. So "ahthu" gives அஃது.
    Rule h = afterVowel(rule(latin, {C(cHa), C(c)}), {Aytham(), C(c)});
    h.contextual = true;
    if (latin == "hk") h = habit(h, "ehku", "hk, hth, hdh after a vowel: the h is \u0B83");
    r.push_back(h);
  }
  // n is absent because its letter depends on its place; the context rules below supply it. t and
  // d are ட while th and dh are த, so a missing h changes the letter.
  const std::initializer_list<std::pair<std::string_view, std::uint8_t>> consonants{
      {"k", cKa},   {"g", cKa},    {"nG", cNga}, {"c", cCa},    {"ch", cCa},   {"s", cCa},
      {"gn", cNya}, {"t", cTta},   {"d", cTta},  {"N", cNna},   {"th", cTa},   {"dh", cTa},
      {"nh", cNa},  {"p", cPa},    {"b", cPa},   {"m", cMa},    {"y", cYa},    {"r", cRa},
      {"l", cLa},   {"v", cVa},    {"w", cVa},   {"z", cLlla},  {"zh", cLlla}, {"L", cLla},
      {"R", cRra},  {"^n", cNnna}, {"j", cJa},   {"sh", cSsa},  {"Sh", cSsa},  {"S", cSa},
      {"Z", cSha},  {"h", cHa},    {"x", kKssa}, {"ksh", kKssa}};
  for (auto [latin, c] : consonants) r.push_back(rule(latin, {C(c)}));
  // ch between vowels is said and written double, as in "machan"; a single
  // one there is written s ("pasi").
  for (Rule& ch : r) {
    // At the start of a word ch stays single. Elsewhere each ch gives ச்ச, so the two of "pEchchu"
    // would yield four ச between them; the chch rule below prevents that. The plain scheme skips
    // this, as its spellings must read back exactly.
    if (informal && ch.latin == "ch") {
      ch = habit(afterConsonant(afterVowel(ch, {C(cCa), C(cCa)}), {C(cCa), C(cCa)}), "machaan",
                 "ch in a word is \u0B9A\u0BCD\u0B9A");
    }
  }
  // The aspirates of names and loanwords are the plain letters.
  for (auto [latin, c] : std::initializer_list<std::pair<std::string_view, std::uint8_t>>{
           {"bh", cPa}, {"gh", cKa}, {"kh", cKa}}) {
    // Needed as units: read letter by letter, bh would give ப் followed by ஹ.
    r.push_back(rule(latin, {C(c)}));
  }
  // The letters that a capital cannot give at the start of a word, and a
  // word-starting S before a vowel, written as they are with a caret.
  for (auto [latin, c] : std::initializer_list<std::pair<std::string_view, std::uint8_t>>{
           {"^N", cNna}, {"^L", cLla}, {"^R", cRra}, {"^S", cSa}}) {
    // The caret makes these separate spellings, so neither the lowering at the start of a word nor
    // the rule that reads S there as ச applies to them.
    r.push_back(rule(latin, {C(c)}));
  }
  for (std::string_view latin : {"sri", "Sri", "srii", "Srii"}) {
    // A unit because s alone is ச and a single i is short, while ஸ்ரீ needs ஸ and the long vowel.
    // With srii listed too, the second i is not left over to be read as ய் after a vowel.
    r.push_back(rule(latin, {C(cSa), C(cRa), V(vIi)}));
  }
  // Tamil has no letter for f, so one Latin letter gives two: "fEn" is ஃபேன்.
  r.push_back(rule("f", {Aytham(), C(cPa)}));
  r.push_back(rule("ph", {Aytham(), C(cPa)}));
  static constexpr std::string_view kDigits[] = {"^0", "^1", "^2", "^3", "^4",
                                                 "^5", "^6", "^7", "^8", "^9"};
  // The caret is required here so that ordinary digits, as in "10:30", stay as typed.
  for (std::uint8_t d = 0; d < 10; ++d) r.push_back(rule(kDigits[d], {Digit(d)}));
  // The context rules, in the order the table explains them.
  using W = Where;
  using B = Before;
  // With the next rule this splits n by position: "naan" begins with ந and ends with ன, giving
  // நான்.
  r.push_back(context("n", {C(cNa)}, W::wordStart, B::anything, "naan",
                      "n is \u0BA8 at the start of a word"));
  r.push_back(context("n", {C(cNnna)}, W::anywhere, B::anything, "manathu",
                      "and \u0BA9 elsewhere (nh forces \u0BA8, ^n forces \u0BA9)"));
  // A nasal takes the class of the consonant after it. Read apart, n and dh would give ன்த, so the
  // clusters from here to nch name the right nasal themselves.
  r.push_back(context("ndh", {C(cNa), C(cTa)}, W::anywhere, B::anything, "bandham",
                      "ndh, nth give \u0BA8\u0BCD\u0BA4"));
  r.push_back(context("nth", {C(cNa), C(cTa)}, W::anywhere, B::anything, "inthiya", ""));
  r.push_back(context("ndr", {C(cNnna), C(cRra)}, W::inWord, B::anything, "nandri",
                      "ndr, ntr, nr give \u0BA9\u0BCD\u0BB1"));
  r.push_back(context("ntr", {C(cNnna), C(cRra)}, W::inWord, B::anything, "", ""));
  r.push_back(context("nr", {C(cNnna), C(cRra)}, W::inWord, B::anything, "nanri", ""));
  r.push_back(context("nd", {C(cNna), C(cTta)}, W::anywhere, B::anything, "mandai",
                      "nd, nt give \u0BA3\u0BCD\u0B9F"));
  r.push_back(context("nt", {C(cNna), C(cTta)}, W::anywhere, B::anything, "", ""));
  // The vowel condition separates this from the bare ng below: in "pongal" an a follows, so ng is
  // ங்க and the word is பொங்கல்.
  r.push_back(context("ng", {C(cNga), C(cKa)}, W::inWord, B::vowel, "thangam",
                      "ng, nk before a vowel give \u0B99\u0BCD\u0B95"));
  // nk carries no condition on what follows, unlike ng, since its k is always a letter of its own.
  r.push_back(context("nk", {C(cNga), C(cKa)}, W::anywhere, B::anything, "sanku", ""));
  r.push_back(context("nj", {C(cNya), C(cCa)}, W::inWord, B::vowel, "manjaL",
                      "nj, nch before a vowel give \u0B9E\u0BCD\u0B9A"));
  r.push_back(context("nch", {C(cNya), C(cCa)}, W::anywhere, B::anything, "panchu", ""));
  // The remaining case of ng: before a consonant it is the nasal alone, so a following k still
  // adds its own க.
  r.push_back(context("ng", {C(cNga)}, W::anywhere, B::anything, "",
                      "ng, nj elsewhere give \u0B99, \u0B9E; nG and gn always do"));
  r.push_back(context("nj", {C(cNya)}, W::anywhere, B::anything, "", ""));
  // Three outcomes from two rules: ற்ற inside a word after a vowel ("katru"), ட்ர after a
  // consonant ("raashtram"), and ட்ர at the start of a word through the unconditional tr below.
  r.push_back(afterConsonant(context("tr", {C(cRra), C(cRra)}, W::inWord, B::anything, "katru",
                                     "tr, dr after a vowel give \u0BB1\u0BCD\u0BB1"),
                             {C(cTta), C(cRa)}));
  r.push_back(afterConsonant(context("dr", {C(cRra), C(cRra)}, W::inWord, B::anything, "", ""),
                             {C(cTta), C(cRa)}));
  r.push_back(context("tr", {C(cTta), C(cRa)}, W::anywhere, B::anything, "raashtram",
                      "and \u0B9F\u0BCD\u0BB0 elsewhere"));
  r.push_back(context("e", {V(vEe)}, W::inWord, B::wordEnd, "inge",
                      "e ending a word is long, as no Tamil word ends short"));
  // Needed besides the rule for a final e, because in "varuven" the n comes last and the e would
  // otherwise stay short.
  r.push_back(context("en", {V(vEe), C(cNnna)}, W::inWord, B::wordEnd, "varuven",
                      "and so is en ending a word"));
  // Before a consonant S keeps ஸ, so this does not disturb Sri.
  r.push_back(context("S", {C(cCa)}, W::wordStart, B::vowel, "Sari",
                      "S starting a word, before a vowel, is \u0B9A (^S is \u0BB8)"));
  r.push_back(context("A", {V(vA)}, W::wordStart, B::smallLetter, "Amma",
                      "A, I, U starting a word, before a small letter, are short"));
  r.push_back(context("I", {V(vI)}, W::wordStart, B::smallLetter, "Inge", ""));
  r.push_back(context("U", {V(vU)}, W::wordStart, B::smallLetter, "", ""));
  // The plain scheme ends here. A rule moved above this line also changes phoneticScheme(), under
  // which the tests expect every listed word to come back from its table spelling.
  if (!informal) return s;
  // The habits of informal spelling, where the word list decides: a table
  // spelling of some word reads otherwise by each of them (pongal, pEchchu).
  r.push_back(context("gal", {C(cKa), V(vA), C(cLla)}, W::inWord, B::anything, "avargal",
                      "gal, ngal in a word give \u0B95\u0BB3, \u0B99\u0BCD\u0B95\u0BB3"));
  // gal alone cannot cover this: once ng is read as ங்க, only "al" is left and would end in ல். As
  // a unit, "ungal" gives உங்கள்.
  r.push_back(
      context("ngal", {C(cNga), C(cKa), V(vA), C(cLla)}, W::inWord, B::anything, "ungal", ""));
  // Works together with en: "varugiren" is varu, gir, en, giving வருகிறேன்.
  r.push_back(context("gir", {C(cKa), V(vI), C(cRra)}, W::inWord, B::vowel, "varugiren",
                      "gir in a word before a vowel gives \u0B95\u0BBF\u0BB1"));
  // With ch doubled inside a word, the table's chch is still ச்ச, and a ch
  // ending a word stays single: pEchchu, poruLaich.
  Rule chch = habit(rule("chch", {C(cCa), C(cCa)}), "pEchchu",
                    "chch is \u0B9A\u0BCD\u0B9A, and ch ending a word \u0B9A\u0BCD");
  // Built with rule() rather than context(), so the flag is set by hand.
  chch.contextual = true;
  r.push_back(chch);
  // Overrides the doubling at the end of a word, where "poruLaich" must end in a single ச்.
  r.push_back(context("ch", {C(cCa)}, W::inWord, B::wordEnd, "poruLaich", ""));
  // Endings and clusters as informal spelling writes them (d for \u0B9F, a
  // single th, kir for \u0B95\u0BBF\u0BB1, l for \u0BB3).
  r.push_back(context("tch", {C(cTta), C(cCa)}, W::anywhere, B::anything, "katchi",
                      "tch gives \u0B9F\u0BCD\u0B9A"));
  r.push_back(context("sw", {C(cSa), C(cVa)}, W::anywhere, B::anything, "Saraswathi",
                      "sw gives \u0BB8\u0BCD\u0BB5"));
  // A lone o is short, so these endings spell out the long ஓ: "ippo" is இப்போ.
  r.push_back(context("ppo", {C(cPa), C(cPa), V(vOo)}, W::inWord, B::wordEnd, "ippo",
                      "ppo, kko, tto ending a word end in \u0B93"));
  r.push_back(context("kko", {C(cKa), C(cKa), V(vOo)}, W::inWord, B::wordEnd, "", ""));
  r.push_back(context("tto", {C(cTta), C(cTta), V(vOo)}, W::inWord, B::wordEnd, "", ""));
  r.push_back(context("dutha", {C(cTta), V(vU), C(cTa), C(cTa), V(vA)}, W::inWord, B::wordEnd,
                      "adutha", "dutha ending a word is \u0B9F\u0BC1\u0BA4\u0BCD\u0BA4"));
  // After a vowel the i of "ithathu" is \u0BAF\u0BCD, and the th single: seithathu.
  r.push_back(afterVowel(
      context("ithathu", {V(vI), C(cTa), C(cTa), V(vA), C(cTa), V(vU)}, W::inWord, B::wordEnd,
              "kidaithathu", "ithathu, aithathu ending a word: \u0BA4\u0BCD\u0BA4\u0BA4\u0BC1"),
      {C(cYa), C(cTa), V(vA), C(cTa), V(vU)}));
  // Begins one letter earlier than ithathu, so the ai of "kidaithathu" stays the vowel ஐ and the
  // word is கிடைத்தது, not an a followed by ய்.
  r.push_back(context("aithathu", {V(vAi), C(cTa), C(cTa), V(vA), C(cTa), V(vU)}, W::inWord,
                      B::wordEnd, "", ""));
  // The present tense: kir and the personal ending, \u0B95\u0BBF\u0BB1.
  r.push_back(context("kiren", {C(cKa), V(vI), C(cRra), V(vEe), C(cNnna)}, W::inWord, B::wordEnd,
                      "irukkiren", "kiren kirathu kireer kiraan kiraal kiraar kirom"));
  // This note continues the sentence begun in the note on kiren, so the two rules must stay next
  // to each other in this order.
  r.push_back(context("kirathu", {C(cKa), V(vI), C(cRra), V(vA), C(cTa), V(vU)}, W::inWord,
                      B::wordEnd, "irukkirathu", "  are the present tense, \u0B95\u0BBF\u0BB1"));
  // kireer and kiraar may be followed by more letters, so the plural "kireerkaL" still gets its ற;
  // the other endings of this group match only at the end of a word.
  r.push_back(
      context("kireer", {C(cKa), V(vI), C(cRra), V(vIi), C(cRa)}, W::inWord, B::anything, "", ""));
  r.push_back(
      context("kiraan", {C(cKa), V(vI), C(cRra), V(vAa), C(cNnna)}, W::inWord, B::wordEnd, "", ""));
  // Also settles the last letter: a plain l would give ல், but this ending is ள்.
  r.push_back(
      context("kiraal", {C(cKa), V(vI), C(cRra), V(vAa), C(cLla)}, W::inWord, B::wordEnd, "", ""));
  r.push_back(
      context("kiraar", {C(cKa), V(vI), C(cRra), V(vAa), C(cRa)}, W::inWord, B::anything, "", ""));
  r.push_back(
      context("kirom", {C(cKa), V(vI), C(cRra), V(vOo), C(cMa)}, W::inWord, B::wordEnd, "", ""));
  // Allowed anywhere, so it also matches as a whole word, உள்ளது. Its note and example cover ulla
  // below as well.
  r.push_back(context("ullathu", {V(vU), C(cLla), C(cLla), V(vA), C(cTa), V(vU)}, W::anywhere,
                      B::wordEnd, "anbulla", "ulla, ullathu ending a word: \u0BB3\u0BCD\u0BB3"));
  r.push_back(context("ulla", {V(vU), C(cLla), C(cLla), V(vA)}, W::anywhere, B::wordEnd, "", ""));
  // Only after kk: avanum, ivanum (he too, this one too) keep their \u0BA9.
  r.push_back(context("kkanum", {C(cKa), C(cKa), V(vA), C(cNna), V(vU), C(cMa)}, W::inWord,
                      B::wordEnd, "edukkanum",
                      "kkanum ending a word is \u0B95\u0BCD\u0B95\u0BA3\u0BC1\u0BAE\u0BCD"));
  // The question form: the last a, short by the table, is long here, so "avargala" is அவர்களா.
  r.push_back(context("gala", {C(cKa), V(vA), C(cLla), V(vAa)}, W::inWord, B::wordEnd, "avargala",
                      "gala, ngala ending a word: \u0B95\u0BB3\u0BBE"));
  r.push_back(
      context("ngala", {C(cNga), C(cKa), V(vA), C(cLla), V(vAa)}, W::inWord, B::wordEnd, "", ""));
  // Start and end conditions together limit this to the whole word. The y is dropped: ஏன்.
  r.push_back(context("yen", {V(vEe), C(cNnna)}, W::wordStart, B::wordEnd, "yen",
                      "yen alone is \u0B8F\u0BA9\u0BCD; Enn starts a word short"));
  // A capital E is otherwise long; before nn at the start of a word it is short, as in என்ன.
  r.push_back(context("Enn", {V(vE), C(cNnna), C(cNnna)}, W::wordStart, B::anything, "Enna", ""));
  return s;
}

// Uses no context rules and lowers no capitals, so a spelling means the same letter wherever it
// stands and case always counts: t is த but T is ட.
Scheme makeItrans() {
  Scheme s;
  s.name = "itrans";
  s.title = "ITRANS, as the ta-itrans input method has it";
  s.vowelStarts = "aeiouAEIOU";
  auto& r = s.rules;
  vowels(r);
  for (auto [latin, v] : std::initializer_list<std::pair<std::string_view, Vowel>>{
           {"E", vEe}, {"ee", vEe}, {"oo", vOo}}) {
    r.push_back(rule(latin, {V(v)}));
  }
  r.push_back(rule("q", {Aytham()}));
  r.push_back(rule("H", {Aytham()}));
  // Several spellings clash with the phonetic scheme: t is த here and ட there, and n is ந in every
  // position, with ன written ^n or nh. Entries cannot be copied between the two lists unchecked.
  const std::initializer_list<std::pair<std::string_view, std::uint8_t>> consonants{
      {"k", cKa},    {"g", cKa},   {"~N", cNga},  {"N^", cNga},  {"ch", cCa},  {"j", cJa},
      {"~n", cNya},  {"JN", cNya}, {"T", cTta},   {"Th", cTta},  {"N", cNna},  {"t", cTa},
      {"th", cTa},   {"n", cNa},   {"^n", cNnna}, {"nh", cNnna}, {"p", cPa},   {"b", cPa},
      {"m", cMa},    {"y", cYa},   {"r", cRa},    {"R", cRra},   {"rh", cRra}, {"l", cLa},
      {"L", cLla},   {"ld", cLla}, {"J", cLlla},  {"z", cLlla},  {"v", cVa},   {"w", cVa},
      {"sh", cSha},  {"Sh", cSsa}, {"shh", cSsa}, {"s", cSa},    {"h", cHa},   {"x", kKssa},
      {"ksh", kKssa}};
  for (auto [latin, c] : consonants) r.push_back(rule(latin, {C(c)}));
  r.push_back(rule("GY", {C(cJa), C(cNya)}));
  r.push_back(rule("dny", {C(cJa), C(cNya)}));
  // Uses ஶ, where the phonetic scheme's sri uses ஸ.
  r.push_back(rule("SRI", {C(cSha), C(cRa), V(vIi)}));
  // A spelling that is consumed but gives no letter. Its count is 0, so code walking the rules
  // must check count before reading letters[0].
  r.push_back(rule(".h", {}));
  // Digits need no caret here, so in this scheme every typed digit becomes a Tamil one.
  static constexpr std::string_view kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  for (std::uint8_t d = 0; d < 10; ++d) r.push_back(rule(kDigits[d], {Digit(d)}));
  return s;
}

}  // namespace

// Built on the first call and shared from then on; C++ guarantees a single initialisation even
// when threads race. The reference stays valid until the program ends its statics.
const Scheme& phoneticScheme() {
  static const Scheme s = makePhonetic(false);
  return s;
}

const Scheme& itransScheme() {
  static const Scheme s = makeItrans();
  return s;
}

const Scheme& tanglishScheme() {
  // The lambda finishes the changes before the const object exists. It starts from its own
  // makePhonetic(true), so the plain scheme is untouched. The lexicon flag tells callers to pick
  // LexiconTransliterator over Transliterator, as the tests do.
  static const Scheme s = [] {
    Scheme t = makePhonetic(true);
    t.name = "tanglish";
    t.title = "the phonetic scheme, with a Tamil lexicon for what it leaves open";
    t.lexicon = true;
    return t;
  }();
  return s;
}

// The match is exact and case-sensitive, and only the scheme asked for gets built. An unknown or
// empty name gives nullptr, which the caller must check. A new scheme needs a line here, with the
// same text as its name field.
const Scheme* schemeNamed(std::string_view name) {
  if (name == "phonetic") return &phoneticScheme();
  if (name == "tanglish") return &tanglishScheme();
  if (name == "itrans") return &itransScheme();
  return nullptr;
}

}  // namespace eluvir::scrivex
