#pragma once
// The keys the keyboard-driven fuzz targets press: the PC scan keys the
// editor and the screens give a meaning, and text as an input method sends
// it.

#include <cstdint>

#include "terminal/keys.h"

namespace eluvir::fuzz {

inline constexpr std::uint8_t kScanKeys[] = {
    terminal::scan::kF1,       terminal::scan::kF2,        terminal::scan::kF3,
    terminal::scan::kShiftF3,  terminal::scan::kF4,        terminal::scan::kF5,
    terminal::scan::kF6,       terminal::scan::kF7,        terminal::scan::kF8,
    terminal::scan::kF9,       terminal::scan::kF10,       terminal::scan::kLeft,
    terminal::scan::kRight,    terminal::scan::kUp,        terminal::scan::kDown,
    terminal::scan::kHome,     terminal::scan::kEnd,       terminal::scan::kPgUp,
    terminal::scan::kPgDn,     terminal::scan::kIns,       terminal::scan::kDel,
    terminal::scan::kCtrlLeft, terminal::scan::kCtrlRight, terminal::scan::kCtrlHome,
    terminal::scan::kCtrlEnd,  terminal::scan::kCtrlPgUp,  terminal::scan::kCtrlPgDn};

/// Tamil letters, a sign typed after its consonant, whole syllables, and
/// characters with no code of their own but one that reads the same.
inline constexpr const char* kTypedTexts[] = {"க", "ெ",  "ா", "கொ", "ழ்", "ீ",
                                              "்",  "ஸ்ரீ", "é", "“",  "—", "₹"};

}  // namespace eluvir::fuzz
