#include "terminal/terminal_console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "os/break_signal.h"
#include "os/signals.h"
#include "screen_font/detect.h"
#include "tamil/glyph_plan.h"
#include "terminal/font_map_file.h"

namespace eluvir::terminal {

namespace {

// Whether the Linux console's loaded font has the slices of the console's
// syllables: a font of another build may have other syllables (its
// fingerprint differs) or none, and the syllables are then drawn from the
// codes' own glyphs.
bool consoleDrawsSyllables() {
  const auto mapped = screen_font::consoleUnicodeMap(STDOUT_FILENO);
  return mapped && tamil::consoleFontHasSyllables(*mapped);
}

// What a dying program needs to put the terminal back. A signal handler
// receives no context, so this has to be reachable from a global; the
// console fills it in while it owns the terminal and clears `armed` after.
struct EmergencyRestore {
  termios saved{};
  char bytes[256] = {};
  std::size_t length = 0;
  volatile std::sig_atomic_t armed = 0;
  bool atExitRegistered = false;
};
EmergencyRestore emergency;

void restoreNow() {
  if (!emergency.armed) return;
  emergency.armed = 0;
  std::size_t done = 0;
  while (done < emergency.length) {
    const ssize_t n = ::write(STDOUT_FILENO, emergency.bytes + done, emergency.length - done);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved);
}

extern "C" void restoreAndReraise(int sig) {
  restoreNow();
  // SA_RESETHAND put the default action back; SA_NODEFER lets it act now.
  raise(sig);
}

extern "C" void restoreAtExit() {
  restoreNow();
}

// SIGWINCH only has to cut a wait short; the size is asked for afterwards.
extern "C" void noteResize(int) {}

// Stop and continue. A stop asked for while the program has the terminal
// waits for the next look at the keyboard, where the terminal can be put
// back in the shell's modes between two whole writes; a continue is noted
// for the same place, where the program's modes come back and the screen is
// drawn anew. While a child has the terminal (or after the end) there is
// nothing to put back, and a stop takes effect at once.
volatile std::sig_atomic_t stopAsked = 0;
volatile std::sig_atomic_t continued = 0;

extern "C" void noteStop(int) {
  if (emergency.armed) {
    stopAsked = 1;
  } else {
    os::stopAsByDefault();
  }
}

extern "C" void noteContinue(int) {
  continued = 1;
}

}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::open(std::string& error) {
  if (!isatty(STDIN_FILENO)) {
    error = "standard input is not a terminal";
    return nullptr;
  }
  if (!isatty(STDOUT_FILENO)) {
    error = "standard output is not a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "the terminal type is not set (TERM)";
    return nullptr;
  }
  if (!setupTerminfo()) {
    error = std::string("unknown terminal type \"") + term + "\"";
    return nullptr;
  }
  if (!canAddressCursor()) {
    // Every run of cells is drawn from an explicit cursor position.
    error = std::string("the terminal type \"") + term + "\" cannot place the cursor";
    return nullptr;
  }
  const os::EnvLookup env = os::processEnvironment();
  if (!screen_font::validTamilDrawing(env)) {
    error = "ELUVIR_TAMIL must be runs, glyphs or font, not \"" + env("ELUVIR_TAMIL").value_or("") +
            "\"";
    return nullptr;
  }
  auto map = glyphMapFromEnvironment(error);
  if (!map) return nullptr;
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return nullptr;
  }
  TerminalModes modes = modesFromTerminfo();
  // The screen font draws only the Tamil font's codes; with another font
  // map there is nothing for it to do.
  const screen_font::TamilDrawing drawing =
      map->hasTamil() ? screen_font::chooseTamilDrawing(env, screen_font::systemScreenFontProbes())
                      : screen_font::chooseTamilDrawing(env);
  const OutputCharset charset = OutputCharset::fromLocale();
  GlyphTable glyphs = buildGlyphTable(*map, charset, modes.acsPairs, drawing);
  glyphs.tamilRowsFlow = screen_font::drawsRunsWide(env);
  if (drawing == screen_font::TamilDrawing::fontSingles && charset.utf8 && map->hasTamil() &&
      consoleDrawsSyllables()) {
    glyphs.tamilSyllable = tamil::consoleSyllable;
  }
  TerminalCaps caps = capsFromTerminfo();
  // The presenter's carriage return must reach the terminal as itself, not
  // turned into a newline or dropped where the line discipline takes the
  // cursor for standing at the row's start.
  if ((saved.c_oflag & OPOST) != 0 && (saved.c_oflag & (OCRNL | ONOCR)) != 0)
    caps.carriageReturn.clear();
  // Autowrap goes off for the run where the terminal has a way to say so.
  caps.lastColumnKeepsRow = !modes.autowrapOff.empty();
  // A terminal without colour stays monochrome whatever COLORTERM says: its
  // type was chosen for that.
  if (caps.colours() >= 8 && takesDirectColour(env, terminfoDirectColour())) caps.useDirectColour();
  std::unique_ptr<TerminalConsole> console(new TerminalConsole(std::move(*map), charset,
                                                               std::move(caps), std::move(modes),
                                                               std::move(glyphs), drawing, saved));
  console->installHandlers();
  console->enterProgramModes();
  (void)console->sizeChanged();
  console->askForScreenSize();
  return console;
}

TerminalConsole::TerminalConsole(tamil::GlyphMap map, const OutputCharset& charset,
                                 TerminalCaps caps, TerminalModes modes, GlyphTable glyphs,
                                 screen_font::TamilDrawing drawing, const termios& saved)
    : map_(std::move(map)),
      codeset_(charset.codeset),
      modes_(std::move(modes)),
      presenter_(std::move(caps), std::move(glyphs)),
      // Keys are read in the character set the screen is written in.
      decoder_(KeyDecoder::terminalTable(static_cast<char>(saved.c_cc[VERASE])),
               KeyDecoder::escDelay(std::getenv("ESCDELAY")), InputCharset::named(charset.codeset)),
      tamilDrawing_(drawing),
      saved_(saved) {
  decoder_.setPasteMarks(modes_.pasteStart, modes_.pasteEnd);
  decoder_.setProbing(modes_.answersReports);
}

TerminalConsole::~TerminalConsole() {
  if (!finished_) {
    if (programModes_) leaveProgramModes();
    restoreHandlers();
  }
}

std::string TerminalConsole::leavingBytes() const {
  const TerminalCaps& caps = presenter_.caps();
  // The cursor's own shape goes back whether or not a view changed it: the
  // same bytes serve the break signal's handler, armed before any view.
  return caps.acsOff + caps.reset + modes_.autowrapOn + modes_.keypadOff + modes_.pasteOff +
         caps.defaultCursor + caps.showCursor;
}

void TerminalConsole::enterProgramModes() {
  termios raw = saved_;
  // Every key arrives as bytes at once: no line editing, no echo, no
  // signals from Ctrl-C or Ctrl-Z, no flow control on Ctrl-S and Ctrl-Q, and
  // Enter stays CR. Output processing stays as it was: the presenter sends
  // no newlines, and the shell gets its terminal back unchanged.
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  (void)tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);

  // Autowrap off for the whole run: a cell written in the last column must
  // neither wrap nor scroll, whatever width the terminal gave it.
  write(modes_.autowrapOff + modes_.keypadOn + modes_.acsEnable + modes_.pasteOn);
  programModes_ = true;

  const std::string leaving = leavingBytes();
  emergency.saved = saved_;
  emergency.length = std::min(leaving.size(), sizeof emergency.bytes);
  std::memcpy(emergency.bytes, leaving.data(), emergency.length);
  emergency.armed = 1;
}

void TerminalConsole::leaveProgramModes() {
  emergency.armed = 0;
  write(leavingBytes());
  presenter_.cursorShapeRestored();
  (void)tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
  programModes_ = false;
}

void TerminalConsole::installHandlers() {
  signals_.install(os::ConsoleHandlers{noteResize, noteStop, noteContinue, restoreAndReraise});
  if (!emergency.atExitRegistered) {
    emergency.atExitRegistered = true;
    std::atexit(restoreAtExit);
  }
}

void TerminalConsole::restoreHandlers() {
  signals_.restore();
}

void TerminalConsole::write(std::string_view bytes) {
  while (!bytes.empty() && !hungUp_) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      (void)poll(&out, 1, 100);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      hungUp_ = true;  // the terminal is gone
    }
  }
}

bool TerminalConsole::sizeChanged() {
  winsize size{};
  int rows = kScreenRows, cols = kScreenCols;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    cols = size.ws_col;
  }
  if (rows == rows_ && cols == cols_) return false;
  rows_ = rows;
  presenter_.setScreenRows(rows_);
  cols_ = cols;
  if (sizeOwner_ == SizeOwner::Asked && rows_ == std::max(rowsBefore_, kScreenRows) &&
      cols_ == std::max(colsBefore_, kScreenCols)) {
    sizeOwner_ = SizeOwner::Granted;
  } else if (sizeOwner_ != SizeOwner::Nobody) {
    sizeOwner_ = SizeOwner::User;
  }
  tooSmall_ = rows_ < kScreenRows || cols_ < kScreenCols;
  return true;
}

void TerminalConsole::refresh(bool force) {
  if (tooSmall_) {
    if (force) write(presenter_.enlargeRequest(cols_));
    return;
  }
  if (!presented_) return;
  if (force) presenter_.invalidate();
  write(presenter_.present(grid_, cursor_));
}

void TerminalConsole::stopAndContinue() {
  if (stopAsked) {
    stopAsked = 0;
    if (programModes_) {
      // The shell goes on below the grid, in its own modes.
      if (presented_ && !tooSmall_)
        write(presenter_.present(grid_, Cursor{kScreenRows - 1, 0, true}));
      leaveProgramModes();
    }
    os::stopAsByDefault();
    continued = 1;  // also where the stop did not happen (an orphaned group)
  }
  if (continued) {
    continued = 0;
    // Whoever had the terminal meanwhile may have changed its modes and
    // surely its screen: both are the program's own again.
    enterProgramModes();
    presenter_.invalidate();
    (void)sizeChanged();
    refresh(true);
  }
}

void TerminalConsole::present(const CellGrid& grid, Cursor cursor) {
  grid_ = grid;
  cursor_ = cursor;
  const bool firstTime = !presented_;
  presented_ = true;
  // After a resize the terminal may have moved or dropped what it showed.
  refresh(sizeChanged() || (firstTime && tooSmall_));
}

void TerminalConsole::pollTerminal(bool wait, std::optional<KeyDecoder::Clock::time_point> until) {
  const KeyDecoder::Clock::time_point now = KeyDecoder::Clock::now();
  timespec timeout{0, 0};
  timespec* timeoutPtr = &timeout;
  if (wait) {
    std::optional<KeyDecoder::Clock::time_point> deadline = decoder_.deadline();
    if (until && (!deadline || *until < *deadline)) deadline = until;
    if (deadline) {
      const auto left = std::max(*deadline - now, KeyDecoder::Clock::duration::zero());
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
      timeout.tv_nsec = static_cast<long>(ns % 1000000000);
    } else {
      timeoutPtr = nullptr;
    }
  }
  // The signals that end or redraw a wait are held back between looking at
  // them and starting the wait, and let through only during it, so none of
  // them can slip in between and leave the wait blocked.
  const sigset_t held = os::signalsThatEndAWait();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &held, &previous);
  if (stopAsked || continued) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    stopAndContinue();
    return;
  }
  if (sizeChanged()) refresh(true);
  if (os::breakSignalled()) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return;
  }
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(STDIN_FILENO, &readable);
  const int ready = pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr, timeoutPtr, &previous);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (ready <= 0) return;
  char buffer[4096];
  const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n > 0) {
    const KeyDecoder::Clock::time_point arrived = KeyDecoder::Clock::now();
    decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), arrived);
    // An Esc waits: the terminal's answer to a status report tells at once
    // whether the rest of a sequence is still on its way.
    if (decoder_.wantsProbe()) {
      write(KeyDecoder::kProbe);
      decoder_.probeSent(arrived);
    }
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    hungUp_ = true;  // end of input: the terminal hung up
  }
}

void TerminalConsole::askForScreenSize() {
  const char* term = std::getenv("TERM");
  if (!tooSmall_ || !xtermLike(term != nullptr ? term : "")) return;
  // xterm's window operation: rows and columns of text. A terminal that
  // does not take it stays as it is, and the request to enlarge stays up.
  rowsBefore_ = rows_;
  colsBefore_ = cols_;
  sizeOwner_ = SizeOwner::Asked;
  write("\x1b[8;" + std::to_string(std::max(rows_, kScreenRows)) + ";" +
        std::to_string(std::max(cols_, kScreenCols)) + "t");
}

std::optional<Input> TerminalConsole::readInput(bool wait) {
  bool polled = false;
  for (;;) {
    if (auto input = decoder_.next(KeyDecoder::Clock::now(), wait)) {
      // Ctrl-\ is the break key: Ctrl-Break has none on a terminal, and
      // the editor and the screens give byte 28 no use.
      if (const Key* key = std::get_if<Key>(&*input);
          key != nullptr && *key == charKey(ctl::kCtrlBackslash)) {
        breakKey_ = true;
        return std::nullopt;
      }
      // While the terminal is too small the screen cannot be seen: keys
      // typed then would act blind, so they are dropped.
      if (!tooSmall_) return input;
      continue;
    }
    if (breakPending() || (polled && !wait)) return std::nullopt;
    pollTerminal(wait);
    polled = true;
  }
}

std::optional<Input> TerminalConsole::readInputWithin(std::chrono::milliseconds limit) {
  const KeyDecoder::Clock::time_point until = KeyDecoder::Clock::now() + limit;
  for (;;) {
    if (auto input = readInput(false)) return input;
    if (breakPending() || KeyDecoder::Clock::now() >= until) return std::nullopt;
    pollTerminal(true, until);
  }
}

bool TerminalConsole::breakPending() {
  return os::breakSignalled() || hungUp_ || breakKey_;
}

os::BreakCause TerminalConsole::breakCause() {
  // Input that ended is a terminal gone, whether or not SIGHUP came with it.
  if (hungUp_) return os::BreakCause::hangup;
  return breakKey_ && !os::breakSignalled() ? os::BreakCause::interrupt : os::signalledBreak();
}

void TerminalConsole::bell() {
  write(modes_.bell.empty() ? std::string("\a") : modes_.bell);
}

void TerminalConsole::awaitProbeAnswer() {
  // Bounded by the decoder: a terminal that does not answer in the Esc
  // timeout is not waited for again.
  while (decoder_.awaitingAnswer(KeyDecoder::Clock::now()) && !hungUp_ && !os::breakSignalled()) {
    pollTerminal(true);
    decoder_.feed({}, KeyDecoder::Clock::now());  // decides what timed out meanwhile
  }
}

void TerminalConsole::suspend() {
  if (!programModes_) return;
  // An answer still on its way would reach the child's screen as text.
  awaitProbeAnswer();
  const TerminalCaps& caps = presenter_.caps();
  // The child gets a blank screen in the terminal's own colours.
  write(caps.acsOff + caps.reset + caps.clear);
  leaveProgramModes();
  presenter_.invalidate();
}

void TerminalConsole::resume() {
  if (programModes_ || finished_) return;
  enterProgramModes();
  // Keys typed while the child ran were meant for it, or for nobody: they
  // go, in the terminal's queue and in the decoder (a lone Esc held there
  // for its timeout would otherwise answer the next screen).
  (void)tcflush(STDIN_FILENO, TCIFLUSH);
  decoder_.discard();
  // What the child left on the screen is unknown: everything is drawn anew,
  // which also covers a stop and continue of the child and the program.
  continued = 0;
  (void)sizeChanged();
  refresh(true);
}

namespace {

// The lowest row that shows anything (a character or a background colour);
// -1 for a blank screen.
int lowestShownRow(const CellGrid& grid) {
  for (int row = kScreenRows - 1; row >= 0; --row) {
    for (int col = 0; col < kScreenCols; ++col) {
      const Cell& cell = grid[static_cast<std::size_t>(row * kScreenCols + col)];
      const bool blank = cell.code == ' ' || cell.code == 0 || cell.code == 255;
      if (!blank || background(cell.attr) != 0) return row;
    }
  }
  return -1;
}

}  // namespace

void TerminalConsole::finish(Cursor cursor) {
  if (finished_) return;
  if (!programModes_) enterProgramModes();
  awaitProbeAnswer();
  cursor.visible = true;
  cursor_ = cursor;
  (void)sizeChanged();
  // The shell's prompt starts on a line of its own below what stays on the
  // screen, not inside the last window's frame: the cursor goes to the row
  // under the lowest one that shows anything, and past the grid's last row
  // with a line feed, which scrolls a terminal of 25 rows by one.
  const bool shown = !tooSmall_ && presented_;
  const int below = shown ? lowestShownRow(grid_) + 1 : 0;
  if (shown) {
    cursor_ = Cursor{std::min(below, kScreenRows - 1), 0, true};
    write(presenter_.present(grid_, cursor_));
  }
  leaveProgramModes();
  if (shown ? below >= kScreenRows : cursor_.col != 0) write("\r\n");
  // The size asked for at the start goes back when the terminal took the
  // request; a size the user gave it by hand stays, so that nothing left on
  // the screen is cut off.
  if (sizeOwner_ == SizeOwner::Granted && !sizeChanged()) {
    write("\x1b[8;" + std::to_string(rowsBefore_) + ";" + std::to_string(colsBefore_) + "t");
  }
  restoreHandlers();
  finished_ = true;
}

}  // namespace eluvir::terminal
