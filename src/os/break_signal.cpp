#include "os/break_signal.h"

#include <atomic>

namespace eluvir::os {

namespace {

constexpr std::array<int, 4> kBreakSignals{SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The program's only global: a signal handler can reach nothing else. One
// bit for each kind of break that arrived; a lock-free atomic is
// async-signal-safe, and it keeps the compiler from caching the bits across
// a blocking call.
constexpr int kInterruptBit = 1, kTerminateBit = 2, kHangupBit = 4;
std::atomic<int> breakBits{0};
static_assert(std::atomic<int>::is_always_lock_free);

void noteBreak(int sig) {
  const int bit = sig == SIGHUP ? kHangupBit : sig == SIGTERM ? kTerminateBit : kInterruptBit;
  breakBits.fetch_or(bit, std::memory_order_relaxed);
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
  return breakBits.load(std::memory_order_relaxed) != 0;
}

BreakCause signalledBreak() {
  const int bits = breakBits.load(std::memory_order_relaxed);
  if (bits & kHangupBit) return BreakCause::hangup;
  if (bits & kTerminateBit) return BreakCause::terminate;
  if (bits & kInterruptBit) return BreakCause::interrupt;
  return BreakCause::none;
}

void clearBreakSignal() {
  breakBits.store(0, std::memory_order_relaxed);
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

}  // namespace eluvir::os
