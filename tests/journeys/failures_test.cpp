// Journeys through failures: whatever goes wrong, the text the user wrote is
// kept, and the end of the run says what failed and where the text is.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "journey.h"

namespace eluvir::journey {
namespace {

using namespace std::chrono_literals;

// The lines the program wrote after the screen was left, as the terminal
// shows them: everything after the last screen's drawing.
bool saysOnTheTerminal(const Journey& j, const std::string& line) {
  return j.terminal().output().find(line) != std::string::npos;
}

TEST(FailedSave, KeepsTheTextAndSaysWhereBelowTheLastScreen) {
  Journey j;
  j.files().write("ro.txt", "naaL\r\n");
  ASSERT_EQ(::chmod((j.files().path() / "ro.txt").c_str(), 0444), 0);
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("ro.txt")) << j.screen();
  j.type("kept ");
  ASSERT_TRUE(j.waitFor(2, 1, "kept naaL")) << j.screen();
  ASSERT_TRUE(j.editToView()) << j.screen();
  ASSERT_TRUE(j.viewToMenu()) << j.screen();
  j.type("s");
  EXPECT_EQ(j.exitCode(), 3);
  EXPECT_EQ(j.files().read("ro.txt"), "naaL\r\n");
  EXPECT_EQ(j.files().read("ro.txt.eluvir-rescue-1"), "kept naaL\r\n");
  EXPECT_TRUE(saysOnTheTerminal(j, "eluvir: ro.txt was not saved (read-only); the text of ro.txt is "
                                   "in ro.txt.eluvir-rescue-1\r\n"))
      << j.screen();
  // The report starts below the grid, so the whole notice window stays
  // above it (the terminal scrolled it up as the report came).
  j.terminal().settle(50ms);
  EXPECT_EQ(frameProblems(j, Frame{2, 5, 20, 70, ""}), "") << j.screen();
  EXPECT_EQ(j.row(22).rfind("eluvir: ro.txt was not saved", 0), 0u) << j.screen();
}

TEST(FailedHandOff, AfterTheFirstEditSaysWhatFailedAndKeepsTheText) {
  Journey j(Journey::Options{.env = {{"COMSPEC", "/nonexistent/shell"}}});
  j.files().write("doc.txt", "naaL\r\n");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  j.type("kept ");
  ASSERT_TRUE(j.waitFor(2, 1, "kept naaL")) << j.screen();
  j.esc();
  EXPECT_EQ(j.exitCode(), 3);
  EXPECT_EQ(j.files().read("doc.txt"), "naaL\r\n");
  EXPECT_EQ(j.files().read("doc.txt.eluvir-rescue-1"), "kept naaL\r\n");
  EXPECT_TRUE(saysOnTheTerminal(j, "eluvir: the transliteration failed (the command interpreter "
                                   "/nonexistent/shell cannot be run); the text of doc.txt is in "
                                   "doc.txt.eluvir-rescue-1\r\n"))
      << j.screen();
}

}  // namespace
}  // namespace eluvir::journey
