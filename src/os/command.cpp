#include "os/command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/paths.h"
#include "os/signals.h"

extern char** environ;

namespace eluvir::os {

namespace {

// The interpreter must be a file that opens for reading; a directory opens
// too on POSIX but is no interpreter file, and a pipe would block the open.
bool readable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  const bool file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return file;
}

std::string searchPath(const std::string& programDir) {
  std::string rest;
  if (const char* path = std::getenv("PATH"); path != nullptr) {
    rest = path;
  } else {
    // Without PATH a shell searches the system's default; keep that behind ours.
    const std::size_t n = ::confstr(_CS_PATH, nullptr, 0);
    if (n > 0) {
      std::string buf(n, '\0');
      ::confstr(_CS_PATH, buf.data(), n);
      rest = buf.c_str();
    }
  }
  if (programDir.empty()) return rest;
  return rest.empty() ? programDir : programDir + ":" + rest;
}

// The program's directory as the child can find it on PATH. A name holding
// ':' cannot stand in PATH, which ':' divides; such a directory is handed to
// the child open, as /dev/fd/N, which names the same directory without it.
class ProgramDirOnPath {
 public:
  explicit ProgramDirOnPath(const std::string& dir) : entry_(dir) {
    if (dir.find(':') == std::string::npos) return;
    entry_.clear();
    // Not close-on-exec: the interpreter and what it runs inherit it.
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    struct stat st {};
    if (fd_ >= 0 && ::stat(("/dev/fd/" + std::to_string(fd_)).c_str(), &st) == 0) {
      entry_ = "/dev/fd/" + std::to_string(fd_);
    }
  }
  ~ProgramDirOnPath() {
    if (fd_ >= 0) ::close(fd_);
  }
  ProgramDirOnPath(const ProgramDirOnPath&) = delete;
  ProgramDirOnPath& operator=(const ProgramDirOnPath&) = delete;
  const std::string& entry() const { return entry_; }

 private:
  std::string entry_;
  int fd_ = -1;
};

/// The child's environment: the program's own, with PATH replaced.
std::vector<std::string> childEnvironment(const std::string& programDir, HandedTexts texts) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "PATH=", 5) != 0 && std::strncmp(*e, "SCRIVEX_INPUT=", 14) != 0) {
      env.emplace_back(*e);
    }
  }
  env.push_back("PATH=" + searchPath(programDir));
  // Tamil typed into the program is in the font code, bytes above 127; the
  // transliterator is told so, since a short text of it can pass for UTF-8.
  // A text with nothing typed in it is as its file had it, which the
  // transliterator tells by the text.
  env.push_back(texts == HandedTexts::FontCode ? "SCRIVEX_INPUT=codes" : "SCRIVEX_INPUT=auto");
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void execChild(const char* interpreter, char* const* argv, char* const* envp,
                            const sigset_t& mask, int reportFd) {
  // What the program ignores (SIGINT and SIGQUIT now, SIGPIPE and SIGXFSZ
  // for the run) would stay ignored across exec; the child gets the defaults.
  defaultSignalsInChild(mask);
  ::execve(interpreter, argv, envp);
  const int err = errno;
  ssize_t ignored = ::write(reportFd, &err, sizeof err);
  (void)ignored;
  ::_exit(127);
}

}  // namespace

std::string interpreterPath() {
  const char* comspec = std::getenv("COMSPEC");
  return comspec != nullptr ? comspec : "/bin/sh";
}

CommandOutcome runCommandLine(TerminalHandover& console, const std::string& commandLine,
                              int* waitStatus, HandedTexts texts) {
  return runCommandLine(console, commandLine, programDirectory(), waitStatus, texts);
}

std::string describeWaitStatus(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return "was ended by signal " + std::to_string(WTERMSIG(waitStatus));
  if (WIFEXITED(waitStatus)) return "ended with status " + std::to_string(WEXITSTATUS(waitStatus));
  return "ended abnormally";
}

CommandOutcome runCommandLine(TerminalHandover& console, const std::string& commandLine,
                              const std::string& programDir, int* waitStatus, HandedTexts texts) {
  if (waitStatus != nullptr) *waitStatus = 0;
  std::string interpreter = interpreterPath();
  if (!readable(interpreter)) return CommandOutcome::NoInterpreter;

  // Everything the child needs is built before fork: after it, the child may
  // only make async-signal-safe calls.
  std::vector<std::string> args{interpreter, "-c", commandLine};
  const ProgramDirOnPath dirOnPath(programDir);
  std::vector<std::string> env = childEnvironment(dirOnPath.entry(), texts);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);

  console.suspend();
  bool started = false;
  {
    const ChildSignals waiting;
    // Exec failure comes back through this pipe; a successful exec closes it.
    int report[2];
    if (::pipe(report) == 0) {
      // Set apart from pipe() for systems without pipe2; a failure here would
      // only make the read below wait for the child's end.
      ::fcntl(report[0], F_SETFD, FD_CLOEXEC);
      ::fcntl(report[1], F_SETFD, FD_CLOEXEC);
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(report[0]);
        execChild(interpreter.c_str(), argv.data(), envp.data(), waiting.maskBefore(), report[1]);
      }
      ::close(report[1]);
      if (pid > 0) {
        int err = 0;
        ssize_t n;
        do {
          n = ::read(report[0], &err, sizeof err);
        } while (n < 0 && errno == EINTR);
        started = n == 0;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (waitStatus != nullptr) *waitStatus = status;
      }
      ::close(report[0]);
    }
  }
  console.resume();
  return started ? CommandOutcome::Ran : CommandOutcome::CannotStart;
}

}  // namespace eluvir::os
