#pragma once
// Ctrl-Break on a terminal: SIGINT, SIGQUIT, SIGTERM and SIGHUP are noted
// when they arrive and acted on at the display layer's next check. The
// handler is installed with the rest of the run's signals (signals.h).

namespace eluvir::os {

/// What a noted break was: the user's Ctrl-Break (SIGINT, SIGQUIT), the
/// terminal gone (SIGHUP, or its input ended), or the program told to end
/// (SIGTERM). The run ends the same way after each, but only after the
/// last two does it keep the edit in progress.
enum class BreakCause { none, interrupt, hangup, terminate };

/// The break handler: notes `sig` as the break it stands for.
/// Async-signal-safe.
void noteBreak(int sig) noexcept;

/// True once a break signal has arrived since the start (or the last clear).
bool breakSignalled();

/// Which break the signals that arrived stand for: SIGHUP a hang-up, else
/// SIGTERM a termination, else SIGINT or SIGQUIT an interruption.
BreakCause signalledBreak();

/// Forgets a noted break; for a fresh start, such as the next test.
void clearBreakSignal();

}  // namespace eluvir::os
