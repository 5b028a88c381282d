#pragma once
// Running a command line through the command interpreter, with the terminal
// handed to the child for the time it runs.

#include <string>

namespace eluvir::os {

/// The terminal as a child process needs it: handed over in its normal modes
/// before the child starts, taken back and redrawn when it has ended. The
/// console is one.
class TerminalHandover {
 public:
  virtual ~TerminalHandover() = default;
  virtual void suspend() = 0;
  virtual void resume() = 0;
};

/// What the child is told of the texts it is handed (SCRIVEX_INPUT): that
/// they are in the font code, or to tell by the text itself (a document read
/// as UTF-8 with nothing typed into it in the font code).
enum class HandedTexts { FontCode, Decide };

/// How a command line fared. The child's exit code is not part of it.
enum class CommandOutcome {
  Ran,            // the interpreter ran and has ended
  NoInterpreter,  // the interpreter's file cannot be opened for reading: nothing ran
  CannotStart,    // the interpreter could not be executed
};

/// The command interpreter: the value of COMSPEC, or /bin/sh when it is not set.
std::string interpreterPath();

/// Runs `<interpreter> -c <commandLine>`, the interpreter being the value of
/// COMSPEC, or /bin/sh when COMSPEC is not set. When the interpreter's file
/// cannot be opened for reading the console is left untouched. Otherwise the
/// console is suspended for the child and resumed when it has ended; the
/// directory that holds the running program goes first on the child's PATH,
/// so the programs installed beside it are found, and SCRIVEX_INPUT tells
/// the transliterator what the texts it is handed are in (`texts`; the
/// user's own setting never decides for the program). While the child runs
/// the program ignores SIGINT and SIGQUIT, as system() does; the child
/// starts with the default handling of every signal (signals.h says what
/// each does when). When `waitStatus` is given, it receives the child's wait
/// status (0: it exited with status 0) after Ran.
CommandOutcome runCommandLine(TerminalHandover& console, const std::string& commandLine,
                              int* waitStatus = nullptr, HandedTexts texts = HandedTexts::FontCode);

/// The same with the directory put first on PATH given (tests use their own).
CommandOutcome runCommandLine(TerminalHandover& console, const std::string& commandLine,
                              const std::string& programDir, int* waitStatus = nullptr,
                              HandedTexts texts = HandedTexts::FontCode);

/// A wait status in words, for a report: "ended with status 1", "was ended
/// by signal 15".
std::string describeWaitStatus(int waitStatus);

}  // namespace eluvir::os
