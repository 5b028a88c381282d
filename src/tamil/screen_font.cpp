// The choice of the screen font from what the terminal says about itself.

#include "tamil/screen_font.h"

#include <string>

namespace eluvir::tamil {
namespace {

bool set(const EnvLookup& env, const char* name) {
  const char* v = env(name);
  return v != nullptr && *v != '\0';
}

std::string value(const EnvLookup& env, const char* name) {
  const char* v = env(name);
  return v == nullptr ? std::string() : std::string(v);
}

// Terminals that shape Tamil draw a logical-order run as proper letters.
bool shapesTamil(const EnvLookup& env) {
  // xterm sets XTERM_VERSION; it is checked first because terminals started
  // from inside another keep their parent's variables.
  if (set(env, "XTERM_VERSION")) return false;
  if (set(env, "VTE_VERSION") || set(env, "KONSOLE_VERSION") || set(env, "KITTY_WINDOW_ID") ||
      set(env, "WEZTERM_EXECUTABLE") || set(env, "WEZTERM_PANE") || set(env, "ITERM_SESSION_ID")) {
    return true;
  }
  const std::string program = value(env, "TERM_PROGRAM");
  if (program == "iTerm.app" || program == "WezTerm") return true;
  const std::string term = value(env, "TERM");
  return term == "xterm-kitty" || term == "wezterm" || term.rfind("konsole", 0) == 0 ||
         term.rfind("vte", 0) == 0 || term == "gnome" || term.rfind("gnome-", 0) == 0;
}

}  // namespace

ScreenFont chooseScreenFont(const EnvLookup& env) {
  ScreenFont font;
  if (value(env, "ELUVIR_FONT") == "cp437") font.tamil = false;
  const std::string forced = value(env, "ELUVIR_TAMIL");
  if (forced == "runs") {
    font.drawing = TamilDrawing::runs;
  } else if (forced == "glyphs") {
    font.drawing = TamilDrawing::glyphs;
  } else {
    font.drawing = shapesTamil(env) ? TamilDrawing::runs : TamilDrawing::glyphs;
  }
  return font;
}

}  // namespace eluvir::tamil
