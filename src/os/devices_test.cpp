#include "os/devices.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "os/break_signal.h"
#include "os/signals.h"

namespace eluvir::os {
namespace {

namespace fs = std::filesystem;

/// A temp directory for one test, removed afterwards.
class SystemDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "eluvir-devices-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = fs::canonical(pattern);
  }
  void TearDown() override { fs::remove_all(root_); }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A printer that keeps what it is fed in a file.
  std::unique_ptr<DeviceOpener> printerInto(const fs::path& file, const std::string& more = "") {
    return systemDevices({{"sh", "-c", "cat > '" + file.string() + "'" + more}, ""});
  }
  fs::path root_;
};

const std::string kAllBytes = [] {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}();

TEST_F(SystemDevicesTest, PrinterCommandGetsEveryByteOnItsInput) {
  auto devices = printerInto(root_ / "printed");
  auto printer = devices->openPrinter();
  ASSERT_NE(printer, nullptr);
  EXPECT_TRUE(printer->write("line one\r\n"));
  EXPECT_TRUE(printer->write(kAllBytes));
  EXPECT_TRUE(printer->close());
  EXPECT_EQ(read(root_ / "printed"), "line one\r\n" + kAllBytes);
  EXPECT_FALSE(printer->write("late")) << "a closed device takes nothing";
}

TEST_F(SystemDevicesTest, PrinterThatCannotBeStartedIsNotOpened) {
  auto devices = systemDevices({{"no-such-printer-command-here"}, ""});
  EXPECT_EQ(devices->openPrinter(), nullptr);
}

TEST_F(SystemDevicesTest, PrinterThatEndsEarlyFailsTheWriteWithoutKillingUs) {
  auto devices = systemDevices({{"true"}, ""});
  auto printer = devices->openPrinter();
  ASSERT_NE(printer, nullptr);
  // More than any pipe holds: the writes must meet the closed pipe.
  const std::string chunk(1 << 16, 'x');
  bool failed = false;
  for (int i = 0; i < 64 && !failed; ++i) failed = !printer->write(chunk);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(printer->close());
}

TEST_F(SystemDevicesTest, PrinterCommandFailingFailsTheClose) {
  auto devices = printerInto(root_ / "printed", "; exit 1");
  auto printer = devices->openPrinter();
  ASSERT_NE(printer, nullptr);
  EXPECT_TRUE(printer->write("text"));
  EXPECT_FALSE(printer->close());
}

TEST_F(SystemDevicesTest, PrinterCommandStartsWithDefaultSignalHandling) {
  // The run ignores SIGPIPE and SIGXFSZ (and opening a printer SIGPIPE); the
  // command must not inherit that.
  const RunSignals signals;
  for (const char* sig : {"PIPE", "XFSZ"}) {
    SCOPED_TRACE(sig);
    const fs::path survived = root_ / (std::string("survived-") + sig);
    for (int round = 0; round < 2; ++round) {
      auto devices = systemDevices(
          {{"sh", "-c", std::string("kill -") + sig + " $$; echo > '" + survived.string() + "'"},
           ""});
      auto printer = devices->openPrinter();
      ASSERT_NE(printer, nullptr);
      EXPECT_FALSE(printer->close());
      EXPECT_FALSE(fs::exists(survived));
    }
  }
}

TEST_F(SystemDevicesTest, PrinterMessagesStayOffTheScreen) {
  // lp reports its request id on standard output; the terminal must not get it.
  auto devices = systemDevices(
      {{"sh", "-c",
        "cat > /dev/null; echo 1 $(readlink /proc/$$/fd/1) 2 $(readlink /proc/$$/fd/2) > '" +
            (root_ / "fds").string() + "'"},
       ""});
  auto printer = devices->openPrinter();
  ASSERT_NE(printer, nullptr);
  EXPECT_TRUE(printer->close());
  const std::string fds = read(root_ / "fds");
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc here";
  EXPECT_EQ(fds, "1 /dev/null 2 /dev/null\n");
}

TEST_F(SystemDevicesTest, ABreakEndsAWriteThatThePrinterDoesNotTake) {
  // A printer command that reads nothing: the pipe fills and the write
  // waits, until a break comes; neither the write nor the close waits for
  // the command after it.
  const fs::path started = root_ / "started";
  ASSERT_EQ(::mkfifo(started.c_str(), 0600), 0);
  auto devices =
      systemDevices({{"sh", "-c", "echo $$ > '" + started.string() + "'; exec sleep 30"}, ""});
  RunSignals signals;
  clearBreakSignal();
  auto printer = devices->openPrinter();
  ASSERT_NE(printer, nullptr);
  // The command's process id comes through a FIFO, read once it is written.
  const pid_t command = static_cast<pid_t>(std::stol("0" + read(started)));
  ASSERT_GT(command, 0);
  // A break that comes before the write waits is only noted, and the write
  // would wait on; so the breaks go on until the write has returned, and one
  // of them finds it waiting, however the two threads are scheduled.
  const pthread_t writer = ::pthread_self();
  std::atomic<bool> returned{false};
  std::thread breaker([writer, &returned] {
    while (!returned.load()) {
      ::pthread_kill(writer, SIGINT);
      std::this_thread::yield();
    }
  });
  const bool written = printer->write(std::string(1 << 20, 'x'));
  returned = true;
  breaker.join();
  EXPECT_FALSE(written);
  EXPECT_TRUE(breakSignalled());
  EXPECT_FALSE(printer->close());
  clearBreakSignal();
  // The command is our child: until it is reaped, even its zombie answers a
  // kill, so ask whether it has ended instead.
  int status = 0;
  EXPECT_EQ(::waitpid(command, &status, WNOHANG), 0) << "the write waited for the command to end";
  ::kill(command, SIGKILL);
  ::waitpid(command, &status, 0);
}

TEST_F(SystemDevicesTest, SerialPortFileGetsTheBytes) {
  const fs::path port = root_ / "port";
  std::ofstream(port).close();
  auto devices = systemDevices({{"lp"}, port.string()});
  auto serial = devices->openSerial();
  ASSERT_NE(serial, nullptr);
  EXPECT_TRUE(serial->write(kAllBytes));
  EXPECT_TRUE(serial->close());
  EXPECT_EQ(read(port), kAllBytes);
}

TEST_F(SystemDevicesTest, SerialPortThatCannotBeOpenedIsNotOpened) {
  auto devices = systemDevices({{"lp"}, (root_ / "no" / "port").string()});
  EXPECT_EQ(devices->openSerial(), nullptr);
}

TEST_F(SystemDevicesTest, SerialLineIsSetToPassBytesUnchanged) {
  // A pseudo-terminal stands in for the serial line: by default it would turn
  // LF into CR LF on the way out.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  auto devices = systemDevices({{"lp"}, slave});
  auto serial = devices->openSerial();
  ASSERT_NE(serial, nullptr);
  EXPECT_TRUE(serial->write("a\nb\xe9"));
  std::string got;
  pollfd pfd{master, POLLIN, 0};
  while (got.size() < 4 && ::poll(&pfd, 1, 2000) > 0) {
    char buf[64];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, "a\nb\xe9");
  EXPECT_TRUE(serial->close());
  ::close(master);
}

TEST(FirstSerialPort, IsTheSystemsFirstPort) {
#if defined(__APPLE__)
  EXPECT_TRUE(firstSerialPort().empty() || firstSerialPort().starts_with("/dev/cu."));
#else
  EXPECT_EQ(firstSerialPort(), "/dev/ttyS0");
#endif
}

TEST(RecordingDevicesTest, KeepsWhatEachKindReceived) {
  RecordingDevices devices;
  auto printer = devices.openPrinter();
  auto serial = devices.openSerial();
  ASSERT_NE(printer, nullptr);
  ASSERT_NE(serial, nullptr);
  EXPECT_EQ(devices.openNow(), 2);
  EXPECT_TRUE(printer->write("to the printer"));
  EXPECT_TRUE(serial->write("to the port"));
  EXPECT_TRUE(printer->close());
  auto again = devices.openPrinter();
  EXPECT_TRUE(again->write(", more"));
  EXPECT_EQ(devices.printed(), "to the printer, more");
  EXPECT_EQ(devices.sentToSerial(), "to the port");
  EXPECT_EQ(devices.printerOpens(), 2);
  EXPECT_EQ(devices.serialOpens(), 1);
  EXPECT_EQ(devices.closes(), 1);
  EXPECT_FALSE(printer->write("after close"));
  again.reset();  // dropped without close: no longer open, not counted as closed
  EXPECT_EQ(devices.openNow(), 1);
  EXPECT_EQ(devices.closes(), 1);
}

TEST(RecordingDevicesTest, RefusesAndFailsOnRequest) {
  RecordingDevices devices;
  devices.refuseOpening();
  EXPECT_EQ(devices.openPrinter(), nullptr);
  EXPECT_EQ(devices.openSerial(), nullptr);
  devices.refuseOpening(false);
  auto printer = devices.openPrinter();
  ASSERT_NE(printer, nullptr);
  devices.failWrites();
  EXPECT_FALSE(printer->write("lost"));
  EXPECT_FALSE(printer->close());
  EXPECT_EQ(devices.printed(), "");
}

TEST(RecordingDevicesTest, DevicesOutliveTheirOpener) {
  std::unique_ptr<Device> printer;
  {
    RecordingDevices devices;
    printer = devices.openPrinter();
  }
  EXPECT_TRUE(printer->write("still fine"));
  EXPECT_TRUE(printer->close());
}

}  // namespace
}  // namespace eluvir::os
