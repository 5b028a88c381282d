#pragma once
// The keys the keyboard-driven fuzz targets press: the PC scan keys the
// editor and the screens give a meaning, and text as an input method sends
// it.

#include <cstdint>

#include "terminal/keys.h"

namespace eluvir::fuzz {

inline constexpr std::uint8_t kScanKeys[] = {
    platform::scan::kF1,       platform::scan::kF2,        platform::scan::kF3,
    platform::scan::kShiftF3,  platform::scan::kF4,        platform::scan::kF5,
    platform::scan::kF6,       platform::scan::kF7,        platform::scan::kF8,
    platform::scan::kF9,       platform::scan::kF10,       platform::scan::kLeft,
    platform::scan::kRight,    platform::scan::kUp,        platform::scan::kDown,
    platform::scan::kHome,     platform::scan::kEnd,       platform::scan::kPgUp,
    platform::scan::kPgDn,     platform::scan::kIns,       platform::scan::kDel,
    platform::scan::kCtrlLeft, platform::scan::kCtrlRight, platform::scan::kCtrlHome,
    platform::scan::kCtrlEnd,  platform::scan::kCtrlPgUp,  platform::scan::kCtrlPgDn};

/// Tamil letters, a sign typed after its consonant, whole syllables, and
/// characters with no code of their own but one that reads the same.
inline constexpr const char* kTypedTexts[] = {"க", "ெ", "ா", "கொ", "ழ்", "ீ", "்", "ஸ்ரீ", "é", "“", "—", "₹"};

}  // namespace eluvir::fuzz
