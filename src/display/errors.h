#pragma once
// The two ways a run ends abruptly. Both are caught once, at the top of the
// run, which shows the message and runs the end-of-run steps.

#include <exception>
#include <string>

namespace eluvir::display {

/// A numbered run-time error: a condition the program does not handle.
class RunTimeError : public std::exception {
 public:
  explicit RunTimeError(int number, std::string fileName = {});
  int number() const { return number_; }
  /// The file the error is about, if any (shown after the message).
  const std::string& fileName() const { return fileName_; }
  /// The message as the run-time error screen shows it (without the number).
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int number_;
  std::string fileName_;
  std::string text_;
};

/// Ctrl-Break noticed at a check (key wait, screen write, operation start).
class BreakInterrupt : public std::exception {
 public:
  const char* what() const noexcept override { return "Program interrupted"; }
};

/// The message text of a run-time error number.
std::string runTimeErrorText(int number);

}  // namespace eluvir::display
