#include "os/break_signal.h"

#include <atomic>
#include <csignal>

namespace eluvir::os {

namespace {

// The program's only global: a signal handler can reach nothing else. One
// bit for each kind of break that arrived; a lock-free atomic is
// async-signal-safe, and it keeps the compiler from caching the bits across
// a blocking call.
constexpr int kInterruptBit = 1, kTerminateBit = 2, kHangupBit = 4;
std::atomic<int> breakBits{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void noteBreak(int sig) noexcept {
  const int bit = sig == SIGHUP ? kHangupBit : sig == SIGTERM ? kTerminateBit : kInterruptBit;
  breakBits.fetch_or(bit, std::memory_order_relaxed);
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

}  // namespace eluvir::os
