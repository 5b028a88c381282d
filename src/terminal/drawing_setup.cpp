#include "terminal/drawing_setup.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fd_io.h"
#include "os/break_signal.h"
#include "os/environment.h"
#include "screen_font/drawing.h"
#include "tamil/font.h"
#include "terminal/font_map_file.h"
#include "terminal/presenter.h"
#include "terminal/terminal_caps.h"

namespace eluvir::terminal {

namespace {

using screen_font::TamilDrawing;

// A line with what tells the drawings apart: syllables with prefix signs
// and two-part vowels, the conjuncts, grantha letters and the aytham.
constexpr std::string_view kSample = "தமிழ் கொஞ்சம் கொஞ்சமாக எழுதுகிறேன்: ஸ்ரீ க்ஷேத்திரம், ஃபேன்.";

constexpr int kFirstRow = 6;  // the first drawing's line; each takes two rows

void put(CellGrid& grid, int row, int col, std::string_view codes, std::uint8_t attr = 7) {
  for (char c : codes) {
    if (col >= kScreenCols) break;
    grid[static_cast<std::size_t>(row * kScreenCols + col++)] =
        Cell{static_cast<std::uint8_t>(c), attr};
  }
}

// The terminal without line editing or echo for as long as the object
// lives: set before the lines are drawn, so that a key pressed as soon as
// they show is read, not thrown away by a change of modes.
class KeyMode {
 public:
  KeyMode() : ok_(tcgetattr(STDIN_FILENO, &saved_) == 0) {
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ok_ = ok_ && tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  ~KeyMode() {
    if (ok_) (void)tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;
  bool ok() const { return ok_; }

  // One key; nullopt on a break or when nothing can be read. The rest of a
  // key's sequence (an arrow's Esc [ A) is read with it, so none of it
  // reaches the screen that comes next.
  std::optional<char> readKey() const {
    if (!ok_) return std::nullopt;
    std::optional<char> key;
    for (;;) {
      char c = 0;
      const ssize_t n = ::read(STDIN_FILENO, &c, 1);
      // A break (Ctrl-C is still a signal here) ends the question unanswered.
      if (n < 0 && errno == EINTR && !os::breakSignalled()) continue;
      if (n == 1) key = c;
      break;
    }
    if (key == '\x1b') {
      termios brief = saved_;
      brief.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
      brief.c_cc[VMIN] = 0;
      brief.c_cc[VTIME] = 1;  // a tenth of a second for the rest
      if (tcsetattr(STDIN_FILENO, TCSANOW, &brief) == 0) {
        char rest[32];
        while (::read(STDIN_FILENO, rest, sizeof rest) > 0) {
        }
      }
    }
    return key;
  }

 private:
  termios saved_{};
  bool ok_;
};

}  // namespace

int setupDrawing(std::FILE* out, std::FILE* err) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("eluvir: --setup-drawing needs a terminal to show its lines on\n", err);
    return 1;
  }
  if (!setupTerminfo() || !canAddressCursor()) {
    std::fputs("eluvir: the terminal type (TERM) is unknown or cannot place the cursor\n", err);
    return 1;
  }
  const os::EnvLookup env = os::processEnvironment();
  std::string error;
  const std::optional<tamil::GlyphMap> map = glyphMapFromEnvironment(error);
  if (!map || !map->hasTamil()) {
    std::fprintf(err, "eluvir: %s\n",
                 map ? "the font map in use (ELUVIR_FONT) has no Tamil to draw" : error.c_str());
    return 1;
  }
  const bool linuxConsole = env("TERM").value_or("").rfind("linux", 0) == 0;
  const std::vector<TamilDrawing> drawings = {
      TamilDrawing::runs, TamilDrawing::glyphs,
      linuxConsole ? TamilDrawing::fontSingles : TamilDrawing::font};
  const char* const labels[] = {"Unicode Tamil, shaped by the terminal (runs)",
                                "Unicode Tamil, letter by letter (glyphs)",
                                "the ELUVIR screen font (font)"};
  const std::string kind = screen_font::terminalKind(env);
  const OutputCharset charset = OutputCharset::fromLocale();
  const TerminalModes modes = modesFromTerminfo();
  const TerminalCaps caps = capsFromTerminfo();

  CellGrid grid;
  put(grid, 1, 2, "ELUVIR: how Tamil is drawn in this terminal");
  put(grid, 2, 2, "(" + kind.substr(0, 60) + ")");
  put(grid, 4, 2, "Which line below reads as good Tamil, every letter in its place?");
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    const int row = kFirstRow + 3 * static_cast<int>(i);
    put(grid, row, 2, std::to_string(i + 1) + "  " + labels[i]);
  }
  put(grid, 16, 2, "Press 1, 2 or 3 to keep that drawing for this kind of terminal,");
  put(grid, 17, 2, "or Esc to leave the choice to ELUVIR. ELUVIR_TAMIL still decides first.");
  const Cursor cursor{17, 75, true};

  // Each drawing's line goes out through a presenter of its own: told that
  // the screen shows what the others drew, it sends just its line.
  const KeyMode keys;
  std::string bytes = modes.autowrapOff;
  CellGrid shown = grid;
  Presenter first(caps, buildGlyphTable(*map, charset, modes.acsPairs, drawings[0]));
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    const int row = kFirstRow + 3 * static_cast<int>(i) + 1;
    CellGrid next = shown;
    put(next, row, 5, tamil::unicodeToCodes(kSample), 15);
    if (i == 0) {
      bytes += first.present(next, cursor);
    } else {
      Presenter p(caps, buildGlyphTable(*map, charset, modes.acsPairs, drawings[i]));
      (void)p.present(shown, cursor);
      bytes += p.present(next, cursor);
    }
    shown = next;
  }
  bytes += modes.autowrapOn;
  if (!base::writeAll(STDOUT_FILENO, bytes)) return 1;

  const std::optional<char> key = keys.readKey();
  // Below the lines, on a fresh line, whatever was pressed.
  std::string leave = caps.reset + caps.cursorTo(kScreenRows - 1, 0) + caps.showCursor + "\n";
  (void)base::writeAll(STDOUT_FILENO, leave);
  const int pick = key && *key >= '1' && *key <= '3' ? *key - '1' : -1;
  const std::string file = screen_font::drawingChoicesFile(env);
  const std::optional<TamilDrawing> choice =
      pick >= 0 ? std::optional<TamilDrawing>(drawings[static_cast<std::size_t>(pick)])
                : std::nullopt;
  if (!screen_font::keepDrawing(file, kind, choice)) {
    std::fprintf(
        err, "eluvir: the choice could not be kept in %s: %s\n",
        file.empty() ? "a settings file (neither XDG_CONFIG_HOME nor HOME is set)" : file.c_str(),
        std::strerror(errno));
    return 1;
  }
  if (choice) {
    std::fprintf(out, "eluvir: Tamil is drawn as %s in %s from now on (kept in %s)\n",
                 std::string(screen_font::drawingName(*choice)).c_str(), kind.c_str(),
                 file.c_str());
  } else {
    std::fprintf(out, "eluvir: ELUVIR chooses how Tamil is drawn in %s (kept in %s)\n",
                 kind.c_str(), file.c_str());
  }
  return 0;
}

void setupDrawingIfUnsure(std::FILE* out, std::FILE* err) {
  const os::EnvLookup env = os::processEnvironment();
  if (env("ELUVIR_TAMIL") || !screen_font::drawingUnsure(env)) return;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
  const std::string file = screen_font::drawingChoicesFile(env);
  if (file.empty() || screen_font::choiceKept(file, screen_font::terminalKind(env))) return;
  (void)setupDrawing(out, err);
}

}  // namespace eluvir::terminal
