#include "base/fd_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch.h"

namespace eluvir::base {
namespace {

// A system that answers each call with the next of its scripted steps: a
// number of bytes at most, or an error; past the script, every call moves
// all it is asked for. What was written or what is there to read is kept.
struct FakeSystem {
  struct Step {
    ssize_t most;  // bytes the call moves at most, or -1
    int error = 0;
  };
  std::deque<Step> steps;
  std::string written;
  std::string source;  // what reads give, from the start
  std::size_t readAt = 0;
  int calls = 0;
  std::vector<std::size_t> asked;  // what each call asked for

  ssize_t take(std::size_t n) {
    ++calls;
    asked.push_back(n);
    if (steps.empty()) return static_cast<ssize_t>(n);
    const Step s = steps.front();
    steps.pop_front();
    if (s.most < 0) {
      errno = s.error;
      return -1;
    }
    return std::min(static_cast<ssize_t>(n), s.most);
  }
  auto writer() {
    return [this](const char* p, std::size_t n, std::size_t done) {
      EXPECT_EQ(done, written.size());
      const ssize_t k = take(n);
      if (k > 0) written.append(p, static_cast<std::size_t>(k));
      return k;
    };
  }
  auto reader() {
    return [this](char* p, std::size_t n, std::size_t done) {
      EXPECT_EQ(done, readAt);
      ssize_t k = take(std::min(n, source.size() - readAt));
      if (k > 0) {
        source.copy(p, static_cast<std::size_t>(k), readAt);
        readAt += static_cast<std::size_t>(k);
      }
      return k;
    };
  }
};

constexpr FakeSystem::Step kInterrupted{-1, EINTR};

bool breakPending = false;
bool aBreakIsPending() {
  return breakPending;
}

class FdIoLoops : public testing::Test {
 protected:
  void SetUp() override { breakPending = false; }
  FakeSystem sys;
};

TEST_F(FdIoLoops, AWriteGoesOnThroughInterruptionsAndShortWrites) {
  sys.steps = {{3}, kInterrupted, {1}, kInterrupted, kInterrupted, {4}};
  EXPECT_TRUE(fd_io::writeLoop(sys.writer(), "the whole text", nullptr));
  EXPECT_EQ(sys.written, "the whole text");
  // A caller with a break check goes on the same while no break is pending.
  FakeSystem again;
  again.steps = {{3}, kInterrupted, {1}};
  EXPECT_TRUE(fd_io::writeLoop(again.writer(), "the whole text", aBreakIsPending));
  EXPECT_EQ(again.written, "the whole text");
}

TEST_F(FdIoLoops, ABreakEndsAnInterruptedWrite) {
  breakPending = true;
  sys.steps = {kInterrupted};
  errno = 0;
  EXPECT_FALSE(fd_io::writeLoop(sys.writer(), "text", aBreakIsPending));
  EXPECT_EQ(errno, EINTR);
  EXPECT_EQ(sys.calls, 1);
  EXPECT_EQ(sys.written, "");
}

TEST_F(FdIoLoops, ABreakEndsAWriteCutShort) {
  // The rest would wait again for a reader that takes nothing.
  breakPending = true;
  sys.steps = {{2}};
  errno = 0;
  EXPECT_FALSE(fd_io::writeLoop(sys.writer(), "text", aBreakIsPending));
  EXPECT_EQ(errno, EINTR);
  EXPECT_EQ(sys.written, "te");
  EXPECT_EQ(sys.calls, 1);
  // A write that took everything succeeded, whatever is pending now.
  FakeSystem whole;
  EXPECT_TRUE(fd_io::writeLoop(whole.writer(), "text", aBreakIsPending));
}

TEST_F(FdIoLoops, AFailedWriteIsNotTriedAgain) {
  sys.steps = {{1}, {-1, EPIPE}};
  EXPECT_FALSE(fd_io::writeLoop(sys.writer(), "text", nullptr));
  EXPECT_EQ(errno, EPIPE);
  EXPECT_EQ(sys.calls, 2);
  // A write that takes nothing and gives no reason is a full disk, never
  // a loop without end.
  FakeSystem full;
  full.steps = {{0}};
  EXPECT_FALSE(fd_io::writeLoop(full.writer(), "text", nullptr));
  EXPECT_EQ(errno, ENOSPC);
}

TEST_F(FdIoLoops, AReadGoesOnToTheEndThroughInterruptions) {
  sys.source = "all of the input";
  sys.steps = {{4}, kInterrupted, {2}, kInterrupted};
  std::string out = "kept:";
  EXPECT_TRUE(fd_io::readLoop(sys.reader(), out, 1000, aBreakIsPending));
  EXPECT_EQ(out, "kept:all of the input");
}

TEST_F(FdIoLoops, AReadAsksForNoMoreThanTheLimit) {
  sys.source = "0123456789";
  sys.steps = {{3}};
  std::string out;
  EXPECT_TRUE(fd_io::readLoop(sys.reader(), out, 5, nullptr));
  EXPECT_EQ(out, "01234");
  ASSERT_EQ(sys.asked.size(), 2U);
  EXPECT_EQ(sys.asked[0], 5U);
  EXPECT_EQ(sys.asked[1], 2U);
}

TEST_F(FdIoLoops, ABreakEndsAnInterruptedReadKeepingWhatCame) {
  sys.source = "some input";
  sys.steps = {{4}, kInterrupted};
  breakPending = true;
  std::string out;
  errno = 0;
  EXPECT_FALSE(fd_io::readLoop(sys.reader(), out, 1000, aBreakIsPending));
  EXPECT_EQ(errno, EINTR);
  EXPECT_EQ(out, "some");
  // A failure is reported as one, never as the end of the input.
  FakeSystem failing;
  failing.source = "some input";
  failing.steps = {{4}, {-1, EIO}};
  std::string got;
  EXPECT_FALSE(fd_io::readLoop(failing.reader(), got, 1000, nullptr));
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(got, "some");
}

TEST_F(FdIoLoops, OneCallIsMadeAgainOnlyWhileTheRuleSaysSo) {
  int calls = 0;
  const auto interruptedTwice = [&calls]() -> ssize_t {
    if (++calls <= 2) {
      errno = EINTR;
      return -1;
    }
    return 7;
  };
  EXPECT_EQ(fd_io::retried(interruptedTwice, aBreakIsPending), 7);
  EXPECT_EQ(calls, 3);
  calls = 0;
  breakPending = true;
  EXPECT_EQ(fd_io::retried(interruptedTwice, aBreakIsPending), -1);
  EXPECT_EQ(errno, EINTR);
  EXPECT_EQ(calls, 1);
}

// The same functions on real descriptors.
TEST(FdIo, APipeCarriesMoreThanItHoldsWhole) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string text;
  for (int i = 0; text.size() < (1U << 20); ++i) text += std::to_string(i) + ' ';
  std::string got;
  bool readOk = false;
  std::thread reader([&] {
    readOk = readAll(fds[0], got);
    ::close(fds[0]);
  });
  const bool writeOk = writeAll(fds[1], text);
  ::close(fds[1]);
  reader.join();
  EXPECT_TRUE(writeOk);
  EXPECT_TRUE(readOk);
  EXPECT_EQ(got, text);
}

TEST(FdIo, TransfersAtAnOffsetLeaveTheFilePositionAlone) {
  testing_support::ScratchDir dir("fd-io");
  const std::string path = (dir.path() / "file").string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(writeAll(fd, "0123456789"));
  ASSERT_TRUE(writeAllAt(fd, "ab", 3));
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 10);
  std::string out;
  ASSERT_TRUE(readAllAt(fd, 2, out, 4));
  EXPECT_EQ(out, "2ab5");
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 10);
  // The bounded read: one byte more than a limit tells "exactly" from "more".
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  std::string whole;
  ASSERT_TRUE(readAll(fd, whole, 11));
  EXPECT_EQ(whole, "012ab56789");
  char buffer[4];
  EXPECT_EQ(readSome(fd, buffer, sizeof buffer), 0);  // at the end
  ::close(fd);
  errno = 0;
  EXPECT_FALSE(readAll(fd, whole));
  EXPECT_EQ(errno, EBADF);
  EXPECT_FALSE(writeAll(fd, "x"));
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace eluvir::base
