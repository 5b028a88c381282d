// Journeys of what surrounds the screens on a terminal: the size asked for
// at the start and the second key of Ctrl-K waited for in view. (The
// shell's prompt on a line of its own after the run is in the opening
// screen's journey, the break key Ctrl-\ with the break signals'.)

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "journey.h"

namespace eluvir::journey {
namespace {

TEST(AroundTheRun, A24RowTerminalIsAskedFor25AndGetsItsSizeBackAtTheEnd) {
  Journey j(Journey::Options{.rows = 24, .cols = 80});
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.waitFor([&] {
    return j.terminal().output().find("\x1b[8;25;80t") != std::string::npos;
  })) << "the window-size request";
  // libvterm has no window to resize: the test does what the terminal would.
  j.terminal().resize(25, 80);
  ASSERT_TRUE(j.atOpeningScreen()) << j.screen();
  j.type("q");
  j.enter();
  ASSERT_TRUE(j.atNotice()) << j.screen();
  ASSERT_EQ(j.exitCode(), 0);
  const std::string& out = j.terminal().output();
  EXPECT_GT(out.rfind("\x1b[8;24;80t"), out.find("\x1b[8;25;80t")) << "the old size back";
}

TEST(AroundTheRun, ASizeTheUserGaveByHandStaysAtTheEnd) {
  // Only the terminal's answer to the request (its first change, to the size
  // asked for) gets the old size back; once the user has resized the window
  // by hand, shrinking it would hide part of what stays on the screen.
  const std::vector<std::vector<std::pair<int, int>>> byHand{
      {{30, 100}, {25, 80}},            // the terminal did not take the request
      {{25, 80}, {30, 100}, {25, 80}},  // it did, and the user resized after
  };
  for (const auto& sizes : byHand) {
    SCOPED_TRACE(std::to_string(sizes.size()) + " sizes");
    Journey j(Journey::Options{.rows = 24, .cols = 80});
    ASSERT_TRUE(j.start());
    ASSERT_TRUE(j.waitFor([&] {
      return j.terminal().output().find("\x1b[8;25;80t") != std::string::npos;
    })) << "the window-size request";
    // Each size is seen by the program before the next: the first once the
    // opening screen is drawn (the terminal was too small for it before),
    // each later one before the program reads a key sent after it.
    j.terminal().resize(sizes[0].first, sizes[0].second);
    ASSERT_TRUE(j.atOpeningScreen()) << j.screen();
    std::string typed;
    for (std::size_t i = 1; i < sizes.size(); ++i) {
      j.terminal().resize(sizes[i].first, sizes[i].second);
      j.type("x");
      typed += "x";
      ASSERT_TRUE(j.waitFor(15, 6, typed)) << j.screen();
    }
    j.ctrl('y');
    ASSERT_TRUE(j.waitFor(15, 6, std::string(typed.size(), ' '))) << j.screen();
    j.type("q");
    j.enter();
    ASSERT_TRUE(j.atNotice()) << j.screen();
    ASSERT_EQ(j.exitCode(), 0);
    EXPECT_EQ(j.terminal().output().find("\x1b[8;24;80t"), std::string::npos)
        << "no shrinking back";
  }
}

TEST(AroundTheRun, CtrlKWaitingForItsSecondKeyShowsInTheStatusRow) {
  Journey j;
  j.files().write("doc.txt", "naaL\r\n");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  j.ctrl('k');
  ASSERT_TRUE(j.waitFor(1, 75, "^K")) << j.screen();
  j.type("d");
  ASSERT_TRUE(j.atTamilView()) << "Ctrl-K D ends the edit" << j.screen();
}

// Where the drawing of Tamil can only be guessed (inside tmux), the first
// run asks once which line reads right, keeps the answer for that kind of
// terminal and then starts as ever; the next run asks nothing.
TEST(AroundTheRun, TheFirstRunInsideTmuxAsksHowTamilIsDrawnOnce) {
  const ScratchDir config;
  const Journey::Options inTmux{
      .terminal = {"tmux-256color", 16},
      .env = {{"TMUX", "/tmp/tmux-1/default,1,0"}, {"XDG_CONFIG_HOME", config.path().string()}}};
  {
    Journey first(inTmux);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitFor(1, 2, "ELUVIR: how Tamil is drawn in this terminal"))
        << first.screen();
    EXPECT_TRUE(first.shows(6, 2, "1  Unicode Tamil, shaped by the terminal (runs)"))
        << first.screen();
    first.type("2");
    ASSERT_TRUE(first.atOpeningScreen()) << first.screen();
    first.type("q");
    first.enter();
    ASSERT_TRUE(first.atNotice()) << first.screen();
    ASSERT_EQ(first.exitCode(), 0);
  }
  std::ifstream kept(config.path() / "eluvir" / "drawing");
  std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "tmux-256color\tglyphs\n");
  Journey again(inTmux);
  ASSERT_TRUE(again.start());
  ASSERT_TRUE(again.atOpeningScreen()) << "asked once only" << again.screen();
  again.type("q");
  again.enter();
  ASSERT_TRUE(again.atNotice()) << again.screen();
}

}  // namespace
}  // namespace eluvir::journey
