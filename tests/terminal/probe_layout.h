#pragma once
// Where the terminal probe draws what, shared by the probe and its tests.

#include <cstdint>
#include <string>
#include <string_view>

#include "tamil/font.h"

namespace eluvir::terminal_test::probe {

inline constexpr std::string_view kTitle = "ELUVIR terminal probe";
inline constexpr std::uint8_t kTitleAttr = 0x1f;  // bright white on blue
inline constexpr std::uint8_t kFrameAttr = 0x7c;  // light red on light grey
// Sixteen cells 'A'..'P', foreground i on background 7 - i % 8.
inline constexpr int kColourRow = 3, kColourCol = 2;
inline constexpr std::uint8_t colourAttr(int i) {
  return static_cast<std::uint8_t>(i | ((7 - i % 8) << 4));
}
inline constexpr int kBlinkRow = 4, kBlinkCol = 2;
inline constexpr std::uint8_t kBlinkAttr = 0x8e;  // blinking yellow on black
inline constexpr int kUnderlineCol = 10;          // 'U' in blue on black, on kBlinkRow
inline constexpr std::uint8_t kUnderlineAttr = 0x01;
inline constexpr int kTamilRow = 6, kTamilCol = 2;
inline constexpr std::uint8_t kTamilAttr = 0x1b;  // light cyan on blue
inline constexpr int kKeyRow = 12, kEchoRow = 13;

/// Tamil codes in visual order: கெ கி க் கீ தமிழ் and the sign e before ள.
inline std::string tamilRun() {
  using namespace eluvir::tamil;
  return {char(signCode(Sign::e)),  char(consonantCode(cKa)), char(consonantCode(cKa)),
          char(signCode(Sign::i)),  char(pulliCode(cKa)),     char(withIiCode(cKa)),
          char(consonantCode(cTa)), char(consonantCode(cMa)), char(signCode(Sign::i)),
          char(pulliCode(cLlla)),   char(signCode(Sign::e)),  char(consonantCode(cLla))};
}

}  // namespace eluvir::terminal_test::probe
