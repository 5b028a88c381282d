/*
 * Checks the screen font choice against made-up environments, so the variables of the terminal
 * running the tests have no effect. Each case wraps a map as the lookup and compares fields of the
 * result.
 */
#include "tamil/screen_font.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace eluvir::tamil {
namespace {

ScreenFont choose(const std::map<std::string, std::string>& vars) {
  // Capturing by reference and handing out c_str() pointers is enough: the map outlives the call,
  // and the returned ScreenFont keeps no pointer.
  return chooseScreenFont([&vars](const char* name) -> const char* {
    const auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  });
}

TEST(ScreenFontTest, DrawingFollowsTheTerminal) {
  using D = TamilDrawing;
  struct Case {
    std::map<std::string, std::string> env;
    D drawing;
  };
  const Case cases[] = {
      {{}, D::glyphs},
      {{{"TERM", "xterm-256color"}, {"XTERM_VERSION", "XTerm(379)"}}, D::glyphs},
      {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "7006"}}, D::runs},
      {{{"TERM", "xterm-256color"}, {"KONSOLE_VERSION", "230401"}}, D::runs},
      {{{"TERM", "xterm-kitty"}}, D::runs},
      {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "WezTerm"}}, D::runs},
      {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "iTerm.app"}}, D::runs},
      {{{"TERM", "screen"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, D::glyphs},
      // An xterm started from a VTE window keeps VTE_VERSION; xterm's own wins.
      {{{"VTE_VERSION", "7006"}, {"XTERM_VERSION", "XTerm(379)"}}, D::glyphs},
      {{{"VTE_VERSION", "7006"}, {"ELUVIR_TAMIL", "glyphs"}}, D::glyphs},
      {{{"XTERM_VERSION", "XTerm(379)"}, {"ELUVIR_TAMIL", "runs"}}, D::runs},
      {{{"VTE_VERSION", "7006"}, {"ELUVIR_TAMIL", "nonsense"}}, D::runs},
  };
  for (const Case& c : cases) {
    const ScreenFont font = choose(c.env);
    EXPECT_TRUE(font.tamil);
    // The message shows the value of the first variable by name, so {TERM, VTE_VERSION} prints
    // "xterm-256color"; an empty map has no first element to read.
    EXPECT_EQ(font.drawing, c.drawing) << (c.env.empty() ? "(empty)" : c.env.begin()->second);
  }
}

TEST(ScreenFontTest, Cp437TurnsTheTamilFontOff) {
  EXPECT_FALSE(choose({{"ELUVIR_FONT", "cp437"}}).tamil);
  // "tamil" is no keyword: any value but "cp437" leaves the default, on.
  EXPECT_TRUE(choose({{"ELUVIR_FONT", "tamil"}}).tamil);
}

}  // namespace
}  // namespace eluvir::tamil
