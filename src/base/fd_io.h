#pragma once
// Reading and writing a file descriptor whole, under one rule for signals.
//
// A signal that arrives during a read or a write interrupts it: the call
// fails with EINTR, or a write returns having taken only part of the bytes.
// The rule: the transfer goes on, unless the caller gives a `stop` check and
// it says that the interruption is to be seen. The break signal is installed
// without SA_RESTART precisely so that a read or write that waits (a printer
// command that does not read, a serial line held by flow control, a pipe
// that never ends) returns and the break can be acted on; a caller that must
// give way to a break passes the break check, every other caller passes
// nothing and its transfer is never cut short by a signal.

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace eluvir::base {

/// Asked after a signal has interrupted a transfer: true when the caller
/// must see the interruption, and the transfer then fails with errno EINTR.
using StopCheck = bool (*)();

/// Writes all of `data`; false with errno when a write fails (ENOSPC when the
/// system takes nothing and gives no reason) or `stop` ends it.
[[nodiscard]] bool writeAll(int fd, std::string_view data, StopCheck stop = nullptr);

/// The same at `offset` of a file (pwrite), which leaves its position alone.
[[nodiscard]] bool writeAllAt(int fd, std::string_view data, off_t offset,
                              StopCheck stop = nullptr);

/// Appends to `out` what the descriptor gives until its end, or until `limit`
/// bytes have been read; false with errno when a read fails or `stop` ends
/// it (what was read so far stays in `out`). A caller that must tell a text
/// of exactly `limit` bytes from a longer one asks for one byte more.
[[nodiscard]] bool readAll(int fd, std::string& out,
                           std::size_t limit = std::numeric_limits<std::size_t>::max(),
                           StopCheck stop = nullptr);

/// The same from `offset` of a file (pread), which leaves its position alone.
[[nodiscard]] bool readAllAt(int fd, off_t offset, std::string& out, std::size_t limit,
                             StopCheck stop = nullptr);

/// One read of at most `size` bytes under the same rule: the bytes read (0 at
/// the end), or -1 with errno.
[[nodiscard]] ssize_t readSome(int fd, char* buffer, std::size_t size, StopCheck stop = nullptr);

namespace fd_io {

// The loops themselves, over any call that moves bytes, so that a test can
// give them a system that interrupts and cuts short at will. `move(p, n,
// done)` transfers at most n bytes at p, `done` bytes having gone before, and
// returns what ::read or ::write would.

// True when an interruption is to end the transfer (errno is then EINTR).
inline bool stops(StopCheck stop) {
  if (stop == nullptr || !stop()) return false;
  errno = EINTR;
  return true;
}

// One call, made again for as long as signals interrupt it and `stop` lets
// it go on: what the call returns, or -1 with errno.
template <class Call>
[[nodiscard]] ssize_t retried(Call call, StopCheck stop) {
  for (;;) {
    const ssize_t n = call();
    if (n >= 0 || errno != EINTR || stops(stop)) return n;
  }
}

template <class Move>
[[nodiscard]] bool writeLoop(Move move, std::string_view data, StopCheck stop) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = move(data.data() + done, data.size() - done, done);
    if (n < 0) {
      if (errno != EINTR || stops(stop)) return false;
      continue;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
    // A write cut short by a signal returns what it took so far; the rest
    // would wait again, as long as the reader takes nothing.
    if (done < data.size() && stops(stop)) return false;
  }
  return true;
}

template <class Move>
[[nodiscard]] bool readLoop(Move move, std::string& out, std::size_t limit, StopCheck stop) {
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  const std::size_t start = out.size();
  std::size_t done = 0;
  bool ok = true;
  while (done < limit) {
    const std::size_t want = std::min(limit - done, std::max(kPiece, done));
    out.resize(start + done + want);
    const ssize_t n = move(out.data() + start + done, want, done);
    if (n < 0) {
      if (errno == EINTR && !stops(stop)) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(start + done);
  return ok;
}

}  // namespace fd_io
}  // namespace eluvir::base
