#pragma once
// Ctrl-Break on a terminal: SIGINT, SIGQUIT, SIGTERM and SIGHUP are noted
// when they arrive and acted on at the display layer's next check.

#include <array>
#include <csignal>

namespace eluvir::os {

/// What a noted break was: the user's Ctrl-Break (SIGINT, SIGQUIT), the
/// terminal gone (SIGHUP, or its input ended), or the program told to end
/// (SIGTERM). The run ends the same way after each, but only after the
/// last two does it keep the edit in progress.
enum class BreakCause { none, interrupt, hangup, terminate };

/// Installs the break handlers: each of the four signals sets the flag. They
/// are installed without SA_RESTART, so a blocking poll or read returns with
/// EINTR and the waiting code gets to check the flag at once.
void installBreakSignals();

/// True once a break signal has arrived since the start (or the last clear).
bool breakSignalled();

/// Which break the signals that arrived stand for: SIGHUP a hang-up, else
/// SIGTERM a termination, else SIGINT or SIGQUIT an interruption.
BreakCause signalledBreak();

/// Forgets a noted break; for a fresh start, such as the next test.
void clearBreakSignal();

/// The break handlers for the lifetime of the object: installs them and puts
/// back the handling that was in force before, as the end of a run does.
class BreakSignals {
 public:
  BreakSignals();
  ~BreakSignals();
  BreakSignals(const BreakSignals&) = delete;
  BreakSignals& operator=(const BreakSignals&) = delete;

 private:
  std::array<struct sigaction, 4> previous_{};
};

}  // namespace eluvir::os
