#include "screen_font/drawing.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "savefile/savefile.h"

#include "screen_font/detect.h"

namespace eluvir::screen_font {

namespace {

std::optional<TamilDrawing> drawingNamed(std::string_view name) {
  if (name == "runs") return TamilDrawing::runs;
  if (name == "glyphs") return TamilDrawing::glyphs;
  if (name == "font") return TamilDrawing::font;
  return std::nullopt;
}

// The choices file's lines.
std::vector<std::string> linesOf(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::string_view drawingName(TamilDrawing drawing) {
  switch (drawing) {
    case TamilDrawing::runs:
      return "runs";
    case TamilDrawing::glyphs:
      return "glyphs";
    case TamilDrawing::font:
    case TamilDrawing::fontSingles:
      return "font";
  }
  return "glyphs";
}

std::string terminalKind(const os::EnvLookup& env) {
  std::string kind = env("TERM").value_or("unknown");
  // What each emulator sets of its own (a multiplexer inside keeps the
  // variables of the terminal it was started in).
  const std::string program = env("TERM_PROGRAM").value_or("");
  std::string emulator;
  if (env("VTE_VERSION")) {
    emulator = "vte";
  } else if (env("KONSOLE_VERSION")) {
    emulator = "konsole";
  } else if (env("KITTY_WINDOW_ID")) {
    emulator = "kitty";
  } else if (env("MLTERM")) {
    emulator = "mlterm";
  } else if (env("XTERM_VERSION")) {
    emulator = "xterm";
  } else if (!program.empty() && program != "tmux") {
    emulator = program;
  }
  const bool multiplexer = env("TMUX") || env("STY");
  if (!emulator.empty()) kind += (multiplexer ? " in " : " ") + emulator;
  for (char& c : kind) {
    if (c == '\t' || c == '\n') c = ' ';
  }
  return kind;
}

bool drawingUnsure(const os::EnvLookup& env) {
  const std::string term = env("TERM").value_or("");
  if (term.rfind("linux", 0) == 0) return false;
  // A multiplexer by its own variables: a TERM of screen or tmux alone is
  // often a terminal type passed on (over ssh, which counts below).
  const bool multiplexer = env("TMUX") || env("STY");
  const bool remote = env("SSH_CONNECTION") || env("SSH_CLIENT") || env("SSH_TTY");
  const bool otherUser = env("SUDO_USER").has_value();
  return multiplexer || remote || otherUser || term.rfind("rxvt", 0) == 0;
}

std::string drawingChoicesFile(const os::EnvLookup& env) {
  const std::string config = env("XDG_CONFIG_HOME").value_or("");
  // A relative setting counts as none, by the XDG base directory rules.
  if (!config.empty() && config[0] == '/') return config + "/eluvir/drawing";
  const std::string home = env("HOME").value_or("");
  if (!home.empty()) return home + "/.config/eluvir/drawing";
  return {};
}

namespace {

// The value kept for `kind`; nullopt when there is none.
std::optional<std::string> keptValue(const std::string& file, const std::string& kind) {
  if (file.empty()) return std::nullopt;
  for (const std::string& line : linesOf(file)) {
    const std::size_t tab = line.rfind('\t');
    if (tab == kind.size() && line.compare(0, tab, kind) == 0) return line.substr(tab + 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<TamilDrawing> keptDrawing(const std::string& file, const std::string& kind) {
  const std::optional<std::string> value = keptValue(file, kind);
  return value ? drawingNamed(*value) : std::nullopt;
}

bool choiceKept(const std::string& file, const std::string& kind) {
  return keptValue(file, kind).has_value();
}

bool keepDrawing(const std::string& file, const std::string& kind,
                 std::optional<TamilDrawing> drawing) {
  if (file.empty()) {
    errno = ENOENT;
    return false;
  }
  std::string text;
  for (const std::string& line : linesOf(file)) {
    const std::size_t tab = line.rfind('\t');
    if (tab == kind.size() && line.compare(0, tab, kind) == 0) continue;
    text += line + "\n";
  }
  text += kind + "\t" + std::string(drawing ? drawingName(*drawing) : "auto") + "\n";
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  savefile::Writer writer;
  return writer.open(file) && writer.write(text) && writer.commit();
}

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
  if (const std::optional<TamilDrawing> chosen = probes.chosen()) {
    return *chosen == TamilDrawing::font ? font : *chosen;
  }
  if (linuxConsole) return probes.consoleHasFont() ? font : TamilDrawing::glyphs;
  // Over ssh the fonts found here are not the ones the far terminal draws
  // with; a terminal without a display to draw on (a serial line, a
  // container's) has none of them either.
  const bool remote = env("SSH_CONNECTION") || env("SSH_CLIENT") || env("SSH_TTY");
  const bool graphical = env("DISPLAY") || env("WAYLAND_DISPLAY");
  const bool mlterm = env("MLTERM") || term.rfind("mlterm", 0) == 0;
  const bool xterm = env("XTERM_VERSION").has_value() && term.rfind("foot", 0) != 0;
  const bool rxvt = term.rfind("rxvt", 0) == 0;
  // mlterm and xterm draw a private-use character only from a font they were
  // told of (mlterm's aafont, xterm's own font); with the font installed but
  // not given to them they would show boxes.
  if (graphical && !remote && probes.fontInstalled() && (!mlterm || probes.mltermTakesFont()) &&
      (!xterm || probes.xtermTakesFont()) && (!rxvt || probes.rxvtTakesFont())) {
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
  probes.rxvtTakesFont = rxvtTakesScreenFont;
  probes.chosen = [] {
    const os::EnvLookup env = os::processEnvironment();
    return keptDrawing(drawingChoicesFile(env), terminalKind(env));
  };
  return probes;
}

}  // namespace eluvir::screen_font
