#pragma once
// How Tamil reaches the screen, and which way is chosen: logical-order runs
// for terminals that shape Tamil, glyphs in visual order, or the ELUVIR
// screen font, each code as its own private-use code point. The font is
// chosen only where it will draw, which is asked of the system through the
// screen font's probes.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
  /// rxvt-unicode was given the screen font as its font.
  std::function<bool()> rxvtTakesFont = [] { return false; };
  /// The drawing the user chose for this kind of terminal with
  /// `eluvir --setup-drawing`, if any.
  std::function<std::optional<TamilDrawing>()> chosen = [] {
    return std::optional<TamilDrawing>();
  };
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
/// (font is singles on the Linux console), and else the user's own choice
/// for this kind of terminal (probes.chosen).
TamilDrawing chooseTamilDrawing(const os::EnvLookup& env, const ScreenFontProbes& probes = {});

/// The probes that look at this system: the console on standard output,
/// fontconfig, mlterm's and xterm's configuration.
ScreenFontProbes systemScreenFontProbes();

/// True for terminals that draw a run of Tamil at its natural width, wider
/// than the cells it takes by their own count (one per syllable), so that
/// what follows is pushed right: mlterm.
bool drawsRunsWide(const os::EnvLookup& env);

/// No terminal can be asked whether it has a glyph: where the automatic
/// choice can only guess, the user settles it once. The kind of terminal a
/// choice is kept for: TERM, with the emulator the environment names
/// ("xterm-256color vte", "tmux-256color in xterm", "rxvt-unicode-256color").
std::string terminalKind(const os::EnvLookup& env);

/// True where the automatic choice is a guess: inside tmux or screen (by
/// their variables TMUX and STY), in
/// rxvt-unicode, over ssh, or as another user (su, sudo), where the fonts
/// this system has say nothing of the terminal's.
bool drawingUnsure(const os::EnvLookup& env);

/// The file that keeps the choices: $XDG_CONFIG_HOME/eluvir/drawing, else
/// ~/.config/eluvir/drawing; empty when neither can be named. One line per
/// kind of terminal: the kind, a tab, runs, glyphs, font or auto.
std::string drawingChoicesFile(const os::EnvLookup& env);

/// The choice kept in `file` for `kind`.
std::optional<TamilDrawing> keptDrawing(const std::string& file, const std::string& kind);

/// True when `file` holds a choice for `kind`, also the choice to leave it
/// to the automatic one.
bool choiceKept(const std::string& file, const std::string& kind);

/// Keeps `drawing` for `kind` in `file` (made with its directory when
/// missing), in place of an earlier choice for that kind; nullopt keeps the
/// choice to leave it to the automatic one ("auto"). False with errno set
/// when it cannot be written.
[[nodiscard]] bool keepDrawing(const std::string& file, const std::string& kind,
                               std::optional<TamilDrawing> drawing);

/// The name of a drawing as ELUVIR_TAMIL and the choices file spell it.
std::string_view drawingName(TamilDrawing drawing);

/// True when ELUVIR_TAMIL is unset or one of the values it may have.
bool validTamilDrawing(const os::EnvLookup& env);

}  // namespace eluvir::screen_font
