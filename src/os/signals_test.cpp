/*
 * Checks the signal table and the scopes that install it, mostly by asking the kernel which action
 * or mask is in force, and in places by raising a signal or making a write fail. Dispositions, the
 * mask and the break flag belong to the whole process, so the cases lean on nesting: a scope saves
 * what it finds, and scopes are destroyed in reverse order of construction. A Disposition declared
 * first therefore sets the state that RunSignals or ConsoleSignals meets and later brings back.
 * The file size case forks, because a lowered limit would stay with the test process.
 */
#include "os/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>

#include "os/break_signal.h"

namespace eluvir::os {
namespace {

// With a null new action sigaction only reports, so looking changes nothing.
struct sigaction actionOf(int sig) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  return now;
}

/// Sets a signal's handling for the test's length and puts back the old.
class Disposition {
 public:
  Disposition(int sig, void (*handler)(int)) : sig_(sig) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(sig_, &action, &old_);
  }
  ~Disposition() { sigaction(sig_, &old_, nullptr); }
  Disposition(const Disposition&) = delete;
  Disposition& operator=(const Disposition&) = delete;

 private:
  int sig_;
  struct sigaction old_ {};
};

// A break raised in one test would otherwise still be noted when the next one looks.
class SignalsTest : public ::testing::Test {
 protected:
  void SetUp() override { clearBreakSignal(); }
  void TearDown() override { clearBreakSignal(); }
};

// The scopes apply the table row by row, so a second row for a signal could overwrite the action
// the first one installed.
TEST(SignalTable, NamesEachSignalOnce) {
  std::set<int> seen;
  for (const SignalRule& rule : signalRules()) {
    EXPECT_TRUE(seen.insert(rule.signal).second) << rule.name;
  }
}

TEST_F(SignalsTest, TheRunNotesEachBreakSignalAndSurvivesIt) {
  const RunSignals installed;
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    clearBreakSignal();
    // raise returns only after the handler has run in this thread, so the flag can be read
    // straight away.
    ASSERT_EQ(::raise(sig), 0);
    EXPECT_TRUE(breakSignalled());
  }
  // The running column leaves SIGUSR1 at its default, which would end the test process; ignoring
  // it lets the raise below return.
  const Disposition ignored(SIGUSR1, SIG_IGN);
  clearBreakSignal();
  ::raise(SIGUSR1);
  EXPECT_FALSE(breakSignalled()) << "other signals are no break";
}

// The console's wait for a key: the signals that end it are held between a
// look at the break flag and the wait, and let through by the wait itself.
// A break that came in between is pending, and the wait ends at once.
TEST_F(SignalsTest, ABreakThatCameBeforeTheWaitEndsItAtOnce) {
  const RunSignals installed;
  const sigset_t held = signalsThatEndAWait();
  sigset_t previous;
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &held, &previous), 0);
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_FALSE(breakSignalled()) << "held until the wait";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(fds[0], &readable);
  // Nothing is ever written: only the signal can end the wait before its
  // ten seconds.
  timespec tenSeconds{10, 0};
  // pselect swaps in the old mask and waits as one step: the pending SIGTERM is delivered,
  // noteBreak runs, and the call returns -1.
  const int rc = ::pselect(fds[0] + 1, &readable, nullptr, nullptr, &tenSeconds, &previous);
  // Copied at once, since the calls that follow may change errno.
  const int err = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(err, EINTR);
  EXPECT_EQ(signalledBreak(), BreakCause::terminate);
}

TEST_F(SignalsTest, TheRunsHandlersCutBlockingCallsShortAndGoAtItsEnd) {
  // An action other than the default, so that finding SIG_IGN again at the end proves the saved
  // action came back and not merely SIG_DFL.
  const Disposition nohup(SIGHUP, SIG_IGN);
  const struct sigaction pipeBefore = actionOf(SIGPIPE);
  {
    const RunSignals installed;
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
      const struct sigaction now = actionOf(sig);
      EXPECT_EQ(now.sa_handler, &noteBreak) << sig;
      EXPECT_EQ(now.sa_flags & SA_RESTART, 0) << sig;
    }
    EXPECT_EQ(actionOf(SIGPIPE).sa_handler, SIG_IGN) << "a write to a closed pipe fails instead";
  }
  EXPECT_EQ(actionOf(SIGHUP).sa_handler, SIG_IGN);
  EXPECT_EQ(actionOf(SIGPIPE).sa_handler, pipeBefore.sa_handler);
}

// A write past the file size limit fails with EFBIG, in a child process
// whose limit ends with it, with the options' handling and with the run's.
TEST(FileSizeLimit, AWritePastItFailsInsteadOfEndingTheProgram) {
  char dir[] = "/tmp/eluvir-signals-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/limited";
  for (const bool run : {false, true}) {
    SCOPED_TRACE(run ? "run" : "options");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Declared outside the branch so that the handling is still in force during the writes
      // below.
      std::optional<RunSignals> signals;
      if (run) {
        signals.emplace();
      } else {
        installOptionSignals();
      }
      // With 16 bytes allowed, the first write of 32 stores 16 and returns 16; the second starts
      // at offset 16, has no room at all and fails with EFBIG.
      const rlimit limit{16, 16};
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
      const char bytes[32] = {};
      const bool partly = ::write(fd, bytes, sizeof bytes) == 16;
      const bool refused = ::write(fd, bytes, sizeof bytes) < 0 && errno == EFBIG;
      ::_exit(partly && refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child ended by SIGXFSZ would fail WIFEXITED; exit status 2 means the set-up failed, 1 that
    // a write went otherwise.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ::unlink(file.c_str());
  ::rmdir(dir);
}

// Empty bodies suffice, as the tests compare only the handlers' addresses.
extern "C" void redraw(int) {}
extern "C" void stop(int) {}
extern "C" void continued(int) {}
extern "C" void dying(int) {}
constexpr ConsoleHandlers kHandlers{redraw, stop, continued, dying};

TEST_F(SignalsTest, TheConsolesHandlersAndThoseTheyLeaveAlone) {
  const Disposition ignoredStop(SIGTSTP, SIG_IGN);
  const Disposition ignoredAlarm(SIGALRM, SIG_IGN);
  const struct sigaction winchBefore = actionOf(SIGWINCH);
  const struct sigaction segvBefore = actionOf(SIGSEGV);  // a sanitizer's, or the default
  // Must come before the console: install puts the dying handler on a break signal only where it
  // finds the default action.
  const RunSignals run;
  {
    ConsoleSignals console;
    console.install(kHandlers);
    EXPECT_EQ(actionOf(SIGWINCH).sa_handler, &redraw);
    EXPECT_EQ(actionOf(SIGCONT).sa_handler, &continued);
    EXPECT_EQ(actionOf(SIGTSTP).sa_handler, SIG_IGN) << "an ignored stop stays ignored";
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
      const struct sigaction now = actionOf(sig);
      EXPECT_EQ(now.sa_handler, &dying) << sig;
      EXPECT_EQ(now.sa_flags & (SA_RESETHAND | SA_NODEFER), SA_RESETHAND | SA_NODEFER) << sig;
    }
    EXPECT_EQ(actionOf(SIGINT).sa_handler, &noteBreak) << "the run notes it";
    EXPECT_EQ(actionOf(SIGXCPU).sa_handler, &dying) << "it would end the program";
    EXPECT_EQ(actionOf(SIGALRM).sa_handler, SIG_IGN) << "it would not";
  }
  EXPECT_EQ(actionOf(SIGWINCH).sa_handler, winchBefore.sa_handler);
  EXPECT_EQ(actionOf(SIGSEGV).sa_handler, segvBefore.sa_handler);
  EXPECT_EQ(actionOf(SIGXCPU).sa_handler, SIG_DFL);
}

TEST_F(SignalsTest, AConsoleWithoutTheRunsHandlersRestoresTheTerminalOnABreak) {
  // Forces the default, whatever the test runner passed on, so that install takes SIGTERM over.
  const Disposition dflt(SIGTERM, SIG_DFL);
  ConsoleSignals console;
  console.install(kHandlers);
  EXPECT_EQ(actionOf(SIGTERM).sa_handler, &dying);
  {
    // Break handlers installed since stay when the console lets go.
    const RunSignals run;
    // restore finds noteBreak instead of its own handler, leaves it and forgets the signal; the
    // run's destructor then puts back the dying handler it had saved.
    console.restore();
    EXPECT_EQ(actionOf(SIGTERM).sa_handler, &noteBreak);
  }
  EXPECT_EQ(actionOf(SIGTERM).sa_handler, &dying) << "what the run found comes back";
}

TEST(SignalTable, AWaitEndsForTheBreaksAResizeAStopAndAContinue) {
  const sigset_t set = signalsThatEndAWait();
  // Goes through the signal numbers rather than the table, so a signal without a row is checked
  // too.
  for (int sig = 1; sig < NSIG; ++sig) {
    const bool ends = sig == SIGINT || sig == SIGQUIT || sig == SIGTERM || sig == SIGHUP ||
                      sig == SIGWINCH || sig == SIGTSTP || sig == SIGCONT;
    EXPECT_EQ(sigismember(&set, sig) == 1, ends) << sig;
  }
}

TEST_F(SignalsTest, WhileAChildRunsInterruptsAreIgnoredAndItsEndHeld) {
  const RunSignals run;
  {
    const ChildSignals waiting;
    EXPECT_EQ(actionOf(SIGINT).sa_handler, SIG_IGN);
    EXPECT_EQ(actionOf(SIGQUIT).sa_handler, SIG_IGN);
    // SIGTERM's child cell is neither ignored nor held, so ChildSignals leaves the run's handler
    // in place.
    EXPECT_EQ(actionOf(SIGTERM).sa_handler, &noteBreak) << "a termination is still noted";
    sigset_t now;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &now);
    EXPECT_EQ(sigismember(&now, SIGCHLD), 1);
    EXPECT_EQ(sigismember(&waiting.maskBefore(), SIGCHLD), 0);
  }
  EXPECT_EQ(actionOf(SIGINT).sa_handler, &noteBreak);
  sigset_t after;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &after);
  EXPECT_EQ(sigismember(&after, SIGCHLD), 0);
}

}  // namespace
}  // namespace eluvir::os
