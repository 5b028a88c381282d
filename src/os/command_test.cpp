/*
 * Runs real child processes through runCommandLine and judges them by what they leave behind:
 * files in a scratch directory, the wait status, and how often the console was suspended and
 * resumed. Most tests go through a fixture that enters a fresh work directory, so a relative name
 * in a command line and the absolute path from work() mean the same file. The interpreter is
 * chosen through COMSPEC and the programs to find through PATH or the program directory argument,
 * which spares the tests the installed transliterator.
 */
#include "os/command.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "os/break_signal.h"
#include "os/signals.h"
#include "support/scratch.h"

namespace eluvir::os {
namespace {

namespace fs = std::filesystem;

/// A terminal handed over to the child that records how often, and whether
/// the child's output was there at each step.
class WatchingConsole : public TerminalHandover {
 public:
  explicit WatchingConsole(fs::path marker) : marker_(std::move(marker)) {}
  void suspend() override {
    ++suspends_;
    suspended_ = true;
    // Looks at the disk at the moment of the call. Absent here and present in resume means the
    // child wrote its output between the two calls.
    markerAtSuspend_ = fs::exists(marker_);
  }
  void resume() override {
    ++resumes_;
    suspended_ = false;
    markerAtResume_ = fs::exists(marker_);
  }
  int suspends() const { return suspends_; }
  int resumes() const { return resumes_; }
  bool suspended() const { return suspended_; }
  bool markerAtSuspend() const { return markerAtSuspend_; }
  bool markerAtResume() const { return markerAtResume_; }

 private:
  fs::path marker_;
  int suspends_ = 0;
  int resumes_ = 0;
  bool suspended_ = false;
  bool markerAtSuspend_ = false;
  bool markerAtResume_ = false;
};

using testing_support::EnvVar;

/// A temp directory with a "program directory" in it, entered as the current
/// directory, COMSPEC and PATH put back afterwards.
class CommandRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "eluvir-command-XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern holds the real directory name from here on.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // Must be absolute: root_ is still used after the current directory has changed below.
    root_ = fs::canonical(pattern);
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "program");
    oldCwd_ = fs::current_path();
    fs::current_path(root_ / "work");
    // With COMSPEC unset, interpreterPath falls back to /bin/sh; a test that wants another
    // interpreter sets it itself.
    comspec_.unset();
  }
  void TearDown() override {
    // Leaves the scratch directory before deleting it, or the process would be left in a current
    // directory that no longer exists.
    fs::current_path(oldCwd_);
    fs::remove_all(root_);
  }
  static void writeFile(const fs::path& p, const std::string& text, fs::perms perms) {
    std::ofstream(p) << text;
    fs::permissions(p, perms);
  }
  // The owner gets both read and execute permission: an interpreter must open for reading before
  // runCommandLine tries it, and then execve needs the execute bit.
  static void script(const fs::path& p, const std::string& body) {
    writeFile(p, "#!/bin/sh\n" + body + "\n", fs::perms::owner_all | fs::perms::group_read);
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string programDir() const { return (root_ / "program").string(); }
  fs::path work(const char* name) const { return root_ / "work" / name; }

  fs::path root_;
  fs::path oldCwd_;
  EnvVar comspec_{"COMSPEC"};
  EnvVar path_{"PATH"};
};

TEST_F(CommandRunner, WithoutComspecTheShellRunsTheLineWhileSuspended) {
  WatchingConsole console(work("out.txt"));
  EXPECT_EQ(runCommandLine(console, "echo ran > out.txt", programDir()), CommandOutcome::Ran);
  EXPECT_EQ(read(work("out.txt")), "ran\n");
  EXPECT_EQ(console.suspends(), 1);
  EXPECT_EQ(console.resumes(), 1);
  EXPECT_FALSE(console.suspended());
  EXPECT_FALSE(console.markerAtSuspend()) << "suspended before the child ran";
  EXPECT_TRUE(console.markerAtResume()) << "resumed after the child ended";
}

TEST_F(CommandRunner, TheChildIsToldItsTextsAreInTheFontCodeAndGivesItsStatus) {
  // A value that differs from both expected ones, so the output shows that childEnvironment
  // dropped the inherited setting instead of passing it on.
  EnvVar input("SCRIVEX_INPUT", "utf8");
  WatchingConsole console(work("out.txt"));
  int status = -1;
  EXPECT_EQ(
      runCommandLine(console, "echo \"$SCRIVEX_INPUT\" > out.txt; exit 3", programDir(), &status),
      CommandOutcome::Ran);
  EXPECT_EQ(read(work("out.txt")), "codes\n");
  EXPECT_EQ(describeWaitStatus(status), "ended with status 3");
  // A text that holds nothing typed: the transliterator tells by the text,
  // whatever the user's own setting says.
  EXPECT_EQ(runCommandLine(console, "echo \"$SCRIVEX_INPUT\" > out.txt", programDir(), &status,
                           HandedTexts::Decide),
            CommandOutcome::Ran);
  EXPECT_EQ(read(work("out.txt")), "auto\n");
  // The shell kills itself, yet the outcome is still Ran: that says only that exec succeeded, and
  // the signal shows in the wait status alone.
  EXPECT_EQ(runCommandLine(console, "kill -TERM $$", programDir(), &status), CommandOutcome::Ran);
  EXPECT_EQ(describeWaitStatus(status), "was ended by signal 15");
  EXPECT_EQ(runCommandLine(console, "true", programDir(), &status), CommandOutcome::Ran);
  EXPECT_EQ(status, 0);
}

TEST_F(CommandRunner, ComspecNamingNoFileRunsNothing) {
  // A missing file, and a directory: neither is an interpreter file.
  ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);  // opening it would block
  // Each is turned down before the console is touched, hence the zero counts. The missing file
  // fails to open; the directory and the pipe open but are not regular files, and the non-blocking
  // open keeps the pipe from hanging the test.
  for (const fs::path& comspec : {root_ / "no-such-shell", root_ / "program", root_ / "pipe"}) {
    comspec_.set(comspec.string());
    WatchingConsole console(work("out.txt"));
    EXPECT_EQ(runCommandLine(console, "echo ran > out.txt", programDir()),
              CommandOutcome::NoInterpreter)
        << comspec;
    EXPECT_FALSE(fs::exists(work("out.txt")));
    EXPECT_EQ(console.suspends(), 0);
    EXPECT_EQ(console.resumes(), 0);
  }
}

TEST_F(CommandRunner, ComspecNamingAFileThatCannotBeExecutedCannotStart) {
  const fs::path notExecutable = root_ / "shell.txt";
  // Readable but not executable, so the early check passes and the console is suspended. Then
  // execve fails in the child, its errno arrives through the report pipe, and the non-empty read
  // gives CannotStart; resume must follow all the same.
  writeFile(notExecutable, "#!/bin/sh\necho ran > out.txt\n",
            fs::perms::owner_read | fs::perms::owner_write);
  comspec_.set(notExecutable.string());
  WatchingConsole console(work("out.txt"));
  EXPECT_EQ(runCommandLine(console, "echo ran > out.txt", programDir()),
            CommandOutcome::CannotStart);
  EXPECT_FALSE(fs::exists(work("out.txt")));
  EXPECT_EQ(console.suspends(), 1);
  EXPECT_EQ(console.resumes(), 1);
  EXPECT_FALSE(console.suspended());
}

TEST_F(CommandRunner, ComspecInterpreterGetsDashCAndTheLineAsItStands) {
  const fs::path shell = root_ / "my-shell";
  // Puts brackets around each argument, so a line that was split, or lost a quote or one of its
  // two spaces, would show in args.txt.
  script(shell, "for a in \"$@\"; do printf '[%s]' \"$a\"; done > args.txt");
  comspec_.set(shell.string());
  WatchingConsole console(work("args.txt"));
  EXPECT_EQ(runCommandLine(console, "scrivex backup.doc  \"backup.tam\"", programDir()),
            CommandOutcome::Ran);
  EXPECT_EQ(read(work("args.txt")), "[-c][scrivex backup.doc  \"backup.tam\"]");
}

TEST_F(CommandRunner, ProgramDirectoryComesFirstOnThePath) {
  // Both directories hold a scrivex, and each writes a different word, so the contents of
  // backup.tam tell which one the search found first.
  script(root_ / "program" / "scrivex", "echo program \"$@\" > backup.tam");
  fs::create_directories(root_ / "elsewhere");
  script(root_ / "elsewhere" / "scrivex", "echo elsewhere > backup.tam");
  path_.set((root_ / "elsewhere").string() + ":/usr/bin:/bin");
  WatchingConsole console(work("backup.tam"));
  EXPECT_EQ(runCommandLine(console, "scrivex backup.doc backup.tam", programDir()),
            CommandOutcome::Ran);
  EXPECT_EQ(read(work("backup.tam")), "program backup.doc backup.tam\n");
}

// An install directory whose name holds ':' cannot stand on PATH as it is;
// its programs are found all the same.
TEST_F(CommandRunner, AProgramDirectoryWithAColonIsFoundToo) {
  // Placed on PATH as it stands, this name would be split at the colon into two wrong directories.
  // The child gets /dev/fd/N instead, which works only because that descriptor stays open across
  // exec.
  const fs::path dir = root_ / "opt:eluvir" / "bin";
  fs::create_directories(dir);
  script(dir / "scrivex", "echo program \"$@\" > backup.tam");
  path_.set("/usr/bin:/bin");
  WatchingConsole console(work("backup.tam"));
  EXPECT_EQ(runCommandLine(console, "scrivex backup.doc backup.tam", dir.string()),
            CommandOutcome::Ran);
  EXPECT_EQ(read(work("backup.tam")), "program backup.doc backup.tam\n");
}

TEST_F(CommandRunner, ExitCodeIsNotAFailure) {
  WatchingConsole console(work("none"));
  EXPECT_EQ(runCommandLine(console, "exit 3", programDir()), CommandOutcome::Ran);
  // The shell itself starts and then fails to find the command, which is an exit status of the
  // child and not CannotStart.
  EXPECT_EQ(runCommandLine(console, "no-such-command-anywhere 2>/dev/null", programDir()),
            CommandOutcome::Ran);
  EXPECT_EQ(console.suspends(), 2);
  EXPECT_EQ(console.resumes(), 2);
}

TEST_F(CommandRunner, ParentIgnoresInterruptsWhileTheChildGetsDefaults) {
  // Has to outlive the raise at the end: with no break handler in place, SIGINT would end the test
  // process.
  RunSignals signals;
  clearBreakSignal();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction oldPipe {};
  // An ignored signal stays ignored across exec, so the PIPE round passes only if the child resets
  // it before running the shell. It also lets this process survive the SIGPIPE its child sends.
  sigaction(SIGPIPE, &ignore, &oldPipe);  // as the printer pipe needs
  WatchingConsole console(work("none"));
  for (const char* sig : {"INT", "QUIT", "PIPE"}) {
    SCOPED_TRACE(sig);
    const std::string survived = std::string("survived-") + sig;
    // The child interrupts its parent, then itself: with default handling the
    // shell dies before it can leave a mark.
    const std::string line =
        std::string("kill -") + sig + " $PPID; kill -" + sig + " $$; echo > " + survived;
    EXPECT_EQ(runCommandLine(console, line, programDir()), CommandOutcome::Ran);
    // The mark would exist only if the shell had survived its own signal, that is, had inherited
    // the parent's ignoring of it.
    EXPECT_FALSE(fs::exists(work(survived.c_str())));
  }
  sigaction(SIGPIPE, &oldPipe, nullptr);
  // Had the break handler still been active during the wait, the child's SIGINT or SIGQUIT would
  // have set a bit here.
  EXPECT_FALSE(breakSignalled()) << "SIGINT and SIGQUIT were ignored while waiting";
  ::raise(SIGINT);
  EXPECT_TRUE(breakSignalled()) << "the break handler is back after the child";
  clearBreakSignal();
}

}  // namespace
}  // namespace eluvir::os
