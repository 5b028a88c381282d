#pragma once
// A program under a pseudo-terminal, its output read by a real terminal
// emulator (libvterm), so tests see the screen a person would see.
//
// Typical use:
//
//   PtySession session({.term = "xterm-256color", .rows = 25, .cols = 80});
//   ASSERT_TRUE(session.start(program, {"--flag"}, {{"ELUVIR_FONT", "cp437"}}, dir));
//   ASSERT_TRUE(session.waitUntil([&] { return session.rowText(0).find("Menu") == 0; }));
//   session.sendKey(VTERM_KEY_DOWN);
//   session.sendText("q");
//   ASSERT_TRUE(session.waitForExit());
//
// Keys go through libvterm's keyboard (vterm_keyboard_key/_unichar), so
// they arrive in the form the program's own terminal modes ask for (cursor
// keys in application mode after keypad-transmit, for example).

#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eluvir::terminal_test {

/// What a cell shows besides its characters.
struct CellAttributes {
  int fg = -1;  // palette index, -1 for the terminal's default colour
  int bg = -1;
  int fgRgb = -1;  // 0xRRGGBB of a direct colour, -1 for none
  int bgRgb = -1;
  bool bold = false, underline = false, blink = false, reverse = false;
  int width = 1;
};

/// The terminal's cursor.
struct CursorState {
  int row = 0, col = 0;
  bool visible = true;
};

/// A child process on a pseudo-terminal, seen through libvterm.
class PtySession {
 public:
  /// The terminal the child runs in.
  struct Options {
    std::string term = "xterm-256color";
    std::string locale = "C.UTF-8";  // LC_ALL of the child; the emulator reads UTF-8 when it is
    int rows = 25, cols = 80;
    /// Runs the program as a shell with job control runs a job: in a process
    /// group of its own, in the terminal's foreground, its parent a stand-in
    /// shell in the same session, so that a stop (SIGTSTP) really stops it.
    /// (A session leader's group is orphaned, and the system ignores a stop
    /// there.)
    bool jobControl = false;
    /// The most bytes a file the program writes may hold (RLIMIT_FSIZE, as
    /// `ulimit -f` sets it); 0 for no limit of the session's own.
    long fileSizeLimit = 0;
  };
  using Env = std::vector<std::pair<std::string, std::string>>;

  explicit PtySession(Options options);
  PtySession() : PtySession(Options{}) {}
  ~PtySession();  // kills a child that is still running
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  /// Starts `program` with `args` in directory `dir` (empty: the current
  /// one). Its environment is only TERM, LC_ALL, PATH, HOME and `env`, so
  /// nothing of the test's own terminal leaks in.
  [[nodiscard]] bool start(const std::string& program, const std::vector<std::string>& args,
                           const Env& env = {}, const std::string& dir = {});

  void sendKey(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
  void sendChar(char32_t c, VTermModifier mod = VTERM_MOD_NONE);
  /// Each character of UTF-8 `text` as one key press.
  void sendText(std::string_view text);
  /// Bytes straight to the child, for what a keyboard cannot type.
  void sendBytes(std::string_view bytes);
  /// `text` as the terminal pastes it: between the bracketed-paste marks
  /// when the child turned that mode on, bare otherwise.
  void paste(std::string_view text);

  /// Reads the child's output until `done` holds (true) or `timeout` passes
  /// (false). Also returns when the child has exited and all it wrote is read.
  [[nodiscard]] bool waitUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout = std::chrono::seconds(5));
  /// Reads until the screen has not changed for `quiet`.
  void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(150));
  /// Waits for the child to end; its exit status (waitpid form) or nullopt.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  /// The characters of one cell as UTF-8 ("" for the right half of a wide one).
  std::string cellText(int row, int col) const;
  /// A row's characters, blanks included, as UTF-8.
  std::string rowText(int row) const;
  CellAttributes attributes(int row, int col) const;
  CursorState cursor() const;
  /// The program's process id (-1 before start).
  int pid() const { return programPid_; }
  /// True while the program is stopped (Linux; false where it cannot be told).
  bool stopped() const;
  /// Every byte the child wrote so far.
  const std::string& output() const { return output_; }

  /// A new terminal size for the emulator and the pseudo-terminal (the child
  /// gets SIGWINCH).
  void resize(int rows, int cols);
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  /// Closes the master side, as closing a terminal window does: the child's
  /// terminal hangs up. Its exit can still be waited for; the screen stays
  /// as it was last read.
  void hangUp();
  /// Feeds bytes to the emulator as if the child wrote them.
  void feedEmulator(std::string_view bytes);
  /// The pseudo-terminal's line settings (as the child left them).
  [[nodiscard]] bool terminalModes(::termios& modes) const;
  /// Sets the line settings, as a shell does when it takes the terminal back.
  [[nodiscard]] bool setTerminalModes(const ::termios& modes);

 private:
  bool pump(int timeoutMs);
  static void fromKeyboard(const char* bytes, std::size_t len, void* user);
  static int onTermProp(VTermProp prop, VTermValue* val, void* user);
  static int onDamage(VTermRect rect, void* user);

  Options options_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int master_ = -1;
  int pid_ = -1;  // the child of the session: the program, or its stand-in shell
  int programPid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  bool cursorVisible_ = true;
  long damage_ = 0;
  int rows_, cols_;
  std::string output_;
};

}  // namespace eluvir::terminal_test
