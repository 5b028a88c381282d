/*
 * Binds the loops of fd_io to the system calls. Each function wraps one call in a lambda and
 * leaves short transfers, interruptions and the stop check to the shared loop or to retried.
 */
#include "base/fd_io.h"

#include <unistd.h>

namespace eluvir::base {

bool writeAll(int fd, std::string_view data, StopCheck stop) {
  return fd_io::writeLoop(
      [fd](const char* p, std::size_t n, std::size_t) { return ::write(fd, p, n); }, data, stop);
}

bool writeAllAt(int fd, std::string_view data, off_t offset, StopCheck stop) {
  return fd_io::writeLoop(
      [fd, offset](const char* p, std::size_t n, std::size_t done) {
        // The loop passes in how much has gone before, so the rest after a short write lands right
        // behind it: offset 3 with 2 bytes done writes at 5.
        return ::pwrite(fd, p, n, offset + static_cast<off_t>(done));
      },
      data, stop);
}

bool readAll(int fd, std::string& out, std::size_t limit, StopCheck stop) {
  return fd_io::readLoop([fd](char* p, std::size_t n, std::size_t) { return ::read(fd, p, n); },
                         out, limit, stop);
}

bool readAllAt(int fd, off_t offset, std::string& out, std::size_t limit, StopCheck stop) {
  return fd_io::readLoop(
      [fd, offset](char* p, std::size_t n, std::size_t done) {
        return ::pread(fd, p, n, offset + static_cast<off_t>(done));
      },
      out, limit, stop);
}

ssize_t readSome(int fd, char* buffer, std::size_t size, StopCheck stop) {
  return fd_io::retried([&] { return ::read(fd, buffer, size); }, stop);
}

}  // namespace eluvir::base
