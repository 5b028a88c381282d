// The font's layout and the conversions between its codes and Unicode.

#include "tamil/font.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/utf8.h"

namespace eluvir::tamil {
namespace {

using K = GlyphKind;

// The layout, codes 128 to 255. The greeting of the opening screen is written
// in these codes ("அன்பு மலர்க! அமர்வு மலர்க!"), which fixes where அ, ன், ப,
// ு, ம, ல, ர், க and வ stand; the rest follows in the order of the alphabet.
constexpr std::array<Glyph, 128> kLayout{{
    {K::none, 0},        // 128 free
    {K::none, 0},        // 129 free
    {K::none, 0},        // 130 free
    {K::none, 0},        // 131 free
    {K::none, 0},        // 132 free
    {K::none, 0},        // 133 free
    {K::vowel, 0},       // 134
    {K::vowel, 1},       // 135
    {K::vowel, 2},       // 136
    {K::vowel, 3},       // 137
    {K::vowel, 4},       // 138
    {K::vowel, 5},       // 139
    {K::vowel, 6},       // 140
    {K::vowel, 7},       // 141
    {K::pulli, 11},      // 142
    {K::vowel, 8},       // 143
    {K::vowel, 9},       // 144
    {K::vowel, 10},      // 145
    {K::vowel, 11},      // 146
    {K::consonant, 8},   // 147
    {K::aytham, 0},      // 148
    {K::consonant, 1},   // 149
    {K::consonant, 2},   // 150
    {K::consonant, 3},   // 151
    {K::consonant, 4},   // 152
    {K::consonant, 5},   // 153
    {K::consonant, 9},   // 154
    {K::consonant, 6},   // 155
    {K::consonant, 7},   // 156
    {K::consonant, 10},  // 157
    {K::consonant, 11},  // 158
    {K::consonant, 14},  // 159
    {K::consonant, 15},  // 160
    {K::consonant, 16},  // 161
    {K::consonant, 17},  // 162
    {K::consonant, 18},  // 163
    {K::consonant, 19},  // 164
    {K::consonant, 12},  // 165
    {K::consonant, 20},  // 166
    {K::consonant, 21},  // 167
    {K::consonant, 22},  // 168
    {K::pulli, 0},       // 169
    {K::pulli, 1},       // 170
    {K::pulli, 2},       // 171
    {K::pulli, 3},       // 172
    {K::sign, 3},        // 173
    {K::pulli, 4},       // 174
    {K::pulli, 5},       // 175
    {K::pulli, 6},       // 176
    {K::pulli, 7},       // 177
    {K::pulli, 8},       // 178
    {K::none, 0},        // 179 free
    {K::pulli, 9},       // 180
    {K::consonant, 0},   // 181
    {K::pulli, 10},      // 182
    {K::pulli, 12},      // 183
    {K::pulli, 13},      // 184
    {K::pulli, 14},      // 185
    {K::pulli, 15},      // 186
    {K::pulli, 16},      // 187
    {K::consonant, 13},  // 188
    {K::pulli, 18},      // 189
    {K::pulli, 19},      // 190
    {K::none, 0},        // 191 free
    {K::none, 0},        // 192 free
    {K::pulli, 20},      // 193
    {K::pulli, 21},      // 194
    {K::pulli, 22},      // 195
    {K::none, 0},        // 196 free
    {K::withIi, 0},      // 197
    {K::withIi, 1},      // 198
    {K::withIi, 2},      // 199
    {K::withIi, 3},      // 200
    {K::withIi, 4},      // 201
    {K::withIi, 5},      // 202
    {K::withIi, 6},      // 203
    {K::withIi, 7},      // 204
    {K::withIi, 8},      // 205
    {K::withIi, 9},      // 206
    {K::withIi, 10},     // 207
    {K::withIi, 11},     // 208
    {K::withIi, 12},     // 209
    {K::withIi, 13},     // 210
    {K::withIi, 14},     // 211
    {K::withIi, 15},     // 212
    {K::withIi, 16},     // 213
    {K::withIi, 17},     // 214
    {K::withIi, 18},     // 215
    {K::withIi, 19},     // 216
    {K::none, 0},        // 217 free
    {K::none, 0},        // 218 free
    {K::withIi, 20},     // 219
    {K::withIi, 21},     // 220
    {K::withIi, 22},     // 221
    {K::sign, 0},        // 222
    {K::sign, 1},        // 223
    {K::sign, 2},        // 224
    {K::sign, 4},        // 225
    {K::sign, 5},        // 226
    {K::sign, 6},        // 227
    {K::pulli, 17},      // 228
    {K::sign, 7},        // 229
    {K::sign, 8},        // 230
    {K::sign, 9},        // 231
    {K::digit, 0},       // 232
    {K::digit, 1},       // 233
    {K::digit, 2},       // 234
    {K::digit, 3},       // 235
    {K::digit, 4},       // 236
    {K::digit, 5},       // 237
    {K::digit, 6},       // 238
    {K::digit, 7},       // 239
    {K::digit, 8},       // 240
    {K::digit, 9},       // 241
    {K::digit, 10},      // 242
    {K::digit, 11},      // 243
    {K::digit, 12},      // 244
    {K::symbol, 0},      // 245
    {K::symbol, 1},      // 246
    {K::symbol, 2},      // 247
    {K::symbol, 3},      // 248
    {K::symbol, 4},      // 249
    {K::symbol, 5},      // 250
    {K::symbol, 6},      // 251
    {K::symbol, 7},      // 252
    {K::symbol, 8},      // 253
    {K::none, 0},        // 254 free
    {K::none, 0},        // 255 free
}};

constexpr std::array<char32_t, kVowelCount> kVowelCp{
    0x0B85, 0x0B86, 0x0B87, 0x0B88, 0x0B89, 0x0B8A, 0x0B8E, 0x0B8F, 0x0B90, 0x0B92, 0x0B93, 0x0B94};
constexpr std::array<char32_t, kConsonantCount> kConsonantCp{
    0x0B95, 0x0B99, 0x0B9A, 0x0B9E, 0x0B9F, 0x0BA3, 0x0BA4, 0x0BA8, 0x0BAA, 0x0BAE, 0x0BAF, 0x0BB0,
    0x0BB2, 0x0BB5, 0x0BB4, 0x0BB3, 0x0BB1, 0x0BA9, 0x0B9C, 0x0BB7, 0x0BB8, 0x0BB9, 0x0BB6};
constexpr std::array<char32_t, 10> kSignCp{0x0BBE, 0x0BBF, 0x0BC0, 0x0BC1, 0x0BC2,
                                           0x0BC6, 0x0BC7, 0x0BC8, 0x0BD7, 0x0BCD};
constexpr std::array<char32_t, 13> kDigitCp{0x0BE6, 0x0BE7, 0x0BE8, 0x0BE9, 0x0BEA, 0x0BEB, 0x0BEC,
                                            0x0BED, 0x0BEE, 0x0BEF, 0x0BF0, 0x0BF1, 0x0BF2};
constexpr std::array<char32_t, 9> kSymbolCp{0x0BD0, 0x0BF3, 0x0BF4, 0x0BF5, 0x0BF6,
                                            0x0BF7, 0x0BF8, 0x0BF9, 0x0BFA};
constexpr char32_t kAythamCp = 0x0B83;
constexpr char32_t kVirama = 0x0BCD;
constexpr char32_t kSignII = 0x0BC0;
constexpr char32_t kDottedCircle = 0x25CC;

constexpr std::array<const char*, kVowelCount> kVowelName{"A", "AA", "I",  "II", "U",  "UU",
                                                          "E", "EE", "AI", "O",  "OO", "AU"};
constexpr std::array<const char*, kConsonantCount> kConsonantName{
    "KA", "NGA", "CA",   "NYA", "TTA", "NNA",  "TA", "NA",  "PA", "MA", "YA", "RA",
    "LA", "VA",  "LLLA", "LLA", "RRA", "NNNA", "JA", "SSA", "SA", "HA", "SHA"};
constexpr std::array<const char*, 10> kSignName{
    "VOWEL SIGN AA",  "VOWEL SIGN I",       "VOWEL SIGN II (alone)", "VOWEL SIGN U",
    "VOWEL SIGN UU",  "VOWEL SIGN E",       "VOWEL SIGN EE",         "VOWEL SIGN AI",
    "AU LENGTH MARK", "SIGN VIRAMA (alone)"};
constexpr std::array<const char*, 13> kDigitName{
    "DIGIT ZERO", "DIGIT ONE",          "DIGIT TWO",          "DIGIT THREE", "DIGIT FOUR",
    "DIGIT FIVE", "DIGIT SIX",          "DIGIT SEVEN",        "DIGIT EIGHT", "DIGIT NINE",
    "NUMBER TEN", "NUMBER ONE HUNDRED", "NUMBER ONE THOUSAND"};
constexpr std::array<const char*, 9> kSymbolName{
    "OM",          "DAY SIGN",      "MONTH SIGN", "YEAR SIGN",  "DEBIT SIGN",
    "CREDIT SIGN", "AS ABOVE SIGN", "RUPEE SIGN", "NUMBER SIGN"};

// The PC characters of the codes the font leaves free, so that a font-code
// text converts without loss (these are what the screen shows for them).
struct FreeChar {
  std::uint8_t code;
  char32_t cp;
};
constexpr std::array<FreeChar, 14> kFreeChars{{{128, 0x00C7},
                                               {129, 0x00FC},
                                               {130, 0x00E9},
                                               {131, 0x00E2},
                                               {132, 0x00E4},
                                               {133, 0x00E0},
                                               {179, 0x2502},
                                               {191, 0x2510},
                                               {192, 0x2514},
                                               {196, 0x2500},
                                               {217, 0x2518},
                                               {218, 0x250C},
                                               {254, 0x25A0},
                                               {255, 0x00A0}}};

// Everything derived from the layout, built once.
struct Tables {
  std::array<std::string, 256> glyph;     // lone glyph of each code
  std::array<std::string, 256> freeChar;  // PC character of each free code
  std::array<std::uint8_t, kVowelCount> vowel{};
  std::array<std::uint8_t, kConsonantCount> consonant{}, pulli{}, withIi{};
  std::array<std::uint8_t, 10> sign{};
  std::array<std::uint8_t, 13> digit{};
  std::array<std::uint8_t, 9> symbol{};
  std::uint8_t aytham = 0;
  // Indexed by code point - 0x0B80: the code of the lone glyph, or 0.
  std::array<std::uint8_t, 128> codeOfCp{};
  // Indexed by code point - 0x0B80: consonant index + 1, or 0.
  std::array<std::uint8_t, 128> consonantOfCp{};
  // What each code writes on its own, in one fixed-size slot: the byte
  // itself below 128, the PC character of a free code, else its glyph.
  struct Bytes {
    std::array<char, 8> bytes;
    std::uint8_t size;
  };
  std::array<Bytes, 256> writes{};
  std::array<bool, 256> prefix{};      // the prefix signs e, ee, ai
  std::array<bool, 256> specialNfc{};  // the same and the vowel o
};

std::vector<char32_t> glyphCodepoints(Glyph g) {
  switch (g.kind) {
    case K::vowel:
      return {kVowelCp[g.index]};
    case K::aytham:
      return {kAythamCp};
    case K::consonant:
      return {kConsonantCp[g.index]};
    case K::pulli:
      return {kConsonantCp[g.index], kVirama};
    case K::withIi:
      return {kConsonantCp[g.index], kSignII};
    case K::sign:
      if (kSignCp[g.index] == kSignII || kSignCp[g.index] == kVirama) {
        return {kDottedCircle, kSignCp[g.index]};
      }
      return {kSignCp[g.index]};
    case K::digit:
      return {kDigitCp[g.index]};
    case K::symbol:
      return {kSymbolCp[g.index]};
    case K::none:
      break;
  }
  return {};
}

Tables buildTables() {
  Tables t;
  for (int code = 128; code < 256; ++code) {
    const Glyph g = kLayout[static_cast<std::size_t>(code - 128)];
    const auto c = static_cast<std::uint8_t>(code);
    for (char32_t cp : glyphCodepoints(g)) base::appendUtf8(t.glyph[c], cp);
    switch (g.kind) {
      case K::vowel:
        t.vowel[g.index] = c;
        break;
      case K::aytham:
        t.aytham = c;
        break;
      case K::consonant:
        t.consonant[g.index] = c;
        break;
      case K::pulli:
        t.pulli[g.index] = c;
        break;
      case K::withIi:
        t.withIi[g.index] = c;
        break;
      case K::sign:
        t.sign[g.index] = c;
        break;
      case K::digit:
        t.digit[g.index] = c;
        break;
      case K::symbol:
        t.symbol[g.index] = c;
        break;
      case K::none:
        break;
    }
  }
  auto mark = [&t](char32_t cp, std::uint8_t code) { t.codeOfCp[cp - 0x0B80] = code; };
  for (std::size_t i = 0; i < kVowelCp.size(); ++i) mark(kVowelCp[i], t.vowel[i]);
  for (std::size_t i = 0; i < kConsonantCp.size(); ++i) {
    mark(kConsonantCp[i], t.consonant[i]);
    t.consonantOfCp[kConsonantCp[i] - 0x0B80] = static_cast<std::uint8_t>(i + 1);
  }
  for (std::size_t i = 0; i < kSignCp.size(); ++i) mark(kSignCp[i], t.sign[i]);
  for (std::size_t i = 0; i < kDigitCp.size(); ++i) mark(kDigitCp[i], t.digit[i]);
  for (std::size_t i = 0; i < kSymbolCp.size(); ++i) mark(kSymbolCp[i], t.symbol[i]);
  mark(kAythamCp, t.aytham);
  for (const FreeChar& f : kFreeChars) base::appendUtf8(t.freeChar[f.code], f.cp);
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    std::string w(1, static_cast<char>(c));
    if (code >= 128) w = kLayout[c - 128U].kind == K::none ? t.freeChar[c] : t.glyph[c];
    t.writes[c].size = static_cast<std::uint8_t>(w.size());
    std::copy(w.begin(), w.end(), t.writes[c].bytes.begin());
  }
  for (Sign x : {Sign::e, Sign::ee, Sign::ai}) t.prefix[t.sign[static_cast<std::size_t>(x)]] = true;
  t.specialNfc = t.prefix;
  t.specialNfc[t.vowel[vO]] = true;
  return t;
}

const Tables& tables() {
  static const Tables t = buildTables();
  return t;
}

bool isSign(Glyph g, Sign s) {
  return g.kind == K::sign && g.index == static_cast<std::uint8_t>(s);
}

// The most bytes one code writes (a consonant with the pulli, a sign on the
// dotted circle).
constexpr std::size_t kMostPerCode = 6;

// Writes the logical-order text of the codes [p, end) at `o` (room for
// kMostPerCode bytes a code) and returns the end of what it wrote; `p` is
// left where it stopped: before a syllable that more codes could still
// change, unless `final`. The screen form keeps the two-part signs
// decomposed; with `compose` they are composed as they are written, which
// is what composeTamil() would make of the result (a length part only
// ever joins the code right before it, so no code needs to look further).
char* writeCodes(const unsigned char*& pos, const unsigned char* end, bool final, bool compose,
                 char* o) {
  const Tables& t = tables();
  // A local copy, which the codes written through `o` cannot alias.
  const unsigned char* p = pos;
  const unsigned char aa = t.sign[static_cast<std::size_t>(Sign::aa)];
  const unsigned char auLength = t.sign[static_cast<std::size_t>(Sign::auLength)];
  const unsigned char signE = t.sign[static_cast<std::size_t>(Sign::e)];
  const unsigned char signEe = t.sign[static_cast<std::size_t>(Sign::ee)];
  const unsigned char vowelO = t.vowel[vO];
  // The codes that take part in more than their own glyph: the prefix
  // signs, and for NFC the vowel o, which an au length mark after it makes
  // the vowel au.
  const std::array<bool, 256>& special = compose ? t.specialNfc : t.prefix;
  auto put = [&o, &t](unsigned char code) {
    const Tables::Bytes& w = t.writes[code];
    std::memcpy(o, w.bytes.data(), w.bytes.size());
    o += w.size;
  };
  auto put3 = [&o](const char* utf8) {
    std::memcpy(o, utf8, 3);
    o += 3;
  };
  // The sign of a two-part vowel composed, or nullptr: e or ee with aa, e
  // with the au length mark.
  auto composed = [&](unsigned char sign, unsigned char length) -> const char* {
    if (length == aa)
      return sign == signE ? "\xE0\xAF\x8A" : sign == signEe ? "\xE0\xAF\x8B" : nullptr;
    if (length == auLength && sign == signE) return "\xE0\xAF\x8C";
    return nullptr;
  };
  while (p < end) {
    const unsigned char b = *p;
    if (!special[b]) {
      put(b);
      ++p;
      continue;
    }
    const auto avail = static_cast<std::size_t>(end - p);
    if (b == vowelO) {
      if (avail < 2) {
        if (!final) break;  // waits for a length mark in the next piece
      } else if (p[1] == auLength) {
        put3("\xE0\xAE\x94");
        p += 2;
        continue;
      }
      put(b);
      ++p;
      continue;
    }
    const Glyph g = kLayout[b - 128U];
    // A prefix sign takes the consonant after it (or the conjunct க்ஷ), and a
    // length part after that makes the two-part vowels.
    std::size_t base = 0;  // codes of the consonant unit after the sign
    if (avail < 2) {
      if (!final) break;
    } else {
      const Glyph n1 = kLayout[p[1] >= 128 ? p[1] - 128U : 0];
      const bool n1Cons = p[1] >= 128 && n1.kind == K::consonant;
      const bool n1K = p[1] >= 128 && n1.kind == K::pulli && n1.index == cKa;
      if (n1Cons) {
        base = 1;
      } else if (n1K) {
        if (avail < 3) {
          if (!final) break;
        } else if (p[2] == t.consonant[cSsa]) {
          base = 2;
        }
      }
    }
    if (base == 0) {
      // The sign alone; a length part right after it still joins it.
      const char* joined = compose && avail >= 2 ? composed(b, p[1]) : nullptr;
      if (joined != nullptr) {
        put3(joined);
        p += 2;
      } else {
        put(b);
        ++p;
      }
      continue;
    }
    std::size_t used = 1 + base;
    bool length = false;
    if (!isSign(g, Sign::ai)) {
      if (avail < used + 1) {
        if (!final) break;
      } else {
        const unsigned char n = p[used];
        length = n == aa || (isSign(g, Sign::e) && n == auLength);
      }
    }
    for (std::size_t i = 1; i <= base; ++i) put(p[i]);
    const char* joined = length && compose ? composed(b, p[used]) : nullptr;
    if (joined != nullptr) {
      put3(joined);
    } else {
      put(b);
      if (length) put(p[used]);
    }
    p += used + (length ? 1 : 0);
  }
  pos = p;
  return o;
}

// The same, appended to a string.
const unsigned char* convertCodes(const unsigned char* p, const unsigned char* end, bool final,
                                  bool compose, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + kMostPerCode * static_cast<std::size_t>(end - p) + 8);
  const char* stop = writeCodes(p, end, final, compose, out.data() + start);
  out.resize(static_cast<std::size_t>(stop - out.data()));
  return p;
}

bool inBlock(char32_t cp) {
  return cp >= 0x0B80 && cp < 0x0C00;
}

}  // namespace

Glyph glyphOf(std::uint8_t code) {
  return code < 128 ? Glyph{} : kLayout[code - 128U];
}

bool isTamilCode(std::uint8_t code) {
  return glyphOf(code).kind != K::none;
}

std::string_view glyphUtf8(std::uint8_t code) {
  return tables().glyph[code];
}

std::uint8_t vowelCode(Vowel v) {
  return tables().vowel[v];
}
std::uint8_t consonantCode(Consonant c) {
  return tables().consonant[c];
}
std::uint8_t pulliCode(Consonant c) {
  return tables().pulli[c];
}
std::uint8_t withIiCode(Consonant c) {
  return tables().withIi[c];
}
std::uint8_t signCode(Sign s) {
  return tables().sign[static_cast<std::size_t>(s)];
}
std::uint8_t aythamCode() {
  return tables().aytham;
}
std::uint8_t digitCode(int d) {
  return tables().digit[static_cast<std::size_t>(d)];
}

std::size_t syllableLength(std::string_view codes, std::size_t pos) {
  if (pos >= codes.size()) return 0;
  const Tables& t = tables();
  auto code = [&](std::size_t i) -> int {
    return i < codes.size() ? static_cast<unsigned char>(codes[i]) : -1;
  };
  auto glyph = [&](std::size_t i) {
    const int c = code(i);
    return c >= 128 ? kLayout[static_cast<std::size_t>(c) - 128U] : Glyph{};
  };
  auto sign = [&](Sign x) { return static_cast<int>(t.sign[static_cast<std::size_t>(x)]); };
  const int b = code(pos);
  if (b < 128) return 1;
  const Glyph g = glyph(pos);
  if (t.prefix[static_cast<std::size_t>(b)]) {
    std::size_t base = 0;
    if (glyph(pos + 1).kind == K::consonant) {
      base = 1;
    } else if (glyph(pos + 1).kind == K::pulli && glyph(pos + 1).index == cKa &&
               code(pos + 2) == t.consonant[cSsa]) {
      base = 2;
    }
    if (base == 0) return 1;
    const int after = code(pos + 1 + base);
    const bool length =
        !isSign(g, Sign::ai) &&
        (after == sign(Sign::aa) || (isSign(g, Sign::e) && after == sign(Sign::auLength)));
    return 1 + base + (length ? 1 : 0);
  }
  if (g.kind == K::consonant) {
    const Glyph n = glyph(pos + 1);
    const bool postfix = n.kind == K::sign &&
                         (isSign(n, Sign::aa) || isSign(n, Sign::i) || isSign(n, Sign::iiAlone) ||
                          isSign(n, Sign::u) || isSign(n, Sign::uu) || isSign(n, Sign::pulliAlone));
    return postfix ? 2 : 1;
  }
  if (b == t.vowel[vO] && code(pos + 1) == sign(Sign::auLength)) return 2;
  return 1;
}

std::size_t syllableStart(std::string_view codes, std::size_t pos) {
  if (pos >= codes.size()) return codes.size();
  // Syllables are read from the front; a byte below 128 always stands
  // alone, so reading may start after the last one.
  std::size_t at = pos;
  while (at > 0 && static_cast<unsigned char>(codes[at - 1]) >= 128) --at;
  for (;;) {
    const std::size_t next = at + syllableLength(codes, at);
    if (next > pos) return at;
    at = next;
  }
}

std::string codesToUnicode(std::string_view codes) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(codes.data());
  convertCodes(p, p + codes.size(), true, false, out);
  return out;
}

std::string composeTamil(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    // The first part of a two-part vowel is E0 AF 86 / E0 AF 87 (signs e, ee)
    // or E0 AE 92 (vowel o); the second E0 AE BE (aa) or E0 AF 97 (au mark).
    if (i + 6 <= s.size() && s[i] == '\xE0' && s[i + 3] == '\xE0') {
      const char a1 = s[i + 1], a2 = s[i + 2], b1 = s[i + 4], b2 = s[i + 5];
      const bool aa = b1 == '\xAE' && b2 == '\xBE';
      const bool au = b1 == '\xAF' && b2 == '\x97';
      const char* composed = nullptr;
      if (a1 == '\xAF' && a2 == '\x86' && aa) composed = "\xE0\xAF\x8A";
      if (a1 == '\xAF' && a2 == '\x87' && aa) composed = "\xE0\xAF\x8B";
      if (a1 == '\xAF' && a2 == '\x86' && au) composed = "\xE0\xAF\x8C";
      if (a1 == '\xAE' && a2 == '\x92' && au) composed = "\xE0\xAE\x94";
      if (composed != nullptr) {
        out += composed;
        i += 6;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

std::string codesToNfc(std::string_view codes) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(codes.data());
  convertCodes(p, p + codes.size(), true, true, out);
  return out;
}

std::string unicodeToCodes(std::string_view s) {
  const Tables& t = tables();
  std::string out;
  out.reserve(s.size());
  std::vector<char32_t> cps;
  std::vector<std::size_t> at;  // byte offset of each code point
  std::vector<std::size_t> len;
  for (std::size_t i = 0; i < s.size();) {
    const base::Utf8Char c = base::readUtf8(s.substr(i));
    char32_t cp = c.codepoint;
    std::size_t n = c.length;
    if (c.kind != base::Utf8Char::Kind::ok) {
      cp = 0xFFFFFFFF;  // not UTF-8: passes through as the byte it is
      n = 1;
    }
    cps.push_back(cp);
    at.push_back(i);
    len.push_back(n);
    i += n;
  }
  auto cpAt = [&cps](std::size_t k) -> char32_t { return k < cps.size() ? cps[k] : 0; };
  auto passThrough = [&](std::size_t k) { out.append(s.substr(at[k], len[k])); };
  auto signOf = [](char32_t cp) -> int {
    for (std::size_t i = 0; i < kSignCp.size(); ++i) {
      if (kSignCp[i] == cp) return static_cast<int>(i);
    }
    return -1;
  };
  auto sc = [&t](Sign x) { return static_cast<char>(t.sign[static_cast<std::size_t>(x)]); };
  // Appends a consonant unit (its codes, e.g. க் ஷ) with the vowel sign cp
  // after it, in visual order; returns false if cp is no vowel sign.
  auto withSign = [&](const std::string& unit, char32_t cp) {
    switch (cp) {
      case 0x0BC6:
        out += sc(Sign::e);
        out += unit;
        return true;
      case 0x0BC7:
        out += sc(Sign::ee);
        out += unit;
        return true;
      case 0x0BC8:
        out += sc(Sign::ai);
        out += unit;
        return true;
      case 0x0BCA:
        out += sc(Sign::e);
        out += unit;
        out += sc(Sign::aa);
        return true;
      case 0x0BCB:
        out += sc(Sign::ee);
        out += unit;
        out += sc(Sign::aa);
        return true;
      case 0x0BCC:
        out += sc(Sign::e);
        out += unit;
        out += sc(Sign::auLength);
        return true;
      case 0x0BBE:
      case 0x0BBF:
      case 0x0BC1:
      case 0x0BC2:
      case 0x0BD7:
        out += unit;
        out += static_cast<char>(t.sign[static_cast<std::size_t>(signOf(cp))]);
        return true;
      default:
        return false;
    }
  };
  for (std::size_t k = 0; k < cps.size();) {
    const char32_t cp = cps[k];
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      ++k;
      continue;
    }
    if (inBlock(cp) && t.consonantOfCp[cp - 0x0B80] != 0) {
      const std::size_t c = t.consonantOfCp[cp - 0x0B80] - 1U;
      const char32_t next = cpAt(k + 1);
      if (next == kVirama) {
        // க்ஷ with a vowel sign after it: the prefix signs stand before the
        // whole conjunct.
        if (c == cKa && cpAt(k + 2) == kConsonantCp[cSsa]) {
          std::string unit{static_cast<char>(t.pulli[cKa]), static_cast<char>(t.consonant[cSsa])};
          const char32_t sign = cpAt(k + 3);
          if (sign == kSignII) {
            out += static_cast<char>(t.pulli[cKa]);
            out += static_cast<char>(t.withIi[cSsa]);
            k += 4;
            continue;
          }
          if (withSign(unit, sign)) {
            k += 4;
            continue;
          }
        }
        out += static_cast<char>(t.pulli[c]);
        k += 2;
        continue;
      }
      if (next == kSignII) {
        out += static_cast<char>(t.withIi[c]);
        k += 2;
        continue;
      }
      if (withSign(std::string(1, static_cast<char>(t.consonant[c])), next)) {
        k += 2;
        continue;
      }
      out += static_cast<char>(t.consonant[c]);
      ++k;
      continue;
    }
    if (cp == kDottedCircle && (cpAt(k + 1) == kSignII || cpAt(k + 1) == kVirama)) {
      out += sc(cpAt(k + 1) == kSignII ? Sign::iiAlone : Sign::pulliAlone);
      k += 2;
      continue;
    }
    if (inBlock(cp)) {
      if (withSign(std::string(), cp)) {
        ++k;
        continue;
      }
      if (t.codeOfCp[cp - 0x0B80] != 0) {
        out += static_cast<char>(t.codeOfCp[cp - 0x0B80]);
        ++k;
        continue;
      }
    }
    bool done = false;
    for (const FreeChar& f : kFreeChars) {
      if (f.cp == cp) {
        out += static_cast<char>(f.code);
        done = true;
        break;
      }
    }
    if (!done) passThrough(k);
    ++k;
  }
  return out;
}

bool hasCodes(char32_t cp) {
  // The vowel signs o, oo and au have no code of their own: they are written
  // as their two parts.
  if (inBlock(cp)) return tables().codeOfCp[cp - 0x0B80] != 0 || (cp >= 0x0BCA && cp <= 0x0BCC);
  return std::any_of(kFreeChars.begin(), kFreeChars.end(),
                     [cp](const FreeChar& f) { return f.cp == cp; });
}

const char* asciiStandIn(char32_t cp) {
  // Typographic forms of ASCII characters, as word processors and web pages
  // put them into text. The invisible ones read the same as nothing.
  struct StandIn {
    char32_t cp;
    const char* text;
  };
  static constexpr StandIn kStandIns[] = {
      {0x2018, "'"},   {0x2019, "'"},  {0x201A, "'"},  {0x201B, "'"},  {0x2032, "'"},
      {0x2035, "'"},   {0x02BC, "'"},  {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""},
      {0x201F, "\""},  {0x2033, "\""}, {0x2036, "\""}, {0x2010, "-"},  {0x2011, "-"},
      {0x2012, "-"},   {0x2013, "-"},  {0x2014, "-"},  {0x2015, "-"},  {0x2212, "-"},
      {0x2026, "..."}, {0x00A0, " "},  {0x2000, " "},  {0x2001, " "},  {0x2002, " "},
      {0x2003, " "},   {0x2004, " "},  {0x2005, " "},  {0x2006, " "},  {0x2007, " "},
      {0x2008, " "},   {0x2009, " "},  {0x200A, " "},  {0x202F, " "},  {0x205F, " "},
      {0x3000, " "},   {0x200B, ""},   {0x200C, ""},   {0x200D, ""},   {0x2060, ""},
      {0xFEFF, ""},    {0x00AD, ""},   {0xFB01, "fi"}, {0xFB02, "fl"},
  };
  for (const StandIn& s : kStandIns) {
    if (s.cp == cp) return s.text;
  }
  return nullptr;
}

std::string glyphName(std::uint8_t code) {
  const Glyph g = glyphOf(code);
  switch (g.kind) {
    case K::vowel:
      return std::string("LETTER ") + kVowelName[g.index];
    case K::aytham:
      return "SIGN VISARGA (aytham)";
    case K::consonant:
      return std::string("LETTER ") + kConsonantName[g.index];
    case K::pulli:
      return std::string("LETTER ") + kConsonantName[g.index] + " WITH VIRAMA (pulli)";
    case K::withIi:
      return std::string("LETTER ") + kConsonantName[g.index] + " WITH VOWEL SIGN II";
    case K::sign:
      return kSignName[g.index];
    case K::digit:
      return kDigitName[g.index];
    case K::symbol:
      return kSymbolName[g.index];
    case K::none:
      break;
  }
  return "";
}

std::string fontMapText() {
  std::string out =
      "# The Tamil screen font of eluvir: one line per code of the Tamil font code,\n"
      "# code<TAB>code points of its glyph<TAB># name. A run of codes is drawn as\n"
      "# logical-order Unicode one column per code; codes not listed show as the\n"
      "# PC character set.\n";
  for (int code = 128; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    if (!isTamilCode(c)) continue;
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X\t", code);
    out += buf;
    bool first = true;
    for (char32_t cp : glyphCodepoints(glyphOf(c))) {
      std::snprintf(buf, sizeof buf, "%sU+%04X", first ? "" : " ", static_cast<unsigned>(cp));
      out += buf;
      first = false;
    }
    out += "\t# ";
    out += glyphName(c);
    out += '\n';
  }
  return out;
}

std::size_t CodeDecoder::maxUtf8(std::size_t codes) {
  return kMostPerCode * (codes + kMostHeld) + 8;
}

std::size_t CodeDecoder::feedInto(std::string_view codes, char* out) {
  // The few codes held back from the last piece go before this one.
  std::string_view all = codes;
  if (!pending_.empty()) {
    joined_.assign(pending_);
    joined_.append(codes);
    all = joined_;
  }
  const auto* begin = reinterpret_cast<const unsigned char*>(all.data());
  const unsigned char* p = begin;
  const char* o = writeCodes(p, begin + all.size(), false, nfc_, out);
  pending_.assign(reinterpret_cast<const char*>(p),
                  static_cast<std::size_t>(begin + all.size() - p));
  return static_cast<std::size_t>(o - out);
}

std::size_t CodeDecoder::finishInto(char* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(pending_.data());
  const char* o = writeCodes(p, p + pending_.size(), true, nfc_, out);
  pending_.clear();
  return static_cast<std::size_t>(o - out);
}

void CodeDecoder::feed(std::string_view codes, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + maxUtf8(codes.size()));
  out.resize(start + feedInto(codes, out.data() + start));
}

void CodeDecoder::finish(std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + maxUtf8(0));
  out.resize(start + finishInto(out.data() + start));
}

}  // namespace eluvir::tamil
