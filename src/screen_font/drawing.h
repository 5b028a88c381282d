#pragma once
// How Tamil reaches the screen, and which way is chosen: logical-order runs
// for terminals that shape Tamil, glyphs in visual order, or the ELUVIR
// screen font, each code as its own private-use code point. The font is
// chosen only where it will draw, which is asked of the system through the
// screen font's probes.

#include <functional>

#include "os/environment.h"

namespace eluvir::screen_font {

/// How Tamil cells are drawn: as one logical-order string per run (for
/// terminals that shape Tamil), glyph by glyph in visual order, or in the
/// screen font: each code as its private-use code point, one cell each, and
/// each syllable as its slices (`font`) or every code as its own glyph
/// (`fontSingles`, for the Linux console, whose font has no slices).
enum class TamilDrawing { runs, glyphs, font, fontSingles };

/// What the choice of the Tamil drawing asks about the screen font, only
/// when it needs to know (each question costs a look at the system).
struct ScreenFontProbes {
  /// The Linux console's loaded font maps the screen font's code points.
  std::function<bool()> consoleHasFont = [] { return false; };
  /// fontconfig finds an installed family of the screen font.
  std::function<bool()> fontInstalled = [] { return false; };
  /// mlterm's own font configuration names the screen font.
  std::function<bool()> mltermTakesFont = [] { return false; };
  /// xterm was given the screen font as its font.
  std::function<bool()> xtermTakesFont = [] { return false; };
};

/// The screen font where it will work: on the Linux console when its font
/// maps the font's code points (singles), on a local graphical terminal (not
/// over ssh) when fontconfig finds the font (in mlterm only when its aafont
/// names the font too, in xterm only when it was given the font as its own,
/// since neither takes a private-use character from any other font). Elsewhere runs where the
/// terminal shapes Tamil or at least orders it (Konsole, kitty, mlterm,
/// WezTerm, iTerm2, foot, and inside tmux or screen unless the outer terminal
/// is known not to), glyphs elsewhere (xterm, VTE, the Linux console,
/// anything unknown). ELUVIR_TAMIL=runs, =glyphs or =font decides instead
/// (font is singles on the Linux console).
TamilDrawing chooseTamilDrawing(const os::EnvLookup& env, const ScreenFontProbes& probes = {});

/// The probes that look at this system: the console on standard output,
/// fontconfig, mlterm's and xterm's configuration.
ScreenFontProbes systemScreenFontProbes();

/// True for terminals that draw a run of Tamil at its natural width, wider
/// than the cells it takes by their own count (one per syllable), so that
/// what follows is pushed right: mlterm.
bool drawsRunsWide(const os::EnvLookup& env);

/// True when ELUVIR_TAMIL is unset or one of the values it may have.
bool validTamilDrawing(const os::EnvLookup& env);

}  // namespace eluvir::screen_font
