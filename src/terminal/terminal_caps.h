#pragma once
// What the running terminal can do and how cell codes reach it: the terminfo
// strings for the presenter and the console, the character set of the
// locale, and the choice between Tamil runs and Tamil glyphs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/environment.h"
#include "screen_font/drawing.h"
#include "tamil/glyph_map.h"
#include "terminal/presenter.h"

namespace eluvir::terminal {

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

/// Whether an eight-colour entry's terminal takes the bright foregrounds as
/// colours of their own (SGR 90-97): an xterm-like terminal type whose
/// `setaf` strings for 0..7 are the plain ECMA-48 ones.
bool takesBrightForegrounds(std::string_view termName, const std::vector<std::string>& foregrounds);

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

/// Whether colours go out as direct colour: COLORTERM=truecolor or 24bit
/// (what the terminals that take it set), or `terminfoRgb`.
bool takesDirectColour(const os::EnvLookup& env, bool terminfoRgb);

/// Columns glibc gives a UTF-8 string (its wcswidth in a UTF-8 locale); -1
/// when it holds a character glibc does not know.
int displayWidth(std::string_view utf8);

/// How each code goes to this terminal. In a UTF-8 locale: its glyph (a
/// zero-width glyph on a blank of its own); otherwise the glyph in the
/// locale's character set, a frame piece from the line-drawing set `acsPairs`
/// (terminfo acsc), or a plain ASCII stand-in, so nothing is ever sent that
/// the terminal would misread.
GlyphTable buildGlyphTable(const tamil::GlyphMap& map, const OutputCharset& charset,
                           std::string_view acsPairs, screen_font::TamilDrawing tamil);

}  // namespace eluvir::terminal
