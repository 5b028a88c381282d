// Journeys through failures: whatever goes wrong, the text the user wrote is
// kept, and the end of the run says what failed and where the text is.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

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

// Starts the program on `name`, holding "naaL", and types "kept " in the
// editor: the text that every failure below must keep.
[[nodiscard]] testing::AssertionResult editing(Journey& j, const std::string& name = "doc.txt") {
  if (!j.files().exists(name)) j.files().write(name, "naaL\r\n");
  if (!j.start()) return testing::AssertionFailure() << "cannot start eluvir";
  if (!j.open(name)) return testing::AssertionFailure() << "no editor" << j.screen();
  j.type("kept ");
  if (!j.waitFor(2, 1, "kept naaL")) return testing::AssertionFailure() << "no echo" << j.screen();
  return testing::AssertionSuccess();
}

// The document is as it was, and the edit is in its emergency file.
void expectKept(Journey& j, const std::string& name = "doc.txt") {
  EXPECT_EQ(j.files().read(name), "naaL\r\n");
  EXPECT_EQ(j.files().read(name + ".eluvir-rescue-1"), "kept naaL\r\n");
}

TEST(FailedSave, KeepsTheTextAndSaysWhereBelowTheLastScreen) {
  Journey j;
  j.files().write("ro.txt", "naaL\r\n");
  ASSERT_EQ(::chmod((j.files().path() / "ro.txt").c_str(), 0444), 0);
  ASSERT_TRUE(editing(j, "ro.txt"));
  ASSERT_TRUE(j.editToView()) << j.screen();
  ASSERT_TRUE(j.viewToMenu()) << j.screen();
  j.type("s");
  EXPECT_EQ(j.exitCode(), 3);
  expectKept(j, "ro.txt");
  EXPECT_TRUE(saysOnTheTerminal(j,
                                "eluvir: ro.txt was not saved (read-only); the text of ro.txt is "
                                "in ro.txt.eluvir-rescue-1\r\n"))
      << j.screen();
  // The report starts below the grid, so the whole notice window stays
  // above it (the terminal scrolled it up as the report came).
  j.terminal().settle(50ms);
  EXPECT_EQ(frameProblems(j, Frame{2, 5, 20, 70, ""}), "") << j.screen();
  EXPECT_EQ(j.row(22).rfind("eluvir: ro.txt was not saved", 0), 0u) << j.screen();
}

// A save that fails where the document already holds the text loses
// nothing: it is told, but the status is 0, since 3 says that an emergency
// file holds a text.
TEST(FailedSave, OfATextTheDocumentHoldsSaysSoWithStatusZero) {
  Journey j;
  j.files().write("ro.txt", "naaL\r\n");
  ASSERT_EQ(::chmod((j.files().path() / "ro.txt").c_str(), 0444), 0);
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("ro.txt")) << j.screen();
  ASSERT_TRUE(j.editToView()) << j.screen();
  ASSERT_TRUE(j.viewToMenu()) << j.screen();
  j.type("s");
  EXPECT_EQ(j.exitCode(), 0);
  EXPECT_TRUE(saysOnTheTerminal(j,
                                "eluvir: ro.txt could not be written (read-only); nothing was "
                                "lost: ro.txt already holds the text\r\n"))
      << j.screen();
  EXPECT_FALSE(j.files().exists("ro.txt.eluvir-rescue-1"));
}

TEST(FailedHandOff, AfterTheFirstEditSaysWhatFailedAndKeepsTheText) {
  Journey j(Journey::Options{.env = {{"COMSPEC", "/nonexistent/shell"}}});
  ASSERT_TRUE(editing(j));
  j.esc();
  EXPECT_EQ(j.exitCode(), 3);
  expectKept(j);
  EXPECT_TRUE(saysOnTheTerminal(j,
                                "eluvir: the transliteration failed (the command interpreter "
                                "/nonexistent/shell cannot be run); the text of doc.txt is in "
                                "doc.txt.eluvir-rescue-1\r\n"))
      << j.screen();
}

// After a hang-up the program ends soon, with status 129: with the terminal
// gone, nothing may wait for it or spin writing to it.
void expectEndOfHangUp(Journey& j) {
  const auto status = j.terminal().waitForExit(std::chrono::seconds(5));
  ASSERT_TRUE(status) << "still running after the hang-up";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 129) << *status;
}

// Closing the terminal, or SIGTERM, in the middle of an edit: the run ends
// as after Ctrl-Break, but what was typed since the last save is kept.
TEST(HangUp, DuringTheEditKeepsTheEdit) {
  Journey j;
  ASSERT_TRUE(editing(j));
  j.terminal().hangUp();
  expectEndOfHangUp(j);
  expectKept(j);
}

TEST(HangUp, DuringTheHandOffKeepsTheEditedText) {
  Journey j(Journey::Options{.env = {{"COMSPEC", std::string(kSlowInterpreter)}}});
  writeSlowInterpreter(j, "0.5");
  ASSERT_TRUE(editing(j));
  j.esc();
  ASSERT_TRUE(j.waitFor([&] { return j.files().exists("backup.doc"); })) << j.screen();
  j.terminal().hangUp();
  expectEndOfHangUp(j);
  expectKept(j);
}

TEST(Terminate, DuringTheEditKeepsTheEditAndSaysWhere) {
  Journey j;
  ASSERT_TRUE(editing(j));
  ASSERT_EQ(kill(j.terminal().pid(), SIGTERM), 0);
  EXPECT_EQ(j.exitCode(), 143);
  expectKept(j);
  EXPECT_TRUE(saysOnTheTerminal(j, "Program interrupted")) << j.screen();
  EXPECT_TRUE(saysOnTheTerminal(j,
                                "eluvir: eluvir was told to end (SIGTERM); the text of doc.txt "
                                "is in doc.txt.eluvir-rescue-1\r\n"))
      << j.screen();
}

// The terminal is in the shell's modes again.
bool cookedAgain(const Journey& j) {
  termios modes{};
  return j.terminal().terminalModes(modes) && (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) &&
         (modes.c_lflag & ISIG) && (modes.c_iflag & ICRNL);
}

// Under a file size limit (ulimit -f) the hand-off's writes fail with EFBIG
// as on a full disk, in eluvir and in scrivex, and take the road of every
// failed write; SIGXFSZ used to end the program at once, the terminal raw,
// nothing kept and nothing said.
TEST(FileSizeLimit, BelowTheEditedTextFailsTheHandOffAndSaysWhy) {
  const ScratchDir state;
  Journey j(
      Journey::Options{.env = {{"XDG_STATE_HOME", state.path().string()}}, .fileSizeLimit = 8});
  ASSERT_TRUE(editing(j));  // "kept naaL\r\n": 11 bytes, where an emergency file fails too
  j.esc();
  EXPECT_EQ(j.exitCode(), 3);
  EXPECT_TRUE(cookedAgain(j));
  EXPECT_EQ(j.files().read("doc.txt"), "naaL\r\n");
  EXPECT_FALSE(j.files().exists("backup.doc"));
  EXPECT_TRUE(saysOnTheTerminal(j,
                                "eluvir: the transliteration failed (backup.doc could not be "
                                "written: File too large); the text of doc.txt is "))
      << j.terminal().output();
}

TEST(FileSizeLimit, BelowTheTransliterationKeepsTheTextAndScrivexSaysWhy) {
  // Each "O kO kO" line grows by two bytes in the font code: backup.doc
  // fits under the limit, backup.tam does not.
  std::string grows;
  for (int i = 0; i < 100; ++i) grows += "O kO kO\r\n";
  Journey j(Journey::Options{.fileSizeLimit = 1000});
  j.files().write("grow.txt", grows);
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("grow.txt")) << j.screen();
  j.type("x");
  ASSERT_TRUE(j.waitFor(2, 1, "xO kO kO")) << j.screen();
  j.esc();
  EXPECT_EQ(j.exitCode(), 3);
  EXPECT_TRUE(cookedAgain(j));
  EXPECT_EQ(j.files().read("grow.txt.eluvir-rescue-1"), "x" + grows);
  EXPECT_FALSE(j.files().exists("backup.tam"));
  EXPECT_TRUE(saysOnTheTerminal(j, "scrivex: cannot write 'backup.tam': File too large"))
      << j.terminal().output();
  EXPECT_TRUE(saysOnTheTerminal(j, "the text of grow.txt is in grow.txt.eluvir-rescue-1\r\n"))
      << j.terminal().output();
}

// A font map that is no font map ends the program before it draws anything,
// with one line and status 1 (a device such as /dev/zero was read until
// memory ran out; a directory or /dev/null was taken as an empty map).
TEST(FontMap, ThatIsNoMapIsOneLineAndStatusOne) {
  for (const std::string path : {"/dev/zero", "/dev/null", "/"}) {
    SCOPED_TRACE(path);
    Journey j(Journey::Options{.env = {{"ELUVIR_FONT", path}}});
    ASSERT_TRUE(j.start());
    EXPECT_EQ(j.exitCode(), 1);
    EXPECT_EQ(j.terminal().output(), "eluvir: the font map " + path + " is not a regular file\r\n");
  }
}

}  // namespace
}  // namespace eluvir::journey
