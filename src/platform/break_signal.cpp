#include "platform/break_signal.h"

#include <atomic>

namespace eluvir::platform {

namespace {

constexpr std::array<int, 4> kBreakSignals{SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The program's only global: a signal handler can reach nothing else.
// A lock-free atomic is async-signal-safe, and it keeps the compiler from
// caching the flag across a blocking call.
std::atomic<bool> breakFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void noteBreak(int) {
  breakFlag.store(true, std::memory_order_relaxed);
}

struct sigaction breakAction() {
  struct sigaction action {};
  action.sa_handler = noteBreak;
  sigemptyset(&action.sa_mask);
  // The other break signals wait while one is noted; no SA_RESTART, so that
  // a wait for a key is cut short.
  for (int sig : kBreakSignals) sigaddset(&action.sa_mask, sig);
  action.sa_flags = 0;
  return action;
}

}  // namespace

void installBreakSignals() {
  const struct sigaction action = breakAction();
  for (int sig : kBreakSignals) sigaction(sig, &action, nullptr);
}

bool breakSignalled() {
  return breakFlag.load(std::memory_order_relaxed);
}

void clearBreakSignal() {
  breakFlag.store(false, std::memory_order_relaxed);
}

BreakSignals::BreakSignals() {
  const struct sigaction action = breakAction();
  for (std::size_t i = 0; i < kBreakSignals.size(); ++i)
    sigaction(kBreakSignals[i], &action, &previous_[i]);
}

BreakSignals::~BreakSignals() {
  for (std::size_t i = 0; i < kBreakSignals.size(); ++i)
    sigaction(kBreakSignals[i], &previous_[i], nullptr);
}

}  // namespace eluvir::platform
