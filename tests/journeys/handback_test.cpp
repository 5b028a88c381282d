// Journeys where the program gives its terminal away and takes it back: to
// the transliterator during the hand-off, and to the shell when it is
// stopped. What was typed meanwhile must not act, and the screen and the
// terminal's modes must be the program's own again.

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <string>

#include "journey.h"

namespace eluvir::journey {
namespace {

using namespace std::chrono_literals;

// Keys typed while the transliterator runs belong to nobody: an Esc among
// them must not skip the Tamil view (the decoder would hold a lone Esc for
// its timeout, past the bell that throws typed keys away).
TEST(HandOff, KeysTypedWhileItRunsAreThrownAway) {
  Journey j(Journey::Options{.env = {{"COMSPEC", std::string(kSlowInterpreter)}}});
  writeSlowInterpreter(j, "0.4");
  j.files().write("doc.txt", "naaL\r\n");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  j.esc();
  // The screen goes blank for the hand-off.
  ASSERT_TRUE(j.waitFor([&] { return j.row(0) == std::string(80, ' '); })) << j.screen();
  j.type("xy");
  j.esc();
  ASSERT_TRUE(j.atTamilView()) << j.screen();
  j.terminal().settle(300ms);
  EXPECT_TRUE(j.atTamilView()) << "an Esc typed during the hand-off left the view" << j.screen();
  ASSERT_TRUE(j.viewToMenu()) << j.screen();

  // The split screen's "m" hands off too, and the menu after it must not
  // take an Esc typed meanwhile (it would end the run).
  j.type("v");
  ASSERT_TRUE(j.waitFor([&] { return j.cells(13, 1, 3) == "நாள்"; })) << j.screen();
  j.esc();
  ASSERT_TRUE(j.waitFor(24, 0, "F1:Help")) << j.screen();
  j.esc();
  ASSERT_TRUE(j.waitFor(14, 1, "Warning:")) << j.screen();
  j.type("m");
  ASSERT_TRUE(j.waitFor([&] { return j.row(0) == std::string(80, ' '); })) << j.screen();
  j.esc();
  ASSERT_TRUE(j.atMainMenu()) << j.screen();
  j.terminal().settle(300ms);
  EXPECT_TRUE(j.atMainMenu()) << j.screen();
  EXPECT_FALSE(j.exitCode(10ms)) << "the run ended";
  j.type("q");
  ASSERT_TRUE(j.atNotice()) << j.screen();
  EXPECT_EQ(j.exitCode(), 0);
}

bool inProgramModes(const PtySession& s) {
  termios modes{};
  return s.terminalModes(modes) && (modes.c_lflag & (ICANON | ECHO | ISIG)) == 0 &&
         (modes.c_iflag & (ICRNL | IXON)) == 0;
}

bool inShellModes(const PtySession& s) {
  termios modes{};
  return s.terminalModes(modes) && (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) &&
         (modes.c_lflag & ISIG) && (modes.c_iflag & ICRNL);
}

// Stopped as a shell's job control stops it, the program gives the shell its
// terminal back in the shell's own modes; continued, it takes the terminal
// again and draws its whole screen over whatever the shell left there.
TEST(StopAndContinue, GivesTheShellItsModesAndRedrawsTheWholeScreen) {
  Journey j(Journey::Options{.jobControl = true});
  j.files().write("doc.txt", "naaL\r\n");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  const pid_t pid = j.terminal().pid();
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(j.waitFor([&] { return j.terminal().stopped(); })) << "not stopped";
  EXPECT_TRUE(inShellModes(j.terminal()));
  j.terminal().settle(50ms);
  EXPECT_EQ(j.terminal().cursor().row, 24) << "the shell goes on below the grid";
  EXPECT_EQ(j.terminal().cursor().col, 0);
  EXPECT_TRUE(j.terminal().cursor().visible);

  // The shell writes over the screen meanwhile.
  j.terminal().feedEmulator("\x1b[H\x1b[2J$ jobs\r\n[1]+  Stopped  eluvir\r\n$ fg\r\n");
  ASSERT_EQ(kill(pid, SIGCONT), 0);
  ASSERT_TRUE(j.inEditor()) << j.screen();
  EXPECT_TRUE(whole(j, frames::kEdit)) << j.screen();
  EXPECT_TRUE(j.shows(2, 1, "naaL")) << j.screen();
  EXPECT_TRUE(inProgramModes(j.terminal()));

  // Keys are the program's again: Enter is a new line (in the shell's modes
  // it arrived as Ctrl-J, the editor's help), and nothing is echoed.
  j.type("x");
  j.enter();
  j.type("y");
  ASSERT_TRUE(j.waitFor(3, 1, "ynaaL")) << j.screen();
  EXPECT_TRUE(j.shows(2, 1, "x ")) << j.screen();
  j.esc();
  ASSERT_TRUE(j.atTamilView()) << j.screen();
  EXPECT_EQ(j.files().read("backup.doc"), "x\r\nynaaL\r\n");
}

// SIGSTOP cannot be caught: the program learns of it only when it goes on.
// A shell that took the terminal back meanwhile put its own modes on it;
// continued, the program puts its own back and redraws.
TEST(StopAndContinue, AfterAStopItCouldNotSeeTakesItsModesBack) {
  Journey j(Journey::Options{.jobControl = true});
  j.files().write("doc.txt", "naaL\r\n");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  termios raw{};
  ASSERT_TRUE(j.terminal().terminalModes(raw));
  const pid_t pid = j.terminal().pid();
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(j.waitFor([&] { return j.terminal().stopped(); })) << "not stopped";
  termios cooked = raw;
  cooked.c_lflag |= ICANON | ECHO | ISIG;
  cooked.c_iflag |= ICRNL | IXON;
  ASSERT_TRUE(j.terminal().setTerminalModes(cooked));
  j.terminal().feedEmulator("\x1b[H\x1b[2J$ fg\r\n");
  ASSERT_EQ(kill(pid, SIGCONT), 0);
  ASSERT_TRUE(j.inEditor()) << j.screen();
  EXPECT_TRUE(j.shows(2, 1, "naaL")) << j.screen();
  EXPECT_TRUE(inProgramModes(j.terminal()));
  j.type("x");
  j.enter();
  ASSERT_TRUE(j.waitFor(3, 1, "naaL")) << "Enter is a new line" << j.screen();
}

}  // namespace
}  // namespace eluvir::journey
