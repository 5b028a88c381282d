#pragma once
// What every signal does in every state of a run, in one table (signals.cpp,
// kSignalRules), and the code that installs it: the run's own handlers, the
// console's while it has the terminal, the changes while a child runs, and
// what a child starts with. The other modules call this; only the crash-safe
// writer (savefile, shared with scrivex and below this layer) keeps its own
// few lines, which the table's `saving` and `scrivex` columns describe.

#include <signal.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace eluvir::os {

/// What a signal does in one state.
enum class SignalAct : std::uint8_t {
  byDefault,          // the system's default action
  ignored,            // a write it would stop fails instead and is reported like any failure
  noted,              // a break: noted, and the run ends at the next check (break_signal.h)
  redrawn,            // the size is looked at again and the screen drawn anew
  stopLater,          // the stop waits for the next look at the keyboard, which first gives
                      // the terminal back in the shell's modes
  stopNow,            // the process stops at once: no terminal modes of its own to put back
  redrawnOnContinue,  // the program's terminal modes come back and the screen is drawn anew
  restoreThenCrash,   // a fault of the program's own (a bad address, an abort): the terminal
                      // is put back, then the default action; installed even over an ignoring
  restoreThenEnd,     // another signal whose default ends the program: the terminal is put
                      // back, then the default action; one already ignored or handled when
                      // the console starts stays so
  held,               // blocked for the state's length, acted on as the next state says
  removeTemporaries,  // its temporary files removed, then the default action; one ignored
                      // when the program starts stays ignored
};

/// The states of a run that change what a signal does. A child, whichever
/// it is (the interpreter of the hand-off or of a command, the printer
/// command), starts with every signal at its default action.
enum class RunState : std::uint8_t {
  options,  // eluvir --help, --version, --install-font
  running,  // eluvir's run before the console has the terminal, and after it let go
  console,  // the console has the terminal: every screen, the editor, the menus
  saving,   // a file being swapped or rewritten in place (savefile), in either program
  child,    // a command or the transliterator has the terminal; eluvir waits for it
  scrivex,  // the transliterator, run by the hand-off or on its own
};
inline constexpr std::size_t kRunStates = 6;

/// One signal's row of the table.
struct SignalRule {
  int signal;
  std::string_view name;
  std::array<SignalAct, kRunStates> acts;
  constexpr SignalAct in(RunState state) const { return acts[static_cast<std::size_t>(state)]; }
};

/// The table, one row a signal, in the order of the header's states.
std::span<const SignalRule> signalRules();

/// The `options` column for the rest of the process: SIGXFSZ ignored, so
/// that a write past the file size limit fails with EFBIG and is reported.
void installOptionSignals();

/// The `running` column for the object's lifetime: the break signals noted
/// (without SA_RESTART, so that a blocking call returns with EINTR and the
/// waiting code checks the break at once), SIGPIPE and SIGXFSZ ignored (a
/// write to a closed pipe or past the file size limit fails instead). What
/// was in force before comes back when it goes, at the very end of a run.
class RunSignals {
 public:
  RunSignals();
  ~RunSignals();
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;

 private:
  std::array<struct sigaction, NSIG> previous_{};
  std::array<bool, NSIG> changed_{};
};

/// The console's handlers; they live with the console, as they reach the
/// terminal state it keeps for them.
struct ConsoleHandlers {
  void (*redraw)(int);     // SIGWINCH
  void (*stop)(int);       // SIGTSTP
  void (*continued)(int);  // SIGCONT
  void (*dying)(int);      // restores the terminal and raises the signal again
};

/// The `console` column's own handlers, from `install` to `restore`. The
/// dying handler goes in with SA_RESETHAND | SA_NODEFER, so that raising the
/// signal again inside it takes the default action at once; it also goes on
/// every noted break signal that nothing handles (a console without the
/// run's handlers). A break handler installed since stays at the restore.
class ConsoleSignals {
 public:
  ConsoleSignals() = default;
  ~ConsoleSignals() { restore(); }
  ConsoleSignals(const ConsoleSignals&) = delete;
  ConsoleSignals& operator=(const ConsoleSignals&) = delete;
  void install(const ConsoleHandlers& handlers);
  void restore();

 private:
  void (*dying_)(int) = nullptr;
  std::array<struct sigaction, NSIG> previous_{};
  std::array<bool, NSIG> changed_{};
};

/// The signals that end or redraw a wait for a key (the `console` column's
/// noted, redrawn and stop cells): held between a look at them and the wait,
/// and let through only during it, so none can slip in between.
sigset_t signalsThatEndAWait();

/// The `child` column's changes for the object's lifetime: SIGINT and SIGQUIT
/// ignored (the child gets them from the terminal), SIGCHLD held, as system()
/// does.
class ChildSignals {
 public:
  ChildSignals();
  ~ChildSignals();
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;
  /// The mask in force before, for the child.
  const sigset_t& maskBefore() const { return maskBefore_; }

 private:
  std::array<struct sigaction, NSIG> previous_{};
  std::array<bool, NSIG> changed_{};
  sigset_t maskBefore_{};
};

/// In a child between fork and exec (async-signal-safe): every signal at its
/// default action (an ignored one would stay ignored across exec), and the
/// mask `mask` without SIGCHLD.
void defaultSignalsInChild(const sigset_t& mask) noexcept;

/// The set a spawned child gets at its default action: every signal.
sigset_t signalsForSpawnDefaults();

/// SIGPIPE ignored where nothing chose before, as the run ignores it: for a
/// printer opened outside a run (tests).
void ignoreBrokenPipes();

/// Stops the process as SIGTSTP's default action does and returns once it is
/// continued (at once where the default does not stop: an orphaned process
/// group). Async-signal-safe: the stop handler calls it.
void stopAsByDefault() noexcept;

}  // namespace eluvir::os
