// The Tamil font code and Unicode, both ways.
//
// Any run of codes: the streaming decoder fed it in pieces gives exactly the
// whole conversion (strict NFC for files, the screen form for the
// terminal), never more than maxUtf8() a piece; and the screen form of
// printable codes takes as many columns under glibc's wcwidth as there are
// codes, which is what keeps the frames in their columns.
//
// Tamil text made of whole letters and syllables (with digits, signs, ASCII
// and line ends between them): its codes convert back to the same text, and
// the screen form of those codes converts back to the same codes.
//
// Input: a choice byte (codes or a text of letters), the seed of the split
// points, then the codes, or one byte per letter of the text.

#include <clocale>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "fuzz.h"
#include "tamil/font.h"

namespace {

using eluvir::fuzz::Input;
using eluvir::fuzz::Rng;
using eluvir::fuzz::shown;
using namespace eluvir::tamil;

// The vowel signs in NFC, "" for the inherent a, and the pulli last.
constexpr const char* kSigns[] = {"", "ா", "ி", "ீ", "ு", "ூ", "ெ", "ே", "ை", "ொ", "ோ", "ௌ", "்"};

int columns(const std::string& utf8) {
  std::vector<wchar_t> wide(utf8.size() + 1);
  const std::size_t n = std::mbstowcs(wide.data(), utf8.c_str(), wide.size());
  if (n == static_cast<std::size_t>(-1)) return -2;
  return ::wcswidth(wide.data(), n);
}

const std::vector<std::string>& symbols() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    for (int c = 128; c < 256; ++c) {
      if (glyphOf(static_cast<std::uint8_t>(c)).kind == GlyphKind::symbol) {
        out.emplace_back(glyphUtf8(static_cast<std::uint8_t>(c)));
      }
    }
    return out;
  }();
  return all;
}

// A text of whole units, one per input byte (and a second byte for some).
std::string letters(Input& in) {
  std::string text;
  while (!in.empty()) {
    const std::uint8_t b = in.byte();
    const std::uint8_t arg = in.byte();
    const std::string sign = kSigns[arg % std::size(kSigns)];
    switch (b % 9) {
      case 0:
        text += static_cast<char>(0x20 + arg % 0x5f);
        break;
      case 1:
        text += glyphUtf8(vowelCode(static_cast<Vowel>(arg % kVowelCount)));
        break;
      case 2:
        text += glyphUtf8(aythamCode());
        break;
      case 3:
      case 4:
        text += glyphUtf8(consonantCode(static_cast<Consonant>(arg % kConsonantCount)));
        text += kSigns[(arg / kConsonantCount) % std::size(kSigns)];
        break;
      case 5:
        text += "க்ஷ" + sign;
        break;
      case 6:
        text += glyphUtf8(digitCode(arg % 13));
        break;
      case 7:
        text += arg % 3 == 0 ? "ஸ்ரீ" : arg % 3 == 1 ? "\r\n" : "\n";
        break;
      case 8:
        text += symbols()[arg % symbols().size()];
        break;
    }
  }
  return text;
}

void checkDecoder(std::string_view codes, bool nfc, Rng& rng) {
  const std::string whole = nfc ? codesToNfc(codes) : codesToUnicode(codes);
  CodeDecoder decoder(nfc);
  std::string out;
  const std::vector<std::size_t> at = eluvir::fuzz::cutPoints(rng, codes.size(), codes.size());
  for (std::size_t i = 0; i + 1 < at.size(); ++i) {
    const std::string_view piece = codes.substr(at[i], at[i + 1] - at[i]);
    // Exactly the room asked for, so that writing past it is caught.
    const std::size_t room = CodeDecoder::maxUtf8(piece.size());
    const auto buffer = std::make_unique<char[]>(room);
    const std::size_t n = decoder.feedInto(piece, buffer.get());
    FUZZ_CHECK(n <= room, "feedInto wrote past its room");
    out.append(buffer.get(), n);
  }
  const std::size_t room = CodeDecoder::maxUtf8(0);
  const auto buffer = std::make_unique<char[]>(room);
  out.append(buffer.get(), decoder.finishInto(buffer.get()));
  FUZZ_CHECK(out == whole, std::string(nfc ? "NFC" : "screen") + " pieces gave " + shown(out) +
                               " where the whole gave " + shown(whole) + " for " + shown(codes));
}

void checkColumns(std::string_view codes) {
  for (unsigned char c : codes) {
    if (c < 0x20 || c == 0x7f) return;  // control codes have no columns
  }
  const std::string screen = codesToUnicode(codes);
  FUZZ_CHECK(columns(screen) == static_cast<int>(codes.size()),
             std::to_string(codes.size()) + " codes take " + std::to_string(columns(screen)) +
                 " columns: " + shown(codes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool locale = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
  FUZZ_CHECK(locale, "no C.UTF-8 locale");
  Input in(data, size);
  const std::uint8_t choice = in.byte();
  Rng rng(in.u32());
  std::string codes;
  if ((choice & 1) == 0) {
    codes = std::string(in.rest());
  } else {
    const std::string text = letters(in);
    codes = unicodeToCodes(text);
    for (unsigned char c : codes) {
      FUZZ_CHECK(c < 0x80 || isTamilCode(c), "a code the font does not have from " + shown(text));
    }
    FUZZ_CHECK(codesToNfc(codes) == text,
               shown(text) + " came back as " + shown(codesToNfc(codes)) + " from " + shown(codes));
    const std::string screen = codesToUnicode(codes);
    FUZZ_CHECK(composeTamil(screen) == text, "the screen form composed is not " + shown(text));
    FUZZ_CHECK(unicodeToCodes(screen) == codes,
               "the screen form of " + shown(codes) + " gave " + shown(unicodeToCodes(screen)));
  }
  checkDecoder(codes, (choice & 2) == 0, rng);
  checkColumns(codes);
  return 0;
}
