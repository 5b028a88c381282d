// Journeys of what surrounds the screens on a terminal: the size asked for
// at the start and the second key of Ctrl-K waited for in view. (The
// shell's prompt on a line of its own after the run is in the opening
// screen's journey, the break key Ctrl-\ with the break signals'.)

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace eluvir::journey
