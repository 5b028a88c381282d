#pragma once
// The one door between the program and its terminal: PC keys and text in,
// the cell grid out, the bell, and handing the terminal to a child process
// and back.

#include <chrono>
#include <optional>
#include <string>

#include "os/break_signal.h"
#include "os/command.h"
#include "tamil/glyph_map.h"
#include "terminal/cells.h"
#include "terminal/keys.h"

namespace eluvir::terminal {

/// What the program needs of a terminal. The terminal console implements it on
/// a real tty; the scripted console implements it for tests.
class Console : public os::TerminalHandover {
 public:
  virtual ~Console() = default;

  /// Shows `grid` and the cursor. Cheap when little changed: implementations
  /// keep what they showed last and send only the difference.
  virtual void present(const CellGrid& grid, Cursor cursor) = 0;

  /// The next key or text. With `wait` false, returns at once (nullopt when
  /// nothing is ready); with `wait` true, blocks until something arrives or
  /// a break is noted (then nullopt, and breakPending() is true).
  virtual std::optional<Input> readInput(bool wait) = 0;

  /// The same as readInput(true), but waits at most `limit`: nullopt with
  /// no break pending when nothing arrived by then. A console without a
  /// clock of its own waits as readInput(true) does.
  virtual std::optional<Input> readInputWithin(std::chrono::milliseconds limit) {
    (void)limit;
    return readInput(true);
  }

  /// The glyph map the terminal draws the cells with: which character each
  /// code shows as, and so which code a character read from it stands for.
  virtual const tamil::GlyphMap& glyphMap() const = 0;
  /// The character set of the terminal's locale (as nl_langinfo(CODESET)
  /// names it), in which it is written and read and in which typed names go
  /// to the system.
  virtual const std::string& codeset() const = 0;

  /// True once a break (Ctrl-Break: SIGINT, SIGQUIT, SIGTERM, SIGHUP) has been
  /// noted; it stays true, since a break always ends the run.
  virtual bool breakPending() = 0;

  /// What the pending break is; a hang-up or a termination counts over an
  /// interruption noted with it, since the text must be kept then.
  virtual os::BreakCause breakCause() {
    return breakPending() ? os::BreakCause::interrupt : os::BreakCause::none;
  }

  /// Sounds the bell.
  virtual void bell() = 0;

  /// Hands the terminal over to a child: normal modes, blank screen, cursor
  /// at the top-left.
  void suspend() override = 0;

  /// Takes the terminal back after the child ended and redraws the last
  /// presented grid exactly.
  void resume() override = 0;

  /// Ends the program's use of the terminal for good: the last grid stays
  /// visible, the cursor stands where `cursor` says, and the terminal's
  /// modes are as they were before the program started. The shell then goes
  /// on at the start of a line: the one below `cursor` unless it stands at
  /// a line's start.
  virtual void finish(Cursor cursor) = 0;
};

}  // namespace eluvir::terminal
