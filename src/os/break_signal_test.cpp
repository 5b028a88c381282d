#include "os/break_signal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace eluvir::os {
namespace {

class BreakSignalTest : public ::testing::Test {
 protected:
  void SetUp() override { clearBreakSignal(); }
  void TearDown() override { clearBreakSignal(); }
};

TEST_F(BreakSignalTest, EachBreakSignalIsNotedAndSurvived) {
  BreakSignals installed;
  const std::pair<int, BreakCause> cases[] = {{SIGINT, BreakCause::interrupt},
                                              {SIGQUIT, BreakCause::interrupt},
                                              {SIGTERM, BreakCause::terminate},
                                              {SIGHUP, BreakCause::hangup}};
  for (auto [sig, cause] : cases) {
    SCOPED_TRACE(sig);
    clearBreakSignal();
    EXPECT_FALSE(breakSignalled());
    EXPECT_EQ(signalledBreak(), BreakCause::none);
    ASSERT_EQ(::raise(sig), 0);
    EXPECT_TRUE(breakSignalled());
    EXPECT_TRUE(breakSignalled()) << "the flag stays set";
    EXPECT_EQ(signalledBreak(), cause);
  }
}

TEST_F(BreakSignalTest, AHangUpOrTerminationCountsOverAnInterruption) {
  BreakSignals installed;
  ::raise(SIGINT);
  ::raise(SIGTERM);
  ::raise(SIGQUIT);
  EXPECT_EQ(signalledBreak(), BreakCause::terminate);
  ::raise(SIGHUP);
  EXPECT_EQ(signalledBreak(), BreakCause::hangup);
}

TEST_F(BreakSignalTest, OtherSignalsAreNoBreak) {
  BreakSignals installed;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old {};
  sigaction(SIGUSR1, &ignore, &old);
  ::raise(SIGUSR1);
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_FALSE(breakSignalled());
}

TEST_F(BreakSignalTest, BlockingPollReturnsWithEintr) {
  BreakSignals installed;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pthread_t waiter = ::pthread_self();
  std::thread sender([waiter] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::pthread_kill(waiter, SIGTERM);
  });
  pollfd pfd{fds[0], POLLIN, 0};
  // Nothing is ever written: only the signal can end the wait early.
  const int rc = ::poll(&pfd, 1, 10000);
  const int err = errno;
  sender.join();
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(err, EINTR);
  EXPECT_TRUE(breakSignalled());
}

TEST_F(BreakSignalTest, InstalledWithoutRestartAndPutBackAfterwards) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGHUP, &ignore, &before);
  {
    BreakSignals installed;
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
      struct sigaction now {};
      sigaction(sig, nullptr, &now);
      EXPECT_NE(now.sa_handler, SIG_DFL) << sig;
      EXPECT_NE(now.sa_handler, SIG_IGN) << sig;
      EXPECT_EQ(now.sa_flags & SA_RESTART, 0) << sig;
    }
  }
  struct sigaction after {};
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  sigaction(SIGHUP, &before, nullptr);
}

TEST_F(BreakSignalTest, PlainInstallMatchesTheScopedOne) {
  BreakSignals restoresAfterwards;
  struct sigaction dflt {};
  dflt.sa_handler = SIG_DFL;
  sigaction(SIGQUIT, &dflt, nullptr);
  installBreakSignals();
  ::raise(SIGQUIT);
  EXPECT_TRUE(breakSignalled());
}

}  // namespace
}  // namespace eluvir::os
