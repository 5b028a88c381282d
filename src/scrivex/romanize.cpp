// Tamil to the Latin spelling of the table.

#include "scrivex/romanize.h"

#include <algorithm>
#include <vector>

#include "base/utf8.h"
#include "scrivex/skeleton.h"
#include "tamil/font.h"

namespace eluvir::scrivex {

namespace {

namespace sk = skeleton;

// The letters by their byte (code point minus U+0B80).
constexpr std::uint8_t kAytham = 0x03;
constexpr std::uint8_t kKa = 0x15, kNga = 0x19, kCa = 0x1A, kNya = 0x1E, kTta = 0x1F, kNna = 0x23,
                       kTa = 0x24, kNa = 0x28, kNnna = 0x29, kPa = 0x2A, kRa = 0x30, kRra = 0x31,
                       kSsa = 0x37, kSa = 0x38;
constexpr std::uint8_t kSignIi = 0x40, kSignE = 0x46, kPulli = sk::kPulli;

bool isVowelLetter(std::uint8_t b) {
  return b >= 0x05 && b <= 0x14;
}
bool isDigit(std::uint8_t b) {
  return b >= 0x66 && b <= 0x6F;
}

// A vowel sign's independent letter (0: the inherent a, pulli: none).
std::uint8_t vowelOfSign(std::uint8_t sign) {
  switch (sign) {
    case 0x3E:
      return 0x06;
    case 0x3F:
      return 0x07;
    case 0x40:
      return 0x08;
    case 0x41:
      return 0x09;
    case 0x42:
      return 0x0A;
    case 0x46:
      return 0x0E;
    case 0x47:
      return 0x0F;
    case 0x48:
      return 0x10;
    case 0x4A:
      return 0x12;
    case 0x4B:
      return 0x13;
    case 0x4C:
      return 0x14;
    default:
      return sign == 0 ? 0x05 : 0;
  }
}

// The table's own spelling of each vowel, independent or as a sign.
std::string_view vowelSpelling(std::uint8_t vowel) {
  switch (vowel) {
    case 0x05:
      return "a";
    case 0x06:
      return "aa";
    case 0x07:
      return "i";
    case 0x08:
      return "ii";
    case 0x09:
      return "u";
    case 0x0A:
      return "uu";
    case 0x0E:
      return "e";
    case 0x0F:
      return "E";
    case 0x10:
      return "ai";
    case 0x12:
      return "o";
    case 0x13:
      return "O";
    case 0x14:
      return "au";
    default:
      return {};
  }
}

// The spelling of a consonant standing by itself in a word.
std::string_view consonantSpelling(std::uint8_t c, bool wordStart) {
  switch (c) {
    case 0x15:
      return "k";
    case 0x19:
      return "nG";
    case 0x1A:
      return wordStart ? "ch" : "s";
    case 0x1C:
      return "j";
    case 0x1E:
      return "gn";
    case 0x1F:
      return wordStart ? "t" : "d";
    case 0x23:
      return wordStart ? "^N" : "N";
    case 0x24:
      return "th";
    case 0x28:
      return wordStart ? "n" : "nh";
    case 0x29:
      return wordStart ? "^n" : "n";
    case 0x2A:
      return "p";
    case 0x2E:
      return "m";
    case 0x2F:
      return "y";
    case 0x30:
      return "r";
    case 0x31:
      return wordStart ? "^R" : "R";
    case 0x32:
      return "l";
    case 0x33:
      return wordStart ? "^L" : "L";
    case 0x34:
      return "zh";
    case 0x35:
      return "v";
    case 0x36:
      return "Z";
    case 0x37:
      return "sh";
    case 0x38:
      return wordStart ? "^S" : "S";
    case 0x39:
      return "h";
    default:
      return {};
  }
}

// One piece of a word: a letter with its vowel, or a vowel, the aytham, a
// digit; the conjunct க்ஷ and the syllable ஸ்ரீ are pieces of their own.
struct Piece {
  enum Kind : std::uint8_t { consonant, kssa, sri, vowel, aytham, digit } kind;
  std::uint8_t letter = 0;  // the consonant, vowel or digit byte
  std::uint8_t sign = 0;    // a consonant's sign: 0 the inherent a, kPulli none
};

// The pieces of a word; false when it holds what no piece is.
bool piecesOf(std::string_view letters, std::vector<Piece>& out) {
  const auto* w = reinterpret_cast<const std::uint8_t*>(letters.data());
  const std::size_t n = letters.size();
  for (std::size_t i = 0; i < n;) {
    const std::uint8_t b = w[i];
    Piece p{Piece::vowel};
    if (sk::isConsonant(b)) {
      if (b == kSa && i + 3 < n && w[i + 1] == kPulli && w[i + 2] == kRa && w[i + 3] == kSignIi) {
        out.push_back(Piece{Piece::sri, b, 0});
        i += 4;
        continue;
      }
      p = Piece{Piece::consonant, b, 0};
      if (b == kKa && i + 2 < n && w[i + 1] == kPulli && w[i + 2] == kSsa) {
        p.kind = Piece::kssa;
        i += 2;
      }
      ++i;
      if (i < n && (sk::isSign(w[i]) && w[i] != 0x57)) {
        if (w[i] != kPulli && vowelOfSign(w[i]) == 0) return false;
        p.sign = w[i++];
      }
    } else if (isVowelLetter(b) && !vowelSpelling(b).empty()) {
      p = Piece{Piece::vowel, b, 0};
      ++i;
    } else if (b == kAytham) {
      p = Piece{Piece::aytham, b, 0};
      ++i;
    } else if (isDigit(b)) {
      p = Piece{Piece::digit, b, 0};
      ++i;
    } else {
      return false;
    }
    out.push_back(p);
  }
  return true;
}

bool bare(const Piece& p) {
  return p.kind == Piece::consonant && p.sign == kPulli;
}
bool consonantIs(const std::vector<Piece>& ps, std::size_t i, std::uint8_t c) {
  return i < ps.size() && ps[i].kind == Piece::consonant && ps[i].letter == c;
}

// The spelling of each piece of a word, in order; `choice` replaces the
// spelling of a letter wherever the table lets that spelling stand.
std::vector<std::string> spellPieces(const std::vector<Piece>& ps, const SpellingChoice& choice) {
  const auto chosen = [&](std::uint8_t letter, std::string_view own) -> std::string {
    const auto it = choice.find(letter);
    return it != choice.end() ? it->second : std::string(own);
  };
  std::vector<std::string> out(ps.size());
  for (std::size_t i = 0; i < ps.size(); ++i) {
    const Piece& p = ps[i];
    const bool start = i == 0;
    const bool last = i + 1 == ps.size();
    std::string s;
    switch (p.kind) {
      case Piece::digit:
        s = "^" + std::string(1, static_cast<char>('0' + (p.letter - 0x66)));
        break;
      case Piece::aytham:
        // ஃப is f; before க or த the aytham is the h of "ehku", "ahthu".
        if (consonantIs(ps, i + 1, kPa)) {
          s = "f";
        } else if ((consonantIs(ps, i + 1, kKa) && chosen(kKa, "k") == "k") ||
                   (consonantIs(ps, i + 1, kTa) &&
                    (chosen(kTa, "th") == "th" || chosen(kTa, "th") == "dh"))) {
          s = "h";
        } else {
          s = chosen(kAytham, "q");
        }
        break;
      case Piece::vowel:
        s = chosen(p.letter, vowelSpelling(p.letter));
        break;
      case Piece::sri:
        s = "sri";
        break;
      case Piece::kssa:
      case Piece::consonant: {
        if (p.kind == Piece::kssa) {
          s = "ksh";
        } else if (i > 0 && ps[i - 1].kind == Piece::aytham && p.letter == kPa) {
          s = "";  // written with the aytham as f
        } else if ((bare(p) && i + 1 < ps.size() && ps[i + 1].kind == Piece::consonant &&
                    ps[i + 1].letter == p.letter) ||
                   (i > 0 && bare(ps[i - 1]) && ps[i - 1].letter == p.letter)) {
          // Either half of a doubled consonant: the table's double spellings.
          s = p.letter == kCa ? "ch" : std::string(consonantSpelling(p.letter, false));
          if (choice.count(p.letter) != 0) s = choice.at(p.letter);
          if (p.letter == kTta) s = chosen(kTta, "t");
        } else if (bare(p) &&
                   (p.letter == kNa || p.letter == kNga || p.letter == kNya || p.letter == kNna ||
                    p.letter == kNnna) &&
                   i + 1 < ps.size() && ps[i + 1].kind == Piece::consonant) {
          // The nasal of a cluster the table spells with n: ந்த nth, ங்க ng,
          // ஞ்ச nj, ண்ட nd, ன்ற nR.
          const std::uint8_t next = ps[i + 1].letter;
          const bool cluster =
              (p.letter == kNa && next == kTa) || (p.letter == kNga && next == kKa) ||
              (p.letter == kNya && next == kCa) || (p.letter == kNna && next == kTta) ||
              (p.letter == kNnna && next == kRra);
          s = cluster ? "n" : chosen(p.letter, consonantSpelling(p.letter, start));
        } else if (i > 0 && bare(ps[i - 1]) &&
                   ((ps[i - 1].letter == kNga && p.letter == kKa) ||
                    (ps[i - 1].letter == kNya && p.letter == kCa))) {
          // ng and nj before a vowel; nk and nch anywhere.
          const bool vowelNext = p.sign != kPulli;
          if (p.letter == kKa) s = vowelNext ? "g" : "k";
          if (p.letter == kCa) s = vowelNext ? "j" : "ch";
        } else if (i > 0 && bare(ps[i - 1]) && ps[i - 1].letter == kNna && p.letter == kTta) {
          s = chosen(kTta, "d");
        } else {
          s = chosen(p.letter, consonantSpelling(p.letter, start));
        }
        if (p.sign == kPulli) break;
        const std::uint8_t vowel = vowelOfSign(p.sign);
        // ே ending a word is the e of "inge": the table reads e long there.
        if (last && vowel == 0x0F && choice.count(0x0F) == 0) {
          s += "e";
        } else if (last && p.sign == kSignE) {
          s += chosen(0x0E, "e") + "_";
        } else {
          s += chosen(vowel, vowelSpelling(vowel));
        }
        break;
      }
    }
    out[i] = std::move(s);
  }
  return out;
}

std::string join(const std::vector<std::string>& parts, const std::vector<bool>& cut) {
  std::string s;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0 && cut[i]) s += '_';
    s += parts[i];
  }
  return s;
}

bool isAsciiLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The first piece whose reading goes wrong, each prefix read with a
// separator after it so that what follows cannot change it; ps.size() when
// every prefix reads right (the whole word does not: a rule reads across
// the end of a prefix).
template <typename Read>
std::size_t firstWrongPiece(const std::vector<Piece>& ps, const std::vector<std::string>& parts,
                            const std::vector<bool>& cut, std::string_view letters, Read&& read) {
  std::string prefix;
  std::size_t bytes = 0;
  for (std::size_t k = 0; k < ps.size(); ++k) {
    if (k > 0 && cut[k]) prefix += '_';
    prefix += parts[k];
    const Piece& p = ps[k];
    bytes += p.kind == Piece::sri         ? 4
             : p.kind == Piece::kssa      ? 3 + (p.sign != 0 ? 1 : 0)
             : p.kind == Piece::consonant ? 1 + (p.sign != 0 ? 1 : 0)
                                          : 1;
    // The nasal of a cluster is spelled n and reads right only with the
    // consonant after it (ண்ட as nd): it is read with that one.
    const bool clusterNasal =
        bare(p) && parts[k] == "n" && p.letter != kNnna && k + 1 < ps.size() && !cut[k + 1];
    if (clusterNasal) continue;
    if (read(prefix + "_") != tamil::unicodeToCodes(sk::toUtf8(letters.substr(0, bytes)))) return k;
  }
  return ps.size();
}

}  // namespace

// A scheme with the lexicon reads a word the table's way where it is marked
// with an escape and where the lexicon writes what the table reads: its
// words are spelled for the table's rules, the phonetic scheme's.
Romanizer::Romanizer(const Scheme& scheme)
    : scheme_(scheme), rules_(scheme.lexicon ? phoneticScheme() : scheme) {}

std::string Romanizer::convert(std::string_view latin) {
  std::string codes;
  rules_.reset();
  (void)rules_.feed(latin, true, codes);
  return codes;
}

std::string Romanizer::word(std::string_view letters) {
  return word(letters, {}, {});
}

std::string Romanizer::word(std::string_view letters, const SpellingChoice& choice,
                            const CutRule& mayCut) {
  std::vector<Piece> ps;
  if (!piecesOf(letters, ps) || ps.empty()) return {};
  const std::vector<std::string> parts = spellPieces(ps, choice);
  const std::string want = tamil::unicodeToCodes(sk::toUtf8(letters));
  const auto read = [this](std::string_view latin) { return convert(latin); };
  std::vector<bool> cut(ps.size(), false);
  std::vector<bool> allowed(ps.size(), false);
  for (std::size_t k = 1; k < ps.size(); ++k) {
    allowed[k] = !mayCut || mayCut(parts[k - 1], parts[k]);
  }
  // Where a rule reads across two pieces as a cluster of its own, a
  // separator goes between them: at the first piece that reads wrong (or the
  // boundary after it), until the word reads right.
  for (;;) {
    std::string latin = join(parts, cut);
    if (convert(latin) == want) return latin;
    const std::size_t bad = firstWrongPiece(ps, parts, cut, letters, read);
    std::size_t at = 0;
    // Every prefix reads right: the end of the word reads otherwise (en, e
    // ending a word), so the last two pieces are kept apart.
    if (bad == ps.size() && ps.size() > 1 && allowed[ps.size() - 1] && !cut[ps.size() - 1]) {
      at = ps.size() - 1;
    }
    for (std::size_t k : {bad, bad + 1}) {
      if (at == 0 && k > 0 && k < ps.size() && allowed[k] && !cut[k]) at = k;
    }
    if (at == 0) {
      // No boundary near it may take one: every boundary that may.
      bool more = false;
      for (std::size_t k = 1; k < ps.size(); ++k) {
        more = more || (allowed[k] && !cut[k]);
        cut[k] = cut[k] || allowed[k];
      }
      if (!more) return mayCut ? latin : std::string();
      continue;
    }
    cut[at] = true;
  }
}

std::string Romanizer::inText(std::string_view letters) {
  const auto found = spelled_.find(std::string(letters));
  if (found != spelled_.end()) return found->second;
  std::string latin = word(letters);
  if (scheme_.lexicon && !latin.empty() && latin.find_first_of("_^\\") == std::string::npos) {
    // What the lexicon writes for the spelling: its first candidate (a
    // loanword, or the word the reading more likely means).
    if (!lexicon_) lexicon_.emplace(scheme_);
    const std::vector<std::string> written = lexicon_->candidates(latin, 1);
    if (written.empty() || written.front() != skeleton::toUtf8(letters)) latin.insert(0, 1, '_');
  }
  constexpr std::size_t kMostKept = 1 << 16;
  if (spelled_.size() >= kMostKept) spelled_.clear();
  spelled_.emplace(letters, latin);
  return latin;
}

std::string Romanizer::text(std::string_view utf8) {
  std::string out;
  std::string english;  // other text waiting for its ## ##
  const auto flushEnglish = [&] {
    if (english.empty()) return;
    out += "##" + english + "##";
    english.clear();
  };
  std::size_t i = 0;
  const std::string composed = tamil::composeTamil(utf8);
  const std::string_view s = composed;
  while (i < s.size()) {
    // A run of Tamil letters and signs.
    std::size_t j = i;
    for (base::Utf8Char ch = base::readUtf8(s.substr(j));
         ch.kind == base::Utf8Char::Kind::ok && ch.codepoint >= 0x0B80 && ch.codepoint <= 0x0BFF;
         ch = base::readUtf8(s.substr(j))) {
      j += ch.length;
    }
    if (j > i) {
      // One byte a letter: the code point minus U+0B80 (digits too).
      std::string letters;
      for (std::size_t k = i; k < j; k += 3) {
        const auto b1 = static_cast<unsigned char>(s[k + 1]);
        const auto b2 = static_cast<unsigned char>(s[k + 2]);
        letters += static_cast<char>(((b1 & 0x01) << 6) | (b2 & 0x3F));
      }
      const std::string latin = letters.empty() ? std::string() : inText(letters);
      if (!latin.empty()) {
        flushEnglish();
        // A word that touches the letters before it reads as one with them.
        if (!out.empty() && isAsciiLetter(static_cast<unsigned char>(out.back()))) out += '_';
        out += latin;
        if (j < s.size() && isAsciiLetter(static_cast<unsigned char>(s[j]))) out += '_';
      } else {
        // Tamil script the table has no spelling for is copied as it is.
        english.append(s.substr(i, j - i));
      }
      i = j;
      continue;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (c == '\n') {
      flushEnglish();
      out += '\n';
      ++i;
      continue;
    }
    if (isAsciiLetter(c) || c >= 0x80) {
      // Letters of other words, other scripts, and the marks of English.
      // A character whole, or a byte that begins none as it stands.
      const base::Utf8Char ch = base::readUtf8(s.substr(i));
      const std::size_t len = ch.length > 0 ? ch.length : s.size() - i;
      english.append(s.substr(i, len));
      i += len;
      continue;
    }
    if (!english.empty() && c == ' ') {
      // A blank between two English words stays inside the passage.
      std::size_t k = i;
      while (k < s.size() && s[k] == ' ') ++k;
      if (k < s.size() &&
          (isAsciiLetter(static_cast<unsigned char>(s[k])) ||
           static_cast<unsigned char>(s[k]) >= 0x80) &&
          !(static_cast<unsigned char>(s[k]) == 0xE0)) {
        english.append(s.substr(i, k - i));
        i = k;
        continue;
      }
    }
    flushEnglish();
    if (c == '\\' || c == '^' || c == '_' || c == '#') out += '\\';
    out += static_cast<char>(c);
    ++i;
  }
  flushEnglish();
  return out;
}

}  // namespace eluvir::scrivex
