#pragma once
// How the screen shows the Tamil font: whether the font is on at all, and
// whether a run of Tamil codes goes to the terminal as one logical-order
// string (for terminals that shape Tamil) or glyph by glyph in the codes'
// visual order (for terminals that do not). Columns stay exact either way;
// only the look differs.

#include <functional>
#include <string_view>

namespace eluvir::tamil {

/// How a run of Tamil-code cells is sent to the terminal.
enum class TamilDrawing {
  runs,    // codesToUnicode of the whole run, one string
  glyphs,  // glyphUtf8 of each code, cell by cell
};

/// The screen font in force: on or off, and how Tamil runs are drawn.
struct ScreenFont {
  bool tamil = true;
  TamilDrawing drawing = TamilDrawing::glyphs;
  friend bool operator==(const ScreenFont&, const ScreenFont&) = default;
};

/// Looks up an environment variable; nullptr when it is not set.
using EnvLookup = std::function<const char*(const char* name)>;

/// Decides the screen font from the environment: ELUVIR_FONT=cp437 turns the
/// Tamil font off; ELUVIR_TAMIL=runs or =glyphs forces a drawing; otherwise
/// terminals known to shape Tamil (VTE, Konsole, kitty, WezTerm, iTerm2, found
/// by the variables they set about themselves and by TERM) get runs and all
/// others, xterm among them, glyphs.
[[nodiscard]] ScreenFont chooseScreenFont(const EnvLookup& env);

}  // namespace eluvir::tamil
