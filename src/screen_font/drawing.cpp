#include "screen_font/drawing.h"

#include <unistd.h>

#include <string>

#include "screen_font/detect.h"

namespace eluvir::screen_font {

bool drawsRunsWide(const os::EnvLookup& env) {
  return env("MLTERM") || env("TERM").value_or("").rfind("mlterm", 0) == 0;
}

bool validTamilDrawing(const os::EnvLookup& env) {
  const auto value = env("ELUVIR_TAMIL");
  return !value || *value == "runs" || *value == "glyphs" || *value == "font";
}

TamilDrawing chooseTamilDrawing(const os::EnvLookup& env, const ScreenFontProbes& probes) {
  const std::string term = env("TERM").value_or("");
  // The Linux console's font holds 512 glyphs at most: room for each code's
  // own glyph, none for the slices of syllables.
  const bool linuxConsole = term.rfind("linux", 0) == 0;
  const TamilDrawing font = linuxConsole ? TamilDrawing::fontSingles : TamilDrawing::font;
  if (auto forced = env("ELUVIR_TAMIL")) {
    if (*forced == "runs") return TamilDrawing::runs;
    if (*forced == "glyphs") return TamilDrawing::glyphs;
    if (*forced == "font") return font;
  }
  if (linuxConsole) return probes.consoleHasFont() ? font : TamilDrawing::glyphs;
  // Over ssh the fonts found here are not the ones the far terminal draws
  // with; a terminal without a display to draw on (a serial line, a
  // container's) has none of them either.
  const bool remote = env("SSH_CONNECTION") || env("SSH_CLIENT") || env("SSH_TTY");
  const bool graphical = env("DISPLAY") || env("WAYLAND_DISPLAY");
  const bool mlterm = env("MLTERM") || term.rfind("mlterm", 0) == 0;
  const bool xterm = env("XTERM_VERSION").has_value() && term.rfind("foot", 0) != 0;
  // mlterm and xterm draw a private-use character only from a font they were
  // told of (mlterm's aafont, xterm's own font); with the font installed but
  // not given to them they would show boxes.
  if (graphical && !remote && probes.fontInstalled() && (!mlterm || probes.mltermTakesFont()) &&
      (!xterm || probes.xtermTakesFont())) {
    return font;
  }
  const std::string program = env("TERM_PROGRAM").value_or("");
  // foot names itself in TERM, which only the terminal that runs us sets:
  // it comes before the variables a terminal inherits from the one it was
  // started in. foot shows Tamil better from logical-order runs than glyph
  // by glyph.
  if (term.rfind("foot", 0) == 0) return TamilDrawing::runs;
  // xterm sets XTERM_VERSION and does not shape: it is asked before the
  // other variables, since a terminal started from inside another keeps the
  // other's variables.
  if (env("XTERM_VERSION")) return TamilDrawing::glyphs;
  // VTE (GNOME Terminal, xfce4-terminal, lxterminal) draws every cell on its
  // own: sent in logical order, a prefix vowel sign would stand after its
  // consonant and read as part of the next letter, so it gets the glyphs in
  // the order the eye reads them.
  if (env("VTE_VERSION")) return TamilDrawing::glyphs;
  // Terminals that shape a run of logical-order Tamil. Inside tmux or screen
  // these variables are inherited from the terminal the multiplexer was
  // started in, so they also tell what finally draws the text.
  if (env("KONSOLE_VERSION") || env("KITTY_WINDOW_ID") || mlterm || term == "xterm-kitty" ||
      program == "WezTerm" || program == "iTerm.app") {
    return TamilDrawing::runs;
  }
  const bool multiplexer = env("TMUX") || env("STY") || program == "tmux" ||
                           term.rfind("tmux", 0) == 0 || term.rfind("screen", 0) == 0;
  return multiplexer ? TamilDrawing::runs : TamilDrawing::glyphs;
}

ScreenFontProbes systemScreenFontProbes() {
  ScreenFontProbes probes;
  probes.consoleHasFont = [] {
    const auto mapped = consoleUnicodeMap(STDOUT_FILENO);
    return mapped && unimapHasScreenFont(*mapped);
  };
  probes.fontInstalled = screenFontInstalled;
  probes.mltermTakesFont = mltermTakesScreenFont;
  probes.xtermTakesFont = xtermTakesScreenFont;
  return probes;
}

}  // namespace eluvir::screen_font
