#pragma once
// The console on a real terminal: standard input and output in raw mode, the
// cell grid drawn by the presenter on the terminal's own screen (never an
// alternate one, so what the run leaves stays visible), keys decoded from the
// terminal's sequences, and the terminal's modes restored on every way out.

#include <termios.h>

#include <memory>
#include <string>

#include "os/signals.h"
#include "tamil/glyph_map.h"
#include "terminal/console.h"
#include "terminal/key_decoder.h"
#include "terminal/presenter.h"
#include "terminal/terminal_caps.h"

namespace eluvir::terminal {

/// Console on the controlling terminal, described by terminfo.
class TerminalConsole : public Console {
 public:
  /// Takes over the terminal: nullptr with a one-line reason when standard
  /// input or output is no terminal, the terminal type is unknown, or the
  /// font map asked for cannot be used.
  static std::unique_ptr<TerminalConsole> open(std::string& error);

  /// Puts the terminal's modes back when finish was not called.
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void present(const CellGrid& grid, Cursor cursor) override;
  std::optional<Input> readInput(bool wait) override;
  std::optional<Input> readInputWithin(std::chrono::milliseconds limit) override;
  const tamil::GlyphMap& glyphMap() const override { return map_; }
  const std::string& codeset() const override { return codeset_; }
  bool breakPending() override;
  os::BreakCause breakCause() override;
  void bell() override;
  void suspend() override;
  void resume() override;
  void finish(Cursor cursor) override;

  /// How runs of Tamil cells are drawn on this terminal.
  screen_font::TamilDrawing tamilDrawing() const { return tamilDrawing_; }

 private:
  TerminalConsole(tamil::GlyphMap map, const OutputCharset& charset, TerminalCaps caps,
                  TerminalModes modes, GlyphTable glyphs, screen_font::TamilDrawing drawing,
                  const termios& saved);

  void enterProgramModes();
  void leaveProgramModes();
  std::string leavingBytes() const;
  void installHandlers();
  void restoreHandlers();
  /// Shows the newest grid, or the enlarge request while the terminal is too
  /// small; `force` draws everything again.
  void refresh(bool force);
  /// True when the terminal's size changed since it was last looked at.
  bool sizeChanged();
  void write(std::string_view bytes);
  /// Reads what the terminal has; with `wait`, waits for it until the key
  /// decoder's deadline, or `until` when that comes first.
  void pollTerminal(bool wait, std::optional<KeyDecoder::Clock::time_point> until = std::nullopt);
  /// A stop (SIGTSTP) or a continue noted by their handlers: the shell gets
  /// the terminal in its own modes and the program stops; once continued,
  /// the program's modes come back and the whole grid is drawn anew.
  void stopAndContinue();
  /// Reads until the probe sent is answered or given up on.
  void awaitProbeAnswer();
  /// Asks a terminal smaller than 80x25 to grow to it, where the terminal
  /// takes the window-size request; the old size goes back at the end.
  void askForScreenSize();

  tamil::GlyphMap map_;
  std::string codeset_;
  TerminalModes modes_;
  Presenter presenter_;
  KeyDecoder decoder_;
  screen_font::TamilDrawing tamilDrawing_;
  termios saved_;
  CellGrid grid_{};
  Cursor cursor_{};
  bool presented_ = false;  // the program has given a grid
  int rows_ = 0, cols_ = 0;
  bool tooSmall_ = false;
  bool programModes_ = false;
  bool finished_ = false;
  bool hungUp_ = false;
  bool breakKey_ = false;                // Ctrl-\ was pressed: the break a terminal has no key for
  int rowsBefore_ = 0, colsBefore_ = 0;  // the size before the program asked for 80x25
  /// Whose the terminal's size is, once the program asked for 80x25: the
  /// terminal's answer to the request (its first change, to the size asked
  /// for) gets the old size back at the end; a size the user set by hand
  /// (any other change) stays.
  enum class SizeOwner { Nobody, Asked, Granted, User } sizeOwner_ = SizeOwner::Nobody;
  os::ConsoleSignals signals_;  // what the signals do while the console has the terminal
};

}  // namespace eluvir::terminal
