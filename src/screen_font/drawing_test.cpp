/*
 * Checks how the Tamil drawing is chosen, how a terminal is named for a kept choice, and how
 * choices survive in a file, with made-up environments and probe answers in place of the machine's
 * own. A table of cases runs chooseTamilDrawing through one parameterised test. Plain tests then
 * cover forced values, the functions that look for the screen font in terminal options and
 * resources, the terminal kinds, and the choices file. The choices file test writes under the test
 * temp directory, and its steps build on one another, so their order matters.
 */
#include "screen_font/drawing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "screen_font/detect.h"
#include "tamil/glyph_plan.h"

namespace eluvir::screen_font {
namespace {

// One row of the table: an environment, the answers the probes give, and the drawing that must
// come out. Rows are filled by position, so a field added anywhere but at the end shifts the
// values of the rows that spell out the later ones.
struct DrawingCase {
  const char* name;
  // A variable missing from the map counts as unset, which chooseTamilDrawing tells apart from its
  // value: for variables such as XTERM_VERSION it asks only whether they are set.
  std::map<std::string, std::string> env;
  TamilDrawing expected;
  bool consoleHasFont = false;  // what the screen font probes find
  bool fontInstalled = false;
  bool mltermTakesFont = false;
  bool xtermTakesFont = false;
  bool rxvtTakesFont = false;
  std::optional<TamilDrawing> chosen = std::nullopt;  // kept by --setup-drawing
};

// The plain tests below use the same suite name without clashing: TEST builds on ::testing::Test,
// and the parameterised ones are registered under the prefix Cases/.
class TamilDrawingChoice : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(TamilDrawingChoice, FollowsWhatTheTerminalIs) {
  const auto& env = GetParam().env;
  // Holds the map by reference, which is enough here because the parameter outlives the test body.
  const os::EnvLookup lookup = [&env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  // All six probes are replaced, so neither the fonts installed on the test machine nor a choice
  // its user has kept can change a result.
  ScreenFontProbes probes;
  probes.consoleHasFont = [&] { return GetParam().consoleHasFont; };
  probes.fontInstalled = [&] { return GetParam().fontInstalled; };
  probes.mltermTakesFont = [&] { return GetParam().mltermTakesFont; };
  probes.xtermTakesFont = [&] { return GetParam().xtermTakesFont; };
  probes.rxvtTakesFont = [&] { return GetParam().rxvtTakesFont; };
  probes.chosen = [&] { return GetParam().chosen; };
  EXPECT_EQ(chooseTamilDrawing(lookup, probes), GetParam().expected);
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DrawingCase. It makes a failing case show its name instead of the bytes of the struct.
void PrintTo(const DrawingCase& c, std::ostream* os) {
  *os << c.name;
}

using TD = TamilDrawing;
// After the expected drawing come, in order, the console, installed, mlterm, xterm and rxvt
// answers, then the kept choice: false, true, false, true means installed and given to xterm.
// Several rows pin the order of the checks. FootStartedFromXterm gets runs because foot is tested
// before XTERM_VERSION; TmuxInXterm gets glyphs because XTERM_VERSION is tested before the
// multiplexer; ConsoleWithAnotherFont gets glyphs although a font is installed, since the console
// branch returns first. The last lambda turns the names into test names, so they must be unique
// and hold only letters, digits or underscores.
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
                    true},
        // rxvt-unicode shows boxes for a private-use character of a font it
        // was not given, like xterm.
        DrawingCase{"RxvtWithoutTheFont",
                    {{"TERM", "rxvt-unicode-256color"}, {"DISPLAY", ":0"}},
                    TD::glyphs,
                    false,
                    true},
        DrawingCase{"RxvtGivenTheFont",
                    {{"TERM", "rxvt-unicode-256color"}, {"DISPLAY", ":0"}},
                    TD::font,
                    false,
                    true,
                    false,
                    false,
                    true},
        // The user's own choice for this kind of terminal comes before the
        // automatic one, ELUVIR_TAMIL before both.
        DrawingCase{"ChosenOverAutomatic",
                    {{"TERM", "xterm-256color"}, {"SSH_TTY", "/dev/pts/1"}},
                    TD::font,
                    false,
                    false,
                    false,
                    false,
                    false,
                    TD::font},
        DrawingCase{"ChosenOnTheConsoleIsSingles",
                    {{"TERM", "linux"}},
                    TD::fontSingles,
                    false,
                    false,
                    false,
                    false,
                    false,
                    TD::font},
        DrawingCase{"ForcedOverChosen",
                    {{"TERM", "xterm-256color"}, {"ELUVIR_TAMIL", "runs"}},
                    TD::runs,
                    false,
                    false,
                    false,
                    false,
                    false,
                    TD::font}),
    [](const auto& p) { return std::string(p.param.name); });

// ELUVIR_TAMIL has to be settled before any look at the system, since the probes cost time. The
// two probes set here fail the test when called.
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
    // Each terminal would lead to one of the failing probes if the forced value did not return
    // first: linux to the console probe, xterm to fontInstalled.
    for (const char* term : {"linux", "xterm"}) {
      const os::EnvLookup env = [&](const char* name) -> std::optional<std::string> {
        if (std::string_view(name) == "ELUVIR_TAMIL") return value;
        if (std::string_view(name) == "TERM") return term;
        // Without a display, and with no ssh variable unset by the fallthrough, fontInstalled
        // would be skipped for xterm and its probe could not catch anything.
        if (std::string_view(name) == "DISPLAY") return ":0";
        return std::nullopt;
      };
      (void)chooseTamilDrawing(env, probes);
      EXPECT_TRUE(validTamilDrawing(env)) << value;
    }
  }
  // One letter more than a valid value, so a comparison by prefix would wrongly accept it.
  const os::EnvLookup bad = [](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "ELUVIR_TAMIL") return "fonts";
    return std::nullopt;
  };
  EXPECT_FALSE(validTamilDrawing(bad));
  EXPECT_TRUE(
      validTamilDrawing([](const char*) -> std::optional<std::string> { return std::nullopt; }));
}

// The configuration is passed in as text, so no mlterm setup is needed. The accepted texts have
// the family as the value of an entry, on a later line or on a last line without a newline; both
// font families count.
TEST(TamilDrawingChoice, AnAafontNamesTheFontOnlyInALineThatGivesIt) {
  const std::string mono = tamil::kMonoFontFamily;
  EXPECT_TRUE(aafontNamesScreenFont("DEFAULT=DejaVu Sans Mono\nISO10646_UCS4_1=" + mono + "\n"));
  EXPECT_TRUE(aafontNamesScreenFont(std::string("U+EC00-ECFF=") + tamil::kTamilFontFamily));
  // A commented-out entry must not count, even though the family name stands in the text.
  EXPECT_FALSE(aafontNamesScreenFont("# ISO10646_UCS4_1=" + mono + "\nDEFAULT=Monospace\n"));
  // An entry for the Tamil block is not enough when it names another font.
  EXPECT_FALSE(aafontNamesScreenFont("DEFAULT=DejaVu Sans Mono\nU+0B80-0BFF=Noto Sans Tamil\n"));
  EXPECT_FALSE(aafontNamesScreenFont(""));
}

// The argument lists start with the program's own name, as a process sees them. The font counts as
// the value of -fa or -faceName, also with a size after it, or inside a resource given by -xrm.
TEST(TamilDrawingChoice, XtermIsGivenTheFontByItsOptionsOrResources) {
  const std::string mono = tamil::kMonoFontFamily;
  using Args = std::vector<std::string>;
  EXPECT_TRUE(xtermArgsNameScreenFont(Args{"xterm", "-fa", mono, "-fs", "12"}));
  EXPECT_TRUE(xtermArgsNameScreenFont(Args{"/usr/bin/xterm", "-faceName", mono + ":size=15"}));
  EXPECT_TRUE(xtermArgsNameScreenFont(Args{"uxterm", "-xrm", "XTerm*faceName: " + mono}));
  EXPECT_FALSE(xtermArgsNameScreenFont(Args{"xterm", "-fa", "DejaVu Sans Mono"}));
  // What follows -e is the command xterm runs, so a -fa there belongs to that command and says
  // nothing of xterm's font.
  EXPECT_FALSE(xtermArgsNameScreenFont(Args{"xterm", "-e", "eluvir", "-fa", mono}));
  EXPECT_FALSE(xtermArgsNameScreenFont(Args{"xterm"}));
  EXPECT_TRUE(xresourcesNameScreenFont("XTerm*background: black\nXTerm*faceName: " + mono + "\n"));
  // Covers a resource name in lower case with a longer path, a tab before the value and no newline
  // at the end.
  EXPECT_TRUE(xresourcesNameScreenFont("xterm.vt100.facename:\t" + mono));
  // In X resources a line starting with an exclamation mark is a comment, so only the Monospace
  // line is in force.
  EXPECT_FALSE(
      xresourcesNameScreenFont("! XTerm*faceName: " + mono + "\nXTerm*faceName: Monospace\n"));
  // The family name alone proves nothing: it has to be the value of the face name resource, not of
  // a title.
  EXPECT_FALSE(xresourcesNameScreenFont("XTerm*title: " + mono));
}

// The map is copied into the returned function. Callers pass temporary maps and keep the lookup
// until the end of the expression or longer, so a reference could dangle.
os::EnvLookup lookupIn(const std::map<std::string, std::string>& env) {
  return [env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

// A choice is kept per kind of terminal: TERM, and the emulator its
// environment names (also from inside a multiplexer).
TEST(TamilDrawingChoice, TheKindOfTerminalANameForItsChoice) {
  // The emulator is joined with a space, or with " in " when TMUX or STY is set. The two rows for
  // screen differ only in STY, which alone makes the choice unsure. The linux row stays sure
  // despite SSH_TTY because drawingUnsure returns for that TERM before it looks at ssh.
  const struct {
    std::map<std::string, std::string> env;
    const char* kind;
    bool unsure;
  } cases[] = {
      {{{"TERM", "xterm-256color"}, {"XTERM_VERSION", "XTerm(379)"}},
       "xterm-256color xterm",
       false},
      {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "7006"}}, "xterm-256color vte", false},
      {{{"TERM", "tmux-256color"}, {"TMUX", "/tmp/t,1,0"}, {"XTERM_VERSION", "XTerm(379)"}},
       "tmux-256color in xterm",
       true},
      {{{"TERM", "screen"}, {"STY", "1.pts"}}, "screen", true},
      {{{"TERM", "screen"}}, "screen", false},
      {{{"TERM", "rxvt-unicode-256color"}}, "rxvt-unicode-256color", true},
      {{{"TERM", "xterm-256color"}, {"SSH_CONNECTION", "a b c d"}}, "xterm-256color", true},
      {{{"TERM", "xterm-256color"}, {"SUDO_USER", "someone"}}, "xterm-256color", true},
      {{{"TERM", "linux"}, {"SSH_TTY", "/dev/pts/1"}}, "linux", false},
      {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "WezTerm"}}, "xterm-256color WezTerm", false},
      {{}, "unknown", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminalKind(lookupIn(c.env)), c.kind);
    EXPECT_EQ(drawingUnsure(lookupIn(c.env)), c.unsure) << c.kind;
  }
}

TEST(TamilDrawingChoice, ChoicesAreKeptPerKindOfTerminal) {
  const std::string dir = ::testing::TempDir() + "eluvir-drawing-test";
  const std::string file = dir + "/eluvir/drawing";
  // An ASSERT that fails returns before the cleanup at the end, so files of an earlier run may
  // remain and would break the first check below.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(drawingChoicesFile(lookupIn({{"XDG_CONFIG_HOME", dir}, {"HOME", "/home/x"}})), file);
  // A relative XDG_CONFIG_HOME is passed over and HOME is used instead.
  EXPECT_EQ(drawingChoicesFile(lookupIn({{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/x"}})),
            "/home/x/.config/eluvir/drawing");
  EXPECT_EQ(drawingChoicesFile(lookupIn({})), "");

  // The file does not exist yet; reading it gives no lines, which counts as no choice kept.
  EXPECT_FALSE(choiceKept(file, "xterm-256color xterm"));
  // This first write also has to create the missing directories. ASSERT is used because the checks
  // that follow depend on the stored lines.
  ASSERT_TRUE(keepDrawing(file, "xterm-256color xterm", TamilDrawing::font));
  ASSERT_TRUE(keepDrawing(file, "tmux-256color in xterm", TamilDrawing::glyphs));
  ASSERT_TRUE(keepDrawing(file, "screen", std::nullopt));
  EXPECT_EQ(keptDrawing(file, "xterm-256color xterm"), TamilDrawing::font);
  EXPECT_EQ(keptDrawing(file, "tmux-256color in xterm"), TamilDrawing::glyphs);
  // Leaving it to ELUVIR is a choice too: asked once, not at every run.
  EXPECT_TRUE(choiceKept(file, "screen"));
  // The word auto names no drawing, so keptDrawing gives the same nullopt as for an unknown kind;
  // only choiceKept tells the two apart.
  EXPECT_EQ(keptDrawing(file, "screen"), std::nullopt);
  // This kind is the start of a stored one. The tab in that line is at position 20 while the kind
  // has 14 characters, so the line does not match.
  EXPECT_FALSE(choiceKept(file, "xterm-256color"));
  // A new choice for a kind takes the place of the old one.
  ASSERT_TRUE(keepDrawing(file, "xterm-256color xterm", TamilDrawing::runs));
  EXPECT_EQ(keptDrawing(file, "xterm-256color xterm"), TamilDrawing::runs);
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Compares the whole file to show that the old line is gone and not just hidden by a newer one.
  // Replacing drops the old line and appends the new one, so the xterm entry moves from first to
  // last while the others keep their order.
  EXPECT_EQ(text, "tmux-256color in xterm\tglyphs\nscreen\tauto\nxterm-256color xterm\truns\n");
  std::filesystem::remove_all(dir);
}

// The rxvt counterpart of the xterm test: the family is found inside an xft font name, in an
// option, an -xrm resource or resource text.
TEST(TamilDrawingChoice, RxvtIsGivenTheFontByItsOptionsOrResources) {
  const std::string mono = tamil::kMonoFontFamily;
  using Args = std::vector<std::string>;
  EXPECT_TRUE(rxvtArgsNameScreenFont(Args{"urxvt", "-fn", "xft:" + mono + ":size=12"}));
  EXPECT_TRUE(rxvtArgsNameScreenFont(Args{"urxvt", "-xrm", "URxvt.font: xft:" + mono}));
  EXPECT_FALSE(rxvtArgsNameScreenFont(Args{"urxvt", "-fn", "xft:DejaVu Sans Mono"}));
  // As with xterm, options after -e belong to the command being run.
  EXPECT_FALSE(rxvtArgsNameScreenFont(Args{"urxvt", "-e", "eluvir", "-fn", mono}));
  EXPECT_TRUE(rxvtResourcesNameScreenFont("URxvt*font: xft:" + mono + ":size=12\n"));
  EXPECT_FALSE(rxvtResourcesNameScreenFont("! URxvt.font: xft:" + mono + "\n"));
  // A font given to xterm by its resources must not be taken as given to rxvt.
  EXPECT_FALSE(rxvtResourcesNameScreenFont("XTerm*faceName: " + mono + "\n"));
}

// Either sign is enough: the MLTERM variable whatever TERM says, or a TERM that starts with
// mlterm, such as mlterm-256color. Terminals that shape Tamil but are not mlterm, like kitty and
// Konsole, must give false.
TEST(TamilDrawingChoice, OnlyMltermDrawsRunsWide) {
  const std::map<std::string, std::string> cases[] = {{{"MLTERM", "3.9.0"}, {"TERM", "xterm"}},
                                                      {{"TERM", "mlterm-256color"}},
                                                      {{"TERM", "xterm-kitty"}},
                                                      {{"KONSOLE_VERSION", "1"}},
                                                      {{"TERM", "xterm-256color"}}};
  // Matched to the environments above by index. The loop runs over the length of cases, so a new
  // case needs its value here too.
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
