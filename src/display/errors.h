#pragma once
// The two ways a run ends abruptly. Both are caught once, at the top of the
// run, which shows the message and runs the end-of-run steps.

#include <exception>
#include <string>
#include <vector>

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

/// A text being edited when a break was noticed: the editor's live buffer.
struct EditInProgress {
  std::string file;  // the other file of F8; empty for the document itself
  std::string text;
  bool lfLines = false;  // the F8 file's lines end in LF alone on disk
};

/// Ctrl-Break noticed at a check (key wait, screen write, operation start).
/// On its way out, every editor it passes adds the text it holds, innermost
/// first, so that the end of the run can keep what was typed.
class BreakInterrupt : public std::exception {
 public:
  const char* what() const noexcept override { return "Program interrupted"; }
  void addEdit(std::string file, std::string text, bool lfLines = false) {
    edits_.push_back(EditInProgress{std::move(file), std::move(text), lfLines});
  }
  const std::vector<EditInProgress>& edits() const { return edits_; }

 private:
  std::vector<EditInProgress> edits_;
};

/// The message text of a run-time error number.
std::string runTimeErrorText(int number);

}  // namespace eluvir::display
