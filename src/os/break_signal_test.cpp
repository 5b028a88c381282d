/*
 * Feeds signal numbers straight to noteBreak, so nothing is raised and no handler has to be
 * installed, and reads back the cause they add up to. The noted bits are one global shared by the
 * whole process, which is why the fixture clears them before and after each test.
 */
#include "os/break_signal.h"

#include <gtest/gtest.h>

#include <csignal>

namespace eluvir::os {
namespace {

class BreakSignalTest : public ::testing::Test {
 protected:
  void SetUp() override { clearBreakSignal(); }
  void TearDown() override { clearBreakSignal(); }
};

TEST_F(BreakSignalTest, EachBreakSignalStandsForItsCause) {
  const std::pair<int, BreakCause> cases[] = {{SIGINT, BreakCause::interrupt},
                                              {SIGQUIT, BreakCause::interrupt},
                                              {SIGTERM, BreakCause::terminate},
                                              {SIGHUP, BreakCause::hangup}};
  for (auto [sig, cause] : cases) {
    SCOPED_TRACE(sig);
    clearBreakSignal();
    EXPECT_FALSE(breakSignalled());
    EXPECT_EQ(signalledBreak(), BreakCause::none);
    noteBreak(sig);
    EXPECT_TRUE(breakSignalled());
    EXPECT_TRUE(breakSignalled()) << "the flag stays set";
    EXPECT_EQ(signalledBreak(), cause);
  }
}

// The order of arrival does not matter, only the strongest bit set. SIGINT, SIGTERM and SIGQUIT
// leave 1 | 2 = 3, read as terminate; SIGHUP makes it 7, read as hangup.
TEST_F(BreakSignalTest, AHangUpOrTerminationCountsOverAnInterruption) {
  noteBreak(SIGINT);
  noteBreak(SIGTERM);
  noteBreak(SIGQUIT);
  EXPECT_EQ(signalledBreak(), BreakCause::terminate);
  noteBreak(SIGHUP);
  EXPECT_EQ(signalledBreak(), BreakCause::hangup);
}

}  // namespace
}  // namespace eluvir::os
