#pragma once
// The devices the program writes to besides files: the printer and the first
// serial port, behind a small interface so tests can record what they got.

#include <memory>
#include <string_view>

namespace eluvir::platform {

/// A byte sink outside the file system.
class Device {
 public:
  virtual ~Device() = default;
  [[nodiscard]] virtual bool write(std::string_view bytes) = 0;
  [[nodiscard]] virtual bool close() = 0;
};

/// Opens the printer and the serial port; nullptr when a device cannot be had.
class DeviceOpener {
 public:
  virtual ~DeviceOpener() = default;
  virtual std::unique_ptr<Device> openPrinter() = 0;
  virtual std::unique_ptr<Device> openSerial() = 0;
};

}  // namespace eluvir::platform
