#pragma once
// One run of the real eluvir under a pseudo-terminal, seen through libvterm,
// in a scratch directory of its own: what the journeys share. The screen is
// read cell by cell in the program's own 80x25 coordinates; keys go through
// libvterm's keyboard, so they arrive as the terminal encodes them.
//
// Every wait is bounded: a journey that does not see what it waits for fails
// with the whole screen in its message instead of hanging.

#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "pty_harness.h"

namespace eluvir::journey {

using terminal_test::CellAttributes;
using terminal_test::PtySession;

/// The built programs the journeys run (from the build tree unless a test
/// names others, such as an installed copy).
struct Programs {
  std::string eluvir;
  std::string scrivex;
};
/// The programs of the build tree.
const Programs& builtPrograms();

/// A terminal type and how many colours the program may use on it.
struct TerminalType {
  std::string term;
  int colours;  // 16 (or more), 8, or 0 for a terminal without colour
};

inline void PrintTo(const TerminalType& type, std::ostream* os) {
  *os << type.term;
}

/// The terminal types every journey's key decoding is checked under.
const std::vector<TerminalType>& terminalTypes();

/// A scratch directory, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  /// Writes a file (bytes as given) in the directory.
  void write(const std::string& name, std::string_view bytes) const;
  /// A file's bytes, or nullopt when it cannot be read.
  std::optional<std::string> read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

/// The PC text attribute as a terminal with `colours` colours shows it.
CellAttributes lookOf(std::uint8_t attr, int colours);

/// Absolute places of the program's windows (frame included), for frame checks.
struct Frame {
  int top, left, height, width;
  std::string_view title;
  int bottom() const { return top + height - 1; }
  int right() const { return left + width - 1; }
  /// The column where the title starts in the top border.
  int titleCol() const {
    const int length = static_cast<int>(title.size());
    return left + 1 + (width - 2 - length) / 2;
  }
};

/// A run of eluvir in a terminal.
class Journey {
 public:
  struct Options {
    TerminalType terminal{"xterm-256color", 16};
    int rows = 25, cols = 80;
    PtySession::Env env{};
    std::string locale = "C.UTF-8";
    bool jobControl = false;  // run as a shell's job (see PtySession::Options)
    long fileSizeLimit = 0;   // bytes a written file may hold, as ulimit -f; 0: none
  };
  explicit Journey(Options options);
  Journey() : Journey(Options{}) {}

  /// Starts the program (by default the built eluvir) in the scratch
  /// directory; COMSPEC is not set, so the hand-off runs /bin/sh.
  [[nodiscard]] bool start(const std::string& program = builtPrograms().eluvir,
                           const std::string& dir = {});

  PtySession& terminal() { return session_; }
  const PtySession& terminal() const { return session_; }
  ScratchDir& files() { return scratch_; }
  int colours() const { return options_.terminal.colours; }

  // Keys, as the terminal sends them.
  void key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE) { session_.sendKey(key, mod); }
  void function(int n, VTermModifier mod = VTERM_MOD_NONE) {
    session_.sendKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)), mod);
  }
  void type(std::string_view text) { session_.sendText(text); }
  void ctrl(char letter) { session_.sendChar(static_cast<char32_t>(letter), VTERM_MOD_CTRL); }
  void enter() { key(VTERM_KEY_ENTER); }
  void esc() { key(VTERM_KEY_ESCAPE); }

  /// The characters of `count` cells from (row, col), one cell after the other.
  std::string cells(int row, int col, int count) const;
  /// A whole row's cells.
  std::string row(int r) const { return cells(r, 0, session_.cols()); }
  /// True when the cells from (row, col) read `text` (ASCII or one glyph a cell).
  bool shows(int row, int col, std::string_view text) const;
  /// The screen as text, for failure messages.
  std::string screen() const;

  /// Waits until `done` holds; false (after `timeout`) when it never did.
  [[nodiscard]] bool waitFor(const std::function<bool()>& done,
                             std::chrono::milliseconds timeout = std::chrono::seconds(8));
  /// Waits until the cells from (row, col) read `text`.
  [[nodiscard]] bool waitFor(int row, int col, std::string_view text,
                             std::chrono::milliseconds timeout = std::chrono::seconds(8));
  /// Waits for the program to end; its exit code, or nullopt (not ended, or
  /// ended by a signal).
  std::optional<int> exitCode(std::chrono::milliseconds timeout = std::chrono::seconds(8));

  // The program's screens: each waits for what the screen draws after its
  // bell (a key sent earlier would be thrown away by the bell).
  [[nodiscard]] bool atOpeningScreen();
  [[nodiscard]] bool inEditor();     // window 1, its status row and key line
  [[nodiscard]] bool atTamilView();  // window 2
  [[nodiscard]] bool atMainMenu();   // window 3 as the menu
  [[nodiscard]] bool atNotice();     // window 7, all of its lines
  /// Types the document name at the opening screen and waits for the editor.
  [[nodiscard]] bool open(const std::string& name);
  /// Ends the edit with Esc and waits for the Tamil view.
  [[nodiscard]] bool editToView();
  /// Leaves the Tamil view with Esc and waits for the menu.
  [[nodiscard]] bool viewToMenu();

  /// Waits until `drawn` holds and `frame` is whole, then for the rest of
  /// that screen's output.
  [[nodiscard]] bool arrived(const std::function<bool()>& drawn, const Frame& frame);
  /// True when the frame stands whole at its place now.
  bool whole(const Frame& frame) const;

  /// The editor's status row of window 1 (line and column as shown).
  std::optional<std::pair<int, int>> editorPosition(int statusRow = 1) const;

 private:
  Options options_;
  ScratchDir scratch_;
  PtySession session_;
};

/// A command interpreter that waits `delay` seconds before it runs the
/// command line, so that a journey can act while the hand-off runs; written
/// into the journey's directory as kSlowInterpreter, which COMSPEC names.
inline constexpr std::string_view kSlowInterpreter = "./slowsh";
void writeSlowInterpreter(Journey& j, const std::string& delay);

namespace frames {
inline constexpr Frame kEdit{0, 0, 24, 80, "Edit Window. Press <ESC> when done."};
inline constexpr Frame kDisplay{0, 0, 24, 80, "Display Window. For other options press <ESC>."};
inline constexpr Frame kOpening{5, 5, 20, 70,
                                "ELUVIR. Press q to quit. Did you run QUILVEN.COM first?"};
inline constexpr Frame kMainMenu{5, 5, 20, 70, "ELUVIR -- Main Menu"};
inline constexpr Frame kHelp{0, 0, 25, 80, "HELP WINDOW. Press ESC when done."};
inline constexpr Frame kBrowse{12, 0, 13, 80,
                               "SELECT TEXT AND PRESS <ESC> TO EDIT IN THE TOP WINDOW."};
inline constexpr Frame kTopEdit{0, 0, 12, 80, "*****EDIT TEXT NOW AND PRESS <ESC> WHEN DONE*****"};
inline constexpr Frame kPrompt{
    12, 0, 5, 80, "PRESS <m> TO GO TO MAIN MENU OR <t> TO GO TO BOTTOM WINDOW TO BROWSE MORE."};
inline constexpr Frame kColorSetup{5, 5, 20, 70, "WINDOW COLOR SETUP"};
/// The notice window; its title is the program's own choice, so only its
/// place is fixed.
inline constexpr Frame kNotice{5, 5, 20, 70, ""};
/// The notice as the end of the run leaves it on a terminal of 25 rows: one
/// row up, since the shell goes on with a line of its own below it.
inline constexpr Frame kNoticeLeft{4, 5, 20, 70, ""};
}  // namespace frames

/// What is wrong with the frame at its place ("" when it is whole): the
/// corners, the borders, and the title where it belongs.
std::string frameProblems(const Journey& j, const Frame& frame);
/// Waits for the frame to be whole; on failure, what is wrong with it and
/// the screen.
testing::AssertionResult whole(Journey& j, const Frame& frame);

// The attributes of the default colour pair.
inline constexpr std::uint8_t kStartText = 27;    // light cyan on blue
inline constexpr std::uint8_t kStartFrame = 124;  // light red on light grey

}  // namespace eluvir::journey
