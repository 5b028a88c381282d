#include "screen_font/drawing.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "screen_font/detect.h"
#include "tamil/glyph_plan.h"

namespace eluvir::screen_font {
namespace {

struct DrawingCase {
  const char* name;
  std::map<std::string, std::string> env;
  TamilDrawing expected;
  bool consoleHasFont = false;  // what the screen font probes find
  bool fontInstalled = false;
  bool mltermTakesFont = false;
  bool xtermTakesFont = false;
};

class TamilDrawingChoice : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(TamilDrawingChoice, FollowsWhatTheTerminalIs) {
  const auto& env = GetParam().env;
  const os::EnvLookup lookup = [&env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  ScreenFontProbes probes;
  probes.consoleHasFont = [&] { return GetParam().consoleHasFont; };
  probes.fontInstalled = [&] { return GetParam().fontInstalled; };
  probes.mltermTakesFont = [&] { return GetParam().mltermTakesFont; };
  probes.xtermTakesFont = [&] { return GetParam().xtermTakesFont; };
  EXPECT_EQ(chooseTamilDrawing(lookup, probes), GetParam().expected);
}

void PrintTo(const DrawingCase& c, std::ostream* os) {
  *os << c.name;
}

using TD = TamilDrawing;
INSTANTIATE_TEST_SUITE_P(
    Cases, TamilDrawingChoice,
    ::testing::Values(
        DrawingCase{
            "Xterm", {{"TERM", "xterm-256color"}, {"XTERM_VERSION", "XTerm(379)"}}, TD::glyphs},
        DrawingCase{"Unknown", {{"TERM", "xterm-256color"}}, TD::glyphs},
        DrawingCase{"LinuxConsole", {{"TERM", "linux"}}, TD::glyphs},
        DrawingCase{"Vte", {{"TERM", "xterm-256color"}, {"VTE_VERSION", "7006"}}, TD::glyphs},
        DrawingCase{"MlTermByVariable", {{"TERM", "xterm"}, {"MLTERM", "3.9.0"}}, TD::runs},
        DrawingCase{"MlTermByTerm", {{"TERM", "mlterm"}}, TD::runs},
        DrawingCase{"Konsole", {{"KONSOLE_VERSION", "230400"}}, TD::runs},
        DrawingCase{"KittyByWindow", {{"KITTY_WINDOW_ID", "1"}}, TD::runs},
        DrawingCase{"KittyByTerm", {{"TERM", "xterm-kitty"}}, TD::runs},
        DrawingCase{"WezTerm", {{"TERM_PROGRAM", "WezTerm"}}, TD::runs},
        DrawingCase{"Foot", {{"TERM", "foot"}, {"COLORTERM", "truecolor"}}, TD::runs},
        DrawingCase{"FootExtra", {{"TERM", "foot-extra"}}, TD::runs},
        DrawingCase{
            "FootStartedFromXterm", {{"TERM", "foot"}, {"XTERM_VERSION", "XTerm(379)"}}, TD::runs},
        DrawingCase{"ITerm", {{"TERM_PROGRAM", "iTerm.app"}}, TD::runs},
        DrawingCase{"TmuxAlone", {{"TERM", "tmux-256color"}, {"TMUX", "/tmp/t,1,0"}}, TD::runs},
        DrawingCase{"ScreenAlone", {{"TERM", "screen"}, {"STY", "1.pts"}}, TD::runs},
        DrawingCase{"TmuxInXterm",
                    {{"TERM", "tmux-256color"}, {"TMUX", "x"}, {"XTERM_VERSION", "XTerm(379)"}},
                    TD::glyphs},
        DrawingCase{
            "TmuxInVte", {{"TERM", "screen"}, {"TMUX", "x"}, {"VTE_VERSION", "7006"}}, TD::glyphs},
        DrawingCase{"TmuxInKonsole",
                    {{"TERM", "screen"}, {"TMUX", "x"}, {"KONSOLE_VERSION", "1"}},
                    TD::runs},
        DrawingCase{
            "ForcedRunsOnVte", {{"VTE_VERSION", "7006"}, {"ELUVIR_TAMIL", "runs"}}, TD::runs},
        DrawingCase{
            "ForcedGlyphs", {{"KONSOLE_VERSION", "1"}, {"ELUVIR_TAMIL", "glyphs"}}, TD::glyphs},
        DrawingCase{
            "ForcedRuns", {{"XTERM_VERSION", "XTerm(379)"}, {"ELUVIR_TAMIL", "runs"}}, TD::runs},
        DrawingCase{
            "BadForceIgnored", {{"ELUVIR_TAMIL", "fancy"}, {"KONSOLE_VERSION", "1"}}, TD::runs},
        // The screen font: forced, or where the font is found.
        DrawingCase{
            "ForcedFont", {{"ELUVIR_TAMIL", "font"}, {"XTERM_VERSION", "XTerm(379)"}}, TD::font},
        DrawingCase{"ForcedFontOnTheConsole",
                    {{"ELUVIR_TAMIL", "font"}, {"TERM", "linux"}},
                    TD::fontSingles},
        DrawingCase{"ConsoleWithTheFont", {{"TERM", "linux"}}, TD::fontSingles, true},
        DrawingCase{"ConsoleWithAnotherFont",
                    {{"TERM", "linux"}, {"DISPLAY", ":0"}},
                    TD::glyphs,
                    false,
                    true},
        DrawingCase{
            "LocalXtermGivenTheFont",
            {{"TERM", "xterm-256color"}, {"DISPLAY", ":0"}, {"XTERM_VERSION", "XTerm(379)"}},
            TD::font,
            false,
            true,
            false,
            true},
        DrawingCase{
            "LocalXtermWithAnotherFont",
            {{"TERM", "xterm-256color"}, {"DISPLAY", ":0"}, {"XTERM_VERSION", "XTerm(379)"}},
            TD::glyphs,
            false,
            true,
            false,
            false},
        DrawingCase{"LocalWaylandWithTheFont",
                    {{"TERM", "foot"}, {"WAYLAND_DISPLAY", "wayland-0"}},
                    TD::font,
                    false,
                    true},
        DrawingCase{"LocalTmuxWithTheFont",
                    {{"TERM", "tmux-256color"}, {"TMUX", "x"}, {"DISPLAY", ":0"}},
                    TD::font,
                    false,
                    true},
        DrawingCase{"LocalMltermWithTheFontInItsAafont",
                    {{"MLTERM", "3.9.0"}, {"DISPLAY", ":0"}},
                    TD::font,
                    false,
                    true,
                    true},
        DrawingCase{"LocalMltermNotToldOfTheFont",
                    {{"MLTERM", "3.9.0"}, {"DISPLAY", ":0"}},
                    TD::runs,
                    false,
                    true,
                    false},
        DrawingCase{
            "LocalWithoutTheFont", {{"DISPLAY", ":0"}, {"VTE_VERSION", "7006"}}, TD::glyphs},
        DrawingCase{"OverSsh",
                    {{"DISPLAY", "localhost:10.0"},
                     {"SSH_CONNECTION", "10.0.0.2 50000 10.0.0.1 22"},
                     {"KONSOLE_VERSION", "1"}},
                    TD::runs,
                    false,
                    true},
        DrawingCase{"NoDisplay", {{"TERM", "xterm-256color"}}, TD::glyphs, false, true},
        DrawingCase{"ForcedGlyphsWithTheFont",
                    {{"ELUVIR_TAMIL", "glyphs"}, {"DISPLAY", ":0"}},
                    TD::glyphs,
                    false,
                    true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TamilDrawingChoice, ForcedChoicesAskNothingOfTheSystem) {
  ScreenFontProbes probes;
  probes.consoleHasFont = [] {
    ADD_FAILURE() << "console asked";
    return true;
  };
  probes.fontInstalled = [] {
    ADD_FAILURE() << "fontconfig asked";
    return true;
  };
  for (const char* value : {"runs", "glyphs", "font"}) {
    for (const char* term : {"linux", "xterm"}) {
      const os::EnvLookup env = [&](const char* name) -> std::optional<std::string> {
        if (std::string_view(name) == "ELUVIR_TAMIL") return value;
        if (std::string_view(name) == "TERM") return term;
        if (std::string_view(name) == "DISPLAY") return ":0";
        return std::nullopt;
      };
      (void)chooseTamilDrawing(env, probes);
      EXPECT_TRUE(validTamilDrawing(env)) << value;
    }
  }
  const os::EnvLookup bad = [](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "ELUVIR_TAMIL") return "fonts";
    return std::nullopt;
  };
  EXPECT_FALSE(validTamilDrawing(bad));
  EXPECT_TRUE(
      validTamilDrawing([](const char*) -> std::optional<std::string> { return std::nullopt; }));
}

TEST(TamilDrawingChoice, AnAafontNamesTheFontOnlyInALineThatGivesIt) {
  const std::string mono = tamil::kMonoFontFamily;
  EXPECT_TRUE(aafontNamesScreenFont("DEFAULT=DejaVu Sans Mono\nISO10646_UCS4_1=" + mono + "\n"));
  EXPECT_TRUE(aafontNamesScreenFont(std::string("U+EC00-ECFF=") + tamil::kTamilFontFamily));
  EXPECT_FALSE(aafontNamesScreenFont("# ISO10646_UCS4_1=" + mono + "\nDEFAULT=Monospace\n"));
  EXPECT_FALSE(aafontNamesScreenFont("DEFAULT=DejaVu Sans Mono\nU+0B80-0BFF=Noto Sans Tamil\n"));
  EXPECT_FALSE(aafontNamesScreenFont(""));
}

TEST(TamilDrawingChoice, XtermIsGivenTheFontByItsOptionsOrResources) {
  const std::string mono = tamil::kMonoFontFamily;
  using Args = std::vector<std::string>;
  EXPECT_TRUE(xtermArgsNameScreenFont(Args{"xterm", "-fa", mono, "-fs", "12"}));
  EXPECT_TRUE(xtermArgsNameScreenFont(Args{"/usr/bin/xterm", "-faceName", mono + ":size=15"}));
  EXPECT_TRUE(xtermArgsNameScreenFont(Args{"uxterm", "-xrm", "XTerm*faceName: " + mono}));
  EXPECT_FALSE(xtermArgsNameScreenFont(Args{"xterm", "-fa", "DejaVu Sans Mono"}));
  EXPECT_FALSE(xtermArgsNameScreenFont(Args{"xterm", "-e", "eluvir", "-fa", mono}));
  EXPECT_FALSE(xtermArgsNameScreenFont(Args{"xterm"}));
  EXPECT_TRUE(xresourcesNameScreenFont("XTerm*background: black\nXTerm*faceName: " + mono + "\n"));
  EXPECT_TRUE(xresourcesNameScreenFont("xterm.vt100.facename:\t" + mono));
  EXPECT_FALSE(
      xresourcesNameScreenFont("! XTerm*faceName: " + mono + "\nXTerm*faceName: Monospace\n"));
  EXPECT_FALSE(xresourcesNameScreenFont("XTerm*title: " + mono));
}

TEST(TamilDrawingChoice, OnlyMltermDrawsRunsWide) {
  const std::map<std::string, std::string> cases[] = {{{"MLTERM", "3.9.0"}, {"TERM", "xterm"}},
                                                      {{"TERM", "mlterm-256color"}},
                                                      {{"TERM", "xterm-kitty"}},
                                                      {{"KONSOLE_VERSION", "1"}},
                                                      {{"TERM", "xterm-256color"}}};
  const bool expected[] = {true, true, false, false, false};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& env = cases[i];
    const os::EnvLookup lookup = [&env](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(drawsRunsWide(lookup), expected[i]) << i;
  }
}

}  // namespace
}  // namespace eluvir::screen_font
