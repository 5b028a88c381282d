#pragma once
// What the running terminal can do and how cell codes reach it: the terminfo
// strings for the presenter and the console, the character set of the
// locale, and the choice between Tamil runs and Tamil glyphs.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/glyph_map.h"
#include "platform/presenter.h"

namespace eluvir::platform {

/// The terminfo strings the console sends around the presenter's frames.
struct TerminalModes {
  std::string autowrapOff, autowrapOn;  // rmam, smam
  std::string keypadOn, keypadOff;      // smkx, rmkx
  std::string bell;                     // bel
  std::string acsEnable;                // enacs
  std::string acsPairs;                 // acsc: line-drawing character, terminal character
  std::string pasteOn, pasteOff;        // BE, BD: bracketed paste
  std::string pasteStart, pasteEnd;     // PS, PE: the marks around a paste
  bool answersReports = false;          // u7: the terminal answers status reports
};

/// True for the terminal types that speak xterm's private modes (xterm and
/// the emulators that copy it, rxvt, screen and tmux), whatever their
/// terminfo entry lists: they take what it leaves out.
bool xtermLike(std::string_view termName);

/// A terminfo string without its padding ("$<5>"): emulators need no delays
/// and the padding would otherwise reach the screen as text.
std::string stripPadding(std::string_view capability);

/// Whether the terminal set up by setupTerminfo can move the cursor to a
/// cell (terminfo `cup`); the presenter cannot draw without it.
bool canAddressCursor();

/// Reads the terminfo entry of $TERM for standard output (setupterm);
/// false when the database has no such terminal.
[[nodiscard]] bool setupTerminfo();

/// The presenter's strings from terminfo (setupTerminfo must have succeeded).
TerminalCaps capsFromTerminfo();
TerminalModes modesFromTerminfo();

/// Whether the terminfo entry says the terminal takes direct colour (the RGB
/// capability, or tmux's Tc).
bool terminfoDirectColour();

/// The character set the terminal is assumed to use: the locale's (LC_ALL,
/// LC_CTYPE, LANG), read without changing the program's own locale.
struct OutputCharset {
  std::string codeset = "UTF-8";
  bool utf8 = true;
  static OutputCharset fromLocale();
};

/// How Tamil cells are drawn: as one logical-order string per run (for
/// terminals that shape Tamil), glyph by glyph in visual order, or in the
/// screen font: each code as its private-use code point, one cell each, and
/// each syllable as its slices (`font`) or every code as its own glyph
/// (`fontSingles`, for the Linux console, whose font has no slices).
enum class TamilDrawing { runs, glyphs, font, fontSingles };

/// Reads one environment variable (nullopt: not set).
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
EnvLookup processEnvironment();

/// Whether colours go out as direct colour: COLORTERM=truecolor or 24bit
/// (what the terminals that take it set), or `terminfoRgb`.
bool takesDirectColour(const EnvLookup& env, bool terminfoRgb);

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
TamilDrawing chooseTamilDrawing(const EnvLookup& env, const ScreenFontProbes& probes = {});

/// True for terminals that draw a run of Tamil at its natural width, wider
/// than the cells it takes by their own count (one per syllable), so that
/// what follows is pushed right: mlterm.
bool drawsRunsWide(const EnvLookup& env);

/// True when ELUVIR_TAMIL is unset or one of the values it may have.
bool validTamilDrawing(const EnvLookup& env);

/// Columns glibc gives a UTF-8 string (its wcswidth in a UTF-8 locale); -1
/// when it holds a character glibc does not know.
int displayWidth(std::string_view utf8);

/// How each code goes to this terminal. In a UTF-8 locale: its glyph (a
/// zero-width glyph on a blank of its own); otherwise the glyph in the
/// locale's character set, a frame piece from the line-drawing set `acsPairs`
/// (terminfo acsc), or a plain ASCII stand-in, so nothing is ever sent that
/// the terminal would misread.
GlyphTable buildGlyphTable(const GlyphMap& map, const OutputCharset& charset,
                           std::string_view acsPairs, TamilDrawing tamil);

}  // namespace eluvir::platform
