#pragma once
// PC key codes as the DOS keyboard gives them: a key with a character code is
// that byte; a key without one (cursor, function and Alt keys) is byte 0
// followed by its scan code.

#include <cstdint>
#include <string>
#include <variant>

namespace eluvir::terminal {

/// One key press in PC form: `ch` is the character code, or 0 with `scan` set.
struct Key {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  constexpr bool extended() const { return ch == 0; }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

constexpr Key charKey(std::uint8_t ch) {
  return Key{ch, 0};
}
constexpr Key scanKey(std::uint8_t scan) {
  return Key{0, scan};
}

/// Text that arrives whole rather than key by key: characters beyond ASCII as
/// the keyboard or an input method sends them, or everything of a paste. It
/// stays Unicode (UTF-8) until the display layer turns it into codes, since
/// a Tamil sign typed after its consonant changes that syllable's codes.
struct Text {
  std::string utf8;
  bool pasted = false;
  friend bool operator==(const Text&, const Text&) = default;
};

/// What the keyboard delivers: a key, or text.
using Input = std::variant<Key, Text>;

/// Control bytes the program gives a meaning.
namespace ctl {
inline constexpr std::uint8_t kCtrlA = 1, kCtrlB = 2, kCtrlC = 3, kCtrlD = 4, kCtrlE = 5,
                              kCtrlF = 6, kCtrlG = 7, kBackspace = 8, kTab = 9, kCtrlJ = 10,
                              kCtrlK = 11, kCtrlL = 12, kEnter = 13, kCtrlN = 14, kCtrlO = 15,
                              kCtrlP = 16, kCtrlQ = 17, kCtrlR = 18, kCtrlS = 19, kCtrlT = 20,
                              kCtrlU = 21, kCtrlV = 22, kCtrlW = 23, kCtrlX = 24, kCtrlY = 25,
                              kCtrlZ = 26, kEsc = 27, kCtrlBackslash = 28, kCtrlBackspace = 127;
}

/// PC scan codes of the keys without a character code.
namespace scan {
inline constexpr std::uint8_t kShiftTab = 15;
// Alt with letters.
inline constexpr std::uint8_t kAltQ = 16, kAltW = 17, kAltE = 18, kAltR = 19, kAltT = 20,
                              kAltY = 21, kAltU = 22, kAltI = 23, kAltO = 24, kAltP = 25,
                              kAltA = 30, kAltS = 31, kAltD = 32, kAltF = 33, kAltG = 34,
                              kAltH = 35, kAltJ = 36, kAltK = 37, kAltL = 38, kAltZ = 44,
                              kAltX = 45, kAltC = 46, kAltV = 47, kAltB = 48, kAltN = 49,
                              kAltM = 50;
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66,
                              kF9 = 67, kF10 = 68;
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                              kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
inline constexpr std::uint8_t kShiftF1 = 84;  // Shift-F1..F10 are 84..93
inline constexpr std::uint8_t kShiftF3 = 86, kShiftF10 = 93;
inline constexpr std::uint8_t kCtrlF1 = 94;  // Ctrl-F1..F10 are 94..103
inline constexpr std::uint8_t kCtrlF10 = 103;
inline constexpr std::uint8_t kAltF1 = 104;  // Alt-F1..F10 are 104..113
inline constexpr std::uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPgDn = 118,
                              kCtrlHome = 119, kCtrlPgUp = 132;
inline constexpr std::uint8_t kAlt1 = 120;  // Alt-1..Alt-9, Alt-0 are 120..129
inline constexpr std::uint8_t kF11 = 133, kF12 = 134;
inline constexpr std::uint8_t kCtrlUp = 141, kCtrlDown = 145, kCtrlIns = 146, kCtrlDel = 147;
inline constexpr std::uint8_t kShiftF11 = 135, kShiftF12 = 136;
}  // namespace scan

}  // namespace eluvir::terminal
