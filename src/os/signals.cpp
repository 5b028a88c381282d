#include "os/signals.h"

#include "os/break_signal.h"

namespace eluvir::os {

namespace {

using enum SignalAct;

// What each signal does in each state. A signal not named here keeps its
// default action everywhere.
//
// Where each cell is made:
// - options: eluvir's main, installOptionSignals().
// - running: eluvir's main, RunSignals, around the whole run; the break
//   flag and its handler are break_signal.cpp's.
// - console: TerminalConsole (terminal/terminal_console.cpp) through
//   ConsoleSignals; its handlers are its own. A wait for a key holds the
//   signals that end or redraw it (signalsThatEndAWait) until the wait.
// - saving: savefile/savefile.cpp, SignalsHeld, holds the four break
//   signals while a file is swapped or rewritten, in both programs; the
//   rest is as in the console state.
// - child: runCommandLine (command.cpp) through ChildSignals; the child
//   itself gets every signal at its default (defaultSignalsInChild, and for
//   the printer command, spawned, signalsForSpawnDefaults).
// - scrivex: scrivex/main.cpp, which calls savefile's
//   removeTemporariesOnSignals() for the break signals.
//
// SIGXFSZ is ignored everywhere: a write past the file size limit (ulimit
// -f) then fails with EFBIG and takes the road of every failed write (the
// text kept in an emergency file, the message, the exit status), where the
// signal's default would end the program at once, the terminal raw and
// nothing said.
//
// SIGKILL and SIGSTOP cannot be caught: after kill -9 the terminal stays in
// the program's modes and the edit is lost; a stop is learnt of at the
// continue, when the screen is drawn anew.
// clang-format off
constexpr SignalRule kSignalRules[] = {
//  signal     name         options    running    console             saving              child               scrivex
  {SIGINT,    "SIGINT",    {byDefault, noted,     noted,              held,               ignored,            removeTemporaries}},
  {SIGQUIT,   "SIGQUIT",   {byDefault, noted,     noted,              held,               ignored,            removeTemporaries}},
  {SIGTERM,   "SIGTERM",   {byDefault, noted,     noted,              held,               noted,              removeTemporaries}},
  {SIGHUP,    "SIGHUP",    {byDefault, noted,     noted,              held,               noted,              removeTemporaries}},
  {SIGWINCH,  "SIGWINCH",  {byDefault, byDefault, redrawn,            redrawn,            redrawn,            byDefault}},
  {SIGTSTP,   "SIGTSTP",   {byDefault, byDefault, stopLater,          stopLater,          stopNow,            byDefault}},
  {SIGCONT,   "SIGCONT",   {byDefault, byDefault, redrawnOnContinue,  redrawnOnContinue,  redrawnOnContinue,  byDefault}},
  {SIGCHLD,   "SIGCHLD",   {byDefault, byDefault, byDefault,          byDefault,          held,               byDefault}},
  {SIGPIPE,   "SIGPIPE",   {byDefault, ignored,   ignored,            ignored,            ignored,            byDefault}},
  {SIGXFSZ,   "SIGXFSZ",   {ignored,   ignored,   ignored,            ignored,            ignored,            ignored}},
  {SIGSEGV,   "SIGSEGV",   {byDefault, byDefault, restoreThenCrash,   restoreThenCrash,   byDefault,          byDefault}},
  {SIGBUS,    "SIGBUS",    {byDefault, byDefault, restoreThenCrash,   restoreThenCrash,   byDefault,          byDefault}},
  {SIGFPE,    "SIGFPE",    {byDefault, byDefault, restoreThenCrash,   restoreThenCrash,   byDefault,          byDefault}},
  {SIGILL,    "SIGILL",    {byDefault, byDefault, restoreThenCrash,   restoreThenCrash,   byDefault,          byDefault}},
  {SIGABRT,   "SIGABRT",   {byDefault, byDefault, restoreThenCrash,   restoreThenCrash,   byDefault,          byDefault}},
  {SIGTRAP,   "SIGTRAP",   {byDefault, byDefault, restoreThenEnd,     restoreThenEnd,     byDefault,          byDefault}},
  {SIGSYS,    "SIGSYS",    {byDefault, byDefault, restoreThenEnd,     restoreThenEnd,     byDefault,          byDefault}},
  {SIGXCPU,   "SIGXCPU",   {byDefault, byDefault, restoreThenEnd,     restoreThenEnd,     byDefault,          byDefault}},
  {SIGALRM,   "SIGALRM",   {byDefault, byDefault, restoreThenEnd,     restoreThenEnd,     byDefault,          byDefault}},
  {SIGUSR1,   "SIGUSR1",   {byDefault, byDefault, restoreThenEnd,     restoreThenEnd,     byDefault,          byDefault}},
  {SIGUSR2,   "SIGUSR2",   {byDefault, byDefault, restoreThenEnd,     restoreThenEnd,     byDefault,          byDefault}},
  {SIGVTALRM, "SIGVTALRM", {byDefault, byDefault, restoreThenEnd,     restoreThenEnd,     byDefault,          byDefault}},
  {SIGPROF,   "SIGPROF",   {byDefault, byDefault, restoreThenEnd,     restoreThenEnd,     byDefault,          byDefault}},
  {SIGKILL,   "SIGKILL",   {byDefault, byDefault, byDefault,          byDefault,          byDefault,          byDefault}},
  {SIGSTOP,   "SIGSTOP",   {byDefault, byDefault, byDefault,          byDefault,          byDefault,          byDefault}},
};
// clang-format on

bool defaultNow(int sig) {
  struct sigaction now {};
  return ::sigaction(sig, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 &&
         now.sa_handler == SIG_DFL;
}

struct sigaction plainAction(void (*handler)(int), int flags = 0) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return action;
}

// The break handler: the other break signals wait while one is noted; no
// SA_RESTART, so that a wait for a key is cut short.
struct sigaction breakAction() {
  struct sigaction action = plainAction(noteBreak);
  for (const SignalRule& rule : kSignalRules) {
    if (rule.in(RunState::running) == noted) sigaddset(&action.sa_mask, rule.signal);
  }
  return action;
}

void replace(int sig, const struct sigaction& action, std::array<struct sigaction, NSIG>& previous,
             std::array<bool, NSIG>& changed) {
  if (sig <= 0 || sig >= NSIG) return;
  if (::sigaction(sig, &action, changed[sig] ? nullptr : &previous[sig]) == 0) changed[sig] = true;
}

void putBack(int sig, std::array<struct sigaction, NSIG>& previous,
             std::array<bool, NSIG>& changed) {
  if (!changed[sig]) return;
  ::sigaction(sig, &previous[sig], nullptr);
  changed[sig] = false;
}

}  // namespace

std::span<const SignalRule> signalRules() {
  return kSignalRules;
}

void installOptionSignals() {
  for (const SignalRule& rule : kSignalRules) {
    if (rule.in(RunState::options) == ignored) {
      const struct sigaction ignore = plainAction(SIG_IGN);
      ::sigaction(rule.signal, &ignore, nullptr);
    }
  }
}

RunSignals::RunSignals() {
  const struct sigaction onBreak = breakAction();
  const struct sigaction ignore = plainAction(SIG_IGN);
  for (const SignalRule& rule : kSignalRules) {
    switch (rule.in(RunState::running)) {
      case noted:
        replace(rule.signal, onBreak, previous_, changed_);
        break;
      case ignored:
        replace(rule.signal, ignore, previous_, changed_);
        break;
      default:
        break;
    }
  }
}

RunSignals::~RunSignals() {
  for (const SignalRule& rule : kSignalRules) putBack(rule.signal, previous_, changed_);
}

void ConsoleSignals::install(const ConsoleHandlers& handlers) {
  dying_ = handlers.dying;
  const struct sigaction dying = plainAction(handlers.dying, SA_RESETHAND | SA_NODEFER);
  for (const SignalRule& rule : kSignalRules) {
    const int sig = rule.signal;
    switch (rule.in(RunState::console)) {
      case redrawn:  // no SA_RESTART: a wait for a key is cut short
        replace(sig, plainAction(handlers.redraw), previous_, changed_);
        break;
      case stopLater:
        // Stopping is handled only where it would stop the program anyway:
        // a SIGTSTP that the shell had ignored stays ignored.
        if (defaultNow(sig)) replace(sig, plainAction(handlers.stop), previous_, changed_);
        break;
      case redrawnOnContinue:
        replace(sig, plainAction(handlers.continued), previous_, changed_);
        break;
      case restoreThenCrash:
        replace(sig, dying, previous_, changed_);
        break;
      case restoreThenEnd:
      case noted:
        // A break signal that nothing notes would end the run at once.
        if (defaultNow(sig)) replace(sig, dying, previous_, changed_);
        break;
      default:
        break;
    }
  }
}

void ConsoleSignals::restore() {
  for (const SignalRule& rule : kSignalRules) {
    const int sig = rule.signal;
    if (!changed_[sig]) continue;
    const SignalAct act = rule.in(RunState::console);
    if (act == restoreThenCrash || act == restoreThenEnd || act == noted) {
      // Only the dying handler goes; one installed since (the break
      // handlers) stays.
      struct sigaction now {};
      ::sigaction(sig, nullptr, &now);
      if (now.sa_handler != dying_ && now.sa_handler != SIG_DFL) {
        changed_[sig] = false;
        continue;
      }
    }
    putBack(sig, previous_, changed_);
  }
}

sigset_t signalsThatEndAWait() {
  sigset_t set;
  sigemptyset(&set);
  for (const SignalRule& rule : kSignalRules) {
    switch (rule.in(RunState::console)) {
      case noted:
      case redrawn:
      case stopLater:
      case redrawnOnContinue:
        sigaddset(&set, rule.signal);
        break;
      default:
        break;
    }
  }
  return set;
}

ChildSignals::ChildSignals() {
  const struct sigaction ignore = plainAction(SIG_IGN);
  sigset_t toHold;
  sigemptyset(&toHold);
  for (const SignalRule& rule : kSignalRules) {
    const SignalAct act = rule.in(RunState::child);
    if (act == ignored && rule.in(RunState::console) != ignored) {
      replace(rule.signal, ignore, previous_, changed_);
    } else if (act == held) {
      sigaddset(&toHold, rule.signal);
    }
  }
  ::sigprocmask(SIG_BLOCK, &toHold, &maskBefore_);
}

ChildSignals::~ChildSignals() {
  for (const SignalRule& rule : kSignalRules) putBack(rule.signal, previous_, changed_);
  ::sigprocmask(SIG_SETMASK, &maskBefore_, nullptr);
}

void defaultSignalsInChild(const sigset_t& mask) noexcept {
  const struct sigaction dflt = plainAction(SIG_DFL);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dflt, nullptr);
  }
  sigset_t unblocked = mask;
  for (const SignalRule& rule : kSignalRules) {
    if (rule.in(RunState::child) == held) sigdelset(&unblocked, rule.signal);
  }
  ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
}

sigset_t signalsForSpawnDefaults() {
  sigset_t set;
  sigfillset(&set);
  sigdelset(&set, SIGKILL);
  sigdelset(&set, SIGSTOP);
  return set;
}

void ignoreBrokenPipes() {
  if (!defaultNow(SIGPIPE)) return;  // someone chose already
  const struct sigaction ignore = plainAction(SIG_IGN);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

void stopAsByDefault() noexcept {
  const struct sigaction dflt = plainAction(SIG_DFL);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &dflt, &ours);
  sigset_t tstp, before;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &tstp, &before);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace eluvir::os
