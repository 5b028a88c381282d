#pragma once
// The devices the program writes to besides files: the printer and the first
// serial port, behind a small interface so tests can record what they got.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eluvir::os {

/// A byte sink outside the file system.
class Device {
 public:
  virtual ~Device() = default;
  [[nodiscard]] virtual bool write(std::string_view bytes) = 0;
  /// Sends what is still held and lets the device go; false when any of it failed.
  [[nodiscard]] virtual bool close() = 0;
};

/// Opens the printer and the serial port; nullptr when a device cannot be had.
class DeviceOpener {
 public:
  virtual ~DeviceOpener() = default;
  virtual std::unique_ptr<Device> openPrinter() = 0;
  virtual std::unique_ptr<Device> openSerial() = 0;
};

/// Where the system's devices are found.
struct DeviceSettings {
  /// The printer: a command fed on its standard input, searched on PATH.
  std::vector<std::string> printerCommand{"lp"};
  /// The serial port; empty for the system's first one.
  std::string serialPort;
};

/// The first serial port: /dev/ttyS0 on Linux, the first /dev/cu.* on macOS.
std::string firstSerialPort();

/// The real devices. The printer is the POSIX `lp` command, started at each
/// open and fed on its standard input (its own messages go to /dev/null, not
/// over the screen); nullptr when it cannot be started. Opening the printer
/// makes SIGPIPE harmless for the program, so a printer command that ends
/// early fails the write instead of killing the program. The serial port is
/// opened for writing and, when it is a terminal line, set to pass bytes
/// unchanged at its current speed; nullptr when it cannot be opened.
std::unique_ptr<DeviceOpener> systemDevices();
std::unique_ptr<DeviceOpener> systemDevices(DeviceSettings settings);

/// Devices for tests: keeps the bytes each kind of device received; can be
/// told to refuse opening or to fail writes.
class RecordingDevices : public DeviceOpener {
 public:
  RecordingDevices();

  std::unique_ptr<Device> openPrinter() override;
  std::unique_ptr<Device> openSerial() override;

  /// While set, both opens give nullptr.
  void refuseOpening(bool refuse = true);
  /// While set, every write and close of every device fails and keeps nothing.
  void failWrites(bool fail = true);

  /// Every byte the printer devices received, in order.
  const std::string& printed() const;
  /// Every byte the serial devices received, in order.
  const std::string& sentToSerial() const;
  int printerOpens() const;
  int serialOpens() const;
  int closes() const;
  /// Devices opened and not yet closed.
  int openNow() const;

  struct Record;

 private:
  std::shared_ptr<Record> record_;  // shared with the devices, which may outlive this
};

}  // namespace eluvir::os
