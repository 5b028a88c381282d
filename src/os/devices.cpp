#include "os/devices.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#if defined(__APPLE__)
#include <glob.h>
#endif

#include "base/fd_io.h"
#include "os/break_signal.h"
#include "os/signals.h"

extern char** environ;

namespace eluvir::os {

namespace {

/// A device written through a file descriptor; remembers a failed write so
/// that closing reports it.
class FdDevice : public Device {
 public:
  explicit FdDevice(int fd) : fd_(fd) {}
  FdDevice(const FdDevice&) = delete;
  FdDevice& operator=(const FdDevice&) = delete;

  bool write(std::string_view bytes) override {
    if (fd_ < 0) return false;
    // A break ends a write that waits (a printer command that does not
    // read, a serial line held by flow control); it is acted on elsewhere.
    const bool ok = base::writeAll(fd_, bytes, breakSignalled);
    failed_ = failed_ || !ok;
    return ok;
  }

 protected:
  int fd_;
  bool failed_ = false;
};

/// A command fed on its standard input, reaped at close.
class PipeDevice : public FdDevice {
 public:
  PipeDevice(pid_t pid, int fd) : FdDevice(fd), pid_(pid) {}
  ~PipeDevice() override {
    if (fd_ >= 0) (void)PipeDevice::close();
  }

  bool close() override {
    if (fd_ < 0) return false;
    ::close(fd_);  // end of input: the command goes on to print
    fd_ = -1;
    int status = 0;
    pid_t r;
    // After a break the command is not waited for: it has all of its input
    // and goes on printing it on its own.
    do {
      r = breakSignalled() ? -1 : ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR && !breakSignalled());
    return !failed_ && r == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_;
};

/// A serial line (or whatever file the port setting names), written directly.
class FileDevice : public FdDevice {
 public:
  explicit FileDevice(int fd) : FdDevice(fd) {}
  ~FileDevice() override {
    if (fd_ >= 0) (void)FileDevice::close();
  }

  bool close() override {
    if (fd_ < 0) return false;
    if (::isatty(fd_)) ::tcdrain(fd_);  // the line's buffer goes out before we let go
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed && !failed_;
  }
};

std::unique_ptr<Device> startPrinter(const std::vector<std::string>& command) {
  if (command.empty()) return nullptr;
  ignoreBrokenPipes();
  int fds[2];
  if (::pipe(fds) != 0) return nullptr;
  // Both ends close on exec: the command gets the read end as its standard
  // input only, and no later child holds the write end open.
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  // The command starts with default signal handling and nothing blocked,
  // whatever the program ignores (SIGPIPE) or holds.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  const sigset_t defaults = signalsForSpawnDefaults();
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> args = command;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    return nullptr;
  }
  return std::make_unique<PipeDevice>(pid, fds[1]);
}

std::unique_ptr<Device> openPort(const std::string& path) {
  if (path.empty()) return nullptr;
  // Non-blocking for the open only: a line without carrier would hold it forever.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (::isatty(fd)) {
    // Bytes go out as they are (no CR added before LF, 8 bits), the modem
    // lines ignored; the speed stays as the system set it.
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
      tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
      tio.c_cflag |= CS8 | CLOCAL | CREAD;
      ::tcsetattr(fd, TCSANOW, &tio);
    }
  }
  return std::make_unique<FileDevice>(fd);
}

/// The printer and serial port of the running system.
class SystemDevices : public DeviceOpener {
 public:
  explicit SystemDevices(DeviceSettings settings) : settings_(std::move(settings)) {}
  std::unique_ptr<Device> openPrinter() override { return startPrinter(settings_.printerCommand); }
  std::unique_ptr<Device> openSerial() override {
    return openPort(settings_.serialPort.empty() ? firstSerialPort() : settings_.serialPort);
  }

 private:
  DeviceSettings settings_;
};

}  // namespace

std::string firstSerialPort() {
#if defined(__APPLE__)
  glob_t found{};
  std::string port;
  if (::glob("/dev/cu.*", 0, nullptr, &found) == 0 && found.gl_pathc > 0) port = found.gl_pathv[0];
  ::globfree(&found);
  return port;
#else
  return "/dev/ttyS0";
#endif
}

std::unique_ptr<DeviceOpener> systemDevices() {
  return systemDevices(DeviceSettings{});
}

std::unique_ptr<DeviceOpener> systemDevices(DeviceSettings settings) {
  return std::make_unique<SystemDevices>(std::move(settings));
}

// ---- RecordingDevices ----

/// What the recording devices saw, shared by the opener and every device it made.
struct RecordingDevices::Record {
  std::string printed;
  std::string serial;
  int printerOpens = 0;
  int serialOpens = 0;
  int closes = 0;
  int openNow = 0;
  bool refuse = false;
  bool fail = false;
};

namespace {

/// One recording device: appends to its kind's bytes in the shared record.
class RecordingDevice : public Device {
 public:
  RecordingDevice(std::shared_ptr<RecordingDevices::Record> record, std::string& sink)
      : record_(std::move(record)), sink_(sink) {
    ++record_->openNow;
  }
  ~RecordingDevice() override {
    if (open_) --record_->openNow;
  }
  RecordingDevice(const RecordingDevice&) = delete;
  RecordingDevice& operator=(const RecordingDevice&) = delete;

  bool write(std::string_view bytes) override {
    if (!open_ || record_->fail) return false;
    sink_.append(bytes);
    return true;
  }
  bool close() override {
    if (!open_) return false;
    open_ = false;
    --record_->openNow;
    ++record_->closes;
    return !record_->fail;
  }

 private:
  std::shared_ptr<RecordingDevices::Record> record_;
  std::string& sink_;  // lives in *record_
  bool open_ = true;
};

}  // namespace

RecordingDevices::RecordingDevices() : record_(std::make_shared<Record>()) {}

std::unique_ptr<Device> RecordingDevices::openPrinter() {
  if (record_->refuse) return nullptr;
  ++record_->printerOpens;
  return std::make_unique<RecordingDevice>(record_, record_->printed);
}

std::unique_ptr<Device> RecordingDevices::openSerial() {
  if (record_->refuse) return nullptr;
  ++record_->serialOpens;
  return std::make_unique<RecordingDevice>(record_, record_->serial);
}

void RecordingDevices::refuseOpening(bool refuse) {
  record_->refuse = refuse;
}
void RecordingDevices::failWrites(bool fail) {
  record_->fail = fail;
}
const std::string& RecordingDevices::printed() const {
  return record_->printed;
}
const std::string& RecordingDevices::sentToSerial() const {
  return record_->serial;
}
int RecordingDevices::printerOpens() const {
  return record_->printerOpens;
}
int RecordingDevices::serialOpens() const {
  return record_->serialOpens;
}
int RecordingDevices::closes() const {
  return record_->closes;
}
int RecordingDevices::openNow() const {
  return record_->openNow;
}

}  // namespace eluvir::os
