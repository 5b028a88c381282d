// Journeys where the program gives its terminal away and takes it back: to
// the transliterator during the hand-off, and to the shell when it is
// stopped. What was typed meanwhile must not act, and the screen and the
// terminal's modes must be the program's own again.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace eluvir::journey
