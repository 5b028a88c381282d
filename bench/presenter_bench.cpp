// What the terminal presenter sends and what it costs per frame, for the
// changes a person makes most: typing a character in the editor, moving the
// cursor, paging through a 60 KB document, opening and dropping a window,
// and a full repaint. The frames are the program's own: the real editor and
// screen layer draw them, on a console that hands each grid to the
// presenter with the ANSI 16-colour strings and the Tamil glyph table.
//
// Every case is measured twice:
// - bytes: one untimed pass over a fixed key script, where each frame goes
//   to our presenter, to ncurses (its optimising refresh, on the same
//   frames) and to a meter of the least any terminal needs for the change:
//   the changed cells' bytes, one cursor position per run of changed cells,
//   attribute strings only where the attribute changes, and the hardware
//   cursor's move;
// - time: Google Benchmark iterations, one frame each, with one backend.
//   The iteration time is the whole frame (editor or screen layer plus
//   presenter); the `present_us` counter is the presenter alone.
//
// After the benchmarks a table of all cases is printed, the form kept in
// BENCHMARKS.md.

#include <benchmark/benchmark.h>
#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_text.h"
#include "display/catalogue.h"
#include "display/display.h"
#include "display/editor.h"
#include "display/viewer.h"
#include "scrivex/engine.h"
#include "scrivex/scheme.h"
#include "scrivex/table.h"
#include "tamil/glyph_map.h"
#include "terminal/cells.h"
#include "terminal/console.h"
#include "terminal/keys.h"
#include "terminal/presenter.h"
#include "terminal/terminal_caps.h"

namespace eluvir::bench {
namespace {

using terminal::Cell;
using terminal::CellGrid;
using terminal::Cursor;
using terminal::GlyphTable;
using terminal::Key;
using terminal::kScreenCols;
using terminal::kScreenRows;
using terminal::TerminalCaps;
namespace sc = terminal::scan;
namespace ctl = terminal::ctl;

constexpr std::uint8_t kTextAttr = 27, kFrameAttr = 124;  // the program's start colours

TerminalCaps benchCaps() {
  return TerminalCaps::ansi(16);
}

GlyphTable benchGlyphs(screen_font::TamilDrawing drawing = screen_font::TamilDrawing::glyphs) {
  return terminal::buildGlyphTable(tamil::GlyphMap::tamilFont(),
                                   terminal::OutputCharset{"UTF-8", true}, "", drawing);
}

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// --- The least a terminal needs ----------------------------------------------

/// Counts, frame by frame, the fewest bytes that bring a terminal from the
/// last grid to the next with the same terminal strings the presenter has.
class LeastMeter {
 public:
  LeastMeter(const TerminalCaps& caps, const GlyphTable& glyphs) : caps_(caps), glyphs_(glyphs) {}

  std::size_t frame(const CellGrid& grid, Cursor cursor) {
    std::size_t n = 0;
    if (!known_) {
      n += caps_.reset.size() + caps_.clear.size();
      pen_ = Pen{};
    }
    for (int row = 0; row < kScreenRows; ++row) {
      bool inRun = false;
      for (int col = 0; col < kScreenCols; ++col) {
        const std::size_t i = static_cast<std::size_t>(row * kScreenCols + col);
        if (known_ && grid[i] == shown_[i]) {
          inRun = false;
          continue;
        }
        if (!inRun) n += caps_.cursorTo(row, col).size();
        inRun = true;
        n += penBytes(penFor(grid[i].attr));
        n += glyphs_[grid[i].code].bytes.size();
      }
    }
    if (cursor.visible) {
      if (n > 0 || cursorShown_ != 1 || cursor.row != cursor_.row || cursor.col != cursor_.col) {
        n += caps_.cursorTo(cursor.row, cursor.col).size();
      }
      if (cursorShown_ != 1) n += caps_.showCursor.size();
      cursorShown_ = 1;
    } else if (cursorShown_ != 0) {
      n += caps_.hideCursor.size();
      cursorShown_ = 0;
    }
    shown_ = grid;
    cursor_ = cursor;
    known_ = true;
    return n;
  }

  void invalidate() {
    known_ = false;
    cursorShown_ = -1;
  }

 private:
  /// The terminal's pen: colours by terminal number and blink.
  struct Pen {
    int fg = -1, bg = -1;
    bool blink = false;
    friend bool operator==(const Pen&, const Pen&) = default;
  };

  static Pen penFor(std::uint8_t attr) {
    // PC colour order (blue 1, green 2, ...) to the terminal's (red 1, ...).
    static constexpr int kPcToTerminal[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int fg = terminal::foreground(attr), bg = terminal::background(attr);
    return Pen{kPcToTerminal[fg & 7] + (fg & 8), kPcToTerminal[bg], terminal::blinks(attr)};
  }

  std::size_t penBytes(const Pen& to) {
    if (to == pen_) return 0;
    std::size_t n = 0;
    if (pen_.blink && !to.blink) {
      // No terminal knows "blink off" for sure: start from a reset.
      n += caps_.reset.size();
      pen_ = Pen{};
    }
    if (to.blink && !pen_.blink) n += caps_.blink.size();
    if (to.fg != pen_.fg) n += caps_.foreground[static_cast<std::size_t>(to.fg)].size();
    if (to.bg != pen_.bg) n += caps_.background[static_cast<std::size_t>(to.bg)].size();
    pen_ = to;
    return n;
  }

  const TerminalCaps& caps_;
  const GlyphTable& glyphs_;
  CellGrid shown_{};
  Cursor cursor_{};
  bool known_ = false;
  int cursorShown_ = -1;
  Pen pen_{};
};

// --- Backends: our presenter and ncurses --------------------------------------

/// Something that turns frames into terminal bytes.
class Sink {
 public:
  virtual ~Sink() = default;
  /// Shows the frame; returns the bytes it sent.
  virtual std::size_t present(const CellGrid& grid, Cursor cursor) = 0;
  /// The next present draws the whole screen again.
  virtual void invalidate() = 0;
};

/// The program's presenter.
class PresenterSink : public Sink {
 public:
  explicit PresenterSink(screen_font::TamilDrawing drawing)
      : presenter_(benchCaps(), benchGlyphs(drawing)) {}
  std::size_t present(const CellGrid& grid, Cursor cursor) override {
    const std::string_view out = presenter_.present(grid, cursor);
    benchmark::DoNotOptimize(out.data());
    return out.size();
  }
  void invalidate() override { presenter_.invalidate(); }

 private:
  terminal::Presenter presenter_;
};

/// ncurses' screen optimiser on the same frames: each frame's 25 rows go into
/// stdscr whole and a refresh sends what it finds changed, to a file whose
/// growth is the bytes sent. Its terminal is xterm-256color, whose colour
/// strings for colours 0 to 15 are the presenter's.
class CursesSink : public Sink {
 public:
  /// In the screen font ncurses gets each code's own glyph: it has no way
  /// to give a cell a code point that depends on its neighbours.
  explicit CursesSink(screen_font::TamilDrawing drawing) {
    // ncurses takes the size from the environment when its output is no
    // terminal.
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    out_ = std::tmpfile();
    in_ = std::fopen("/dev/null", "r");
    if (out_ == nullptr || in_ == nullptr) throw std::runtime_error("cannot open ncurses' files");
    screen_ = newterm("xterm-256color", out_, in_);
    if (screen_ == nullptr) throw std::runtime_error("ncurses does not know xterm-256color");
    set_term(screen_);
    start_color();
    static constexpr short kPcToTerminal[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (short fg = 0; fg < 16; ++fg) {
      for (short bg = 0; bg < 8; ++bg) {
        init_pair(static_cast<short>(1 + fg * 8 + bg),
                  static_cast<short>(kPcToTerminal[fg & 7] + (fg & 8)), kPcToTerminal[bg]);
      }
    }
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    // Its scrolling by inserted and deleted lines, as the presenter's.
    idlok(stdscr, TRUE);
    // The glyphs, as the presenter's table has them, in ncurses' wide form.
    const GlyphTable glyphs = benchGlyphs(drawing == screen_font::TamilDrawing::font
                                              ? screen_font::TamilDrawing::fontSingles
                                              : drawing);
    for (int code = 0; code < 256; ++code) {
      const std::string& bytes = glyphs[static_cast<std::uint8_t>(code)].bytes;
      std::wstring wide(bytes.size() + 1, L'\0');
      std::mbstate_t state{};
      const char* src = bytes.c_str();
      const std::size_t n = std::mbsrtowcs(wide.data(), &src, wide.size(), &state);
      wide.resize(n == static_cast<std::size_t>(-1) ? 0 : n);
      if (wide.empty()) wide = L" ";
      glyphs_[static_cast<std::size_t>(code)] = wide;
    }
    refresh();
    written_ = offset();
  }
  ~CursesSink() override {
    set_term(screen_);
    endwin();
    delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
  }
  CursesSink(const CursesSink&) = delete;
  CursesSink& operator=(const CursesSink&) = delete;

  std::size_t present(const CellGrid& grid, Cursor cursor) override {
    set_term(screen_);
    std::array<cchar_t, kScreenCols> row{};
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenCols; ++c)
        row[static_cast<std::size_t>(c)] =
            cell(grid[static_cast<std::size_t>(r * kScreenCols + c)]);
      mvwadd_wchnstr(stdscr, r, 0, row.data(), kScreenCols);
    }
    const int visible = cursor.visible ? 1 : 0;
    if (visible != cursorShown_) {
      curs_set(visible);
      cursorShown_ = visible;
    }
    wmove(stdscr, cursor.row, cursor.col);
    wrefresh(stdscr);
    const long now = offset();
    const auto sent = static_cast<std::size_t>(now - written_);
    written_ = now;
    return sent;
  }
  void invalidate() override {
    set_term(screen_);
    clearok(curscr, TRUE);
  }

 private:
  long offset() {
    std::fflush(out_);
    return static_cast<long>(lseek(fileno(out_), 0, SEEK_CUR));
  }

  /// The ncurses cell for one of ours, made once per code and attribute.
  const cchar_t& cell(const Cell& c) {
    const std::size_t key = static_cast<std::size_t>(c.code) * 256 + c.attr;
    if (!made_[key]) {
      const int fg = terminal::foreground(c.attr), bg = terminal::background(c.attr);
      const attr_t attrs = terminal::blinks(c.attr) ? A_BLINK : A_NORMAL;
      setcchar(&cells_[key], glyphs_[c.code].c_str(), attrs, static_cast<short>(1 + fg * 8 + bg),
               nullptr);
      made_[key] = true;
    }
    return cells_[key];
  }

  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
  long written_ = 0;
  int cursorShown_ = -1;
  std::array<std::wstring, 256> glyphs_;
  std::vector<cchar_t> cells_ = std::vector<cchar_t>(256 * 256);
  std::vector<bool> made_ = std::vector<bool>(256 * 256);
};

// --- The console between the screen layer and the backends --------------------

/// Takes every presented grid to the sinks (and the meter), times the sinks,
/// and asks a script for each key the program waits for.
class BenchConsole : public terminal::Console {
 public:
  BenchConsole(std::vector<Sink*> sinks, LeastMeter* meter)
      : sinks_(std::move(sinks)), meter_(meter), bytes_(sinks_.size()), presentNs_(sinks_.size()) {}

  std::function<std::optional<Key>()> onWait;
  bool counting = false;

  void present(const CellGrid& grid, Cursor cursor) override {
    for (std::size_t i = 0; i < sinks_.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      const std::size_t sent = sinks_[i]->present(grid, cursor);
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
      if (counting) {
        bytes_[i] += sent;
        presentNs_[i] += static_cast<double>(ns);
      }
    }
    const std::size_t least = meter_ != nullptr ? meter_->frame(grid, cursor) : 0;
    if (counting) {
      least_ += least;
      ++frames_;
    }
    grid_ = grid;
    cursor_ = cursor;
  }
  std::optional<terminal::Input> readInput(bool wait) override {
    if (!wait) return std::nullopt;
    if (auto key = onWait()) return *key;
    return std::nullopt;
  }
  const tamil::GlyphMap& glyphMap() const override { return map_; }
  const std::string& codeset() const override { return codeset_; }
  bool breakPending() override { return false; }
  void bell() override {}
  void suspend() override {}
  void resume() override {}
  void finish(Cursor) override {}

  /// Draws the last grid again from a blank screen, as after a child ran.
  void repaint() {
    for (Sink* s : sinks_) s->invalidate();
    if (meter_ != nullptr) meter_->invalidate();
    present(grid_, cursor_);
  }

  std::size_t frames() const { return frames_; }
  std::size_t bytes(std::size_t sink) const { return bytes_[sink]; }
  double presentNs(std::size_t sink) const { return presentNs_[sink]; }
  std::size_t least() const { return least_; }

 private:
  std::vector<Sink*> sinks_;
  LeastMeter* meter_;
  std::vector<std::size_t> bytes_;
  std::vector<double> presentNs_;
  std::size_t least_ = 0;
  std::size_t frames_ = 0;
  tamil::GlyphMap map_ = tamil::GlyphMap::tamilFont();
  std::string codeset_ = "UTF-8";
  CellGrid grid_{};
  Cursor cursor_{};
};

// --- The cases ----------------------------------------------------------------

/// What a case does at each of the editor's key waits once its prelude is
/// typed: `more()` says whether another frame is wanted.
struct Case {
  const char* name;
  std::vector<Key> prelude;  // keys typed before counting starts
  std::vector<Key> cycle;    // keys repeated, one frame each
  /// Instead of keys: frames made at one wait (window, repaint).
  std::function<void(display::Display&, BenchConsole&, const std::function<bool()>& more)> atWait;
  /// The Tamil view of the document (window 2, the read-only viewer) in
  /// place of the editor.
  bool tamilView = false;
  /// How the Tamil codes go to the terminal.
  screen_font::TamilDrawing drawing = screen_font::TamilDrawing::glyphs;
  /// The editor's largest text in place of the 60 KB document.
  bool largest = false;
  /// The document's Tamil in UTF-8, as another editor writes it, in the
  /// editor (as much as it takes).
  bool utf8File = false;
};

const std::string& document() {
  static const std::string text = romanisedDocument();
  return text;
}

/// As much of the same prose as the editor takes (65,354 bytes at most).
const std::string& largestDocument() {
  static const std::string text = [] {
    std::string t = romanisedDocument(display::kMaxEditText - 100);
    t.resize(t.rfind('\n', display::kMaxEditText - 1) + 1);
    return t;
  }();
  return text;
}

/// The document's Tamil in UTF-8 (CR LF), cut at a line end to what the
/// editor takes.
const std::string& utf8Document();

/// The document as scrivex hands it to the view: Tamil font codes, CR LF.
const std::string& tamilDocument() {
  static const std::string text = [] {
    scrivex::Transliterator engine(scrivex::phoneticScheme());
    std::string out;
    (void)engine.feed(document(), true, out);
    return out;
  }();
  return text;
}

const std::string& utf8Document() {
  static const std::string text = [] {
    std::string t = scrivex::codesToUtf8Text(tamilDocument());
    t.resize(t.rfind('\n', display::kMaxEditText - 100) + 1);
    return t;
  }();
  return text;
}

std::vector<Key> repeat(Key key, int times) {
  return std::vector<Key>(static_cast<std::size_t>(times), key);
}
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A place in the middle of the window and of a line.
std::vector<Key> toMiddle() {
  return repeat(terminal::scanKey(sc::kDown), 10) + repeat(terminal::scanKey(sc::kRight), 30);
}

void openAndDrop(display::Display& d, BenchConsole&, const std::function<bool()>& more) {
  bool open = false;
  while (more()) {
    if (!open) {
      const display::WindowSpec& w = display::catalogue::kMainMenu;
      d.createwindow(w.number, kTextAttr, kFrameAttr, w.title, w.top, w.left, w.height, w.width);
      d.activatewindow(w.number);
      d.blankwindow();
      static const char* const kLines[] = {
          "e  edit the document again",
          "s  split screen: edit above, Tamil below",
          "w  write the document",
          "l  load another document",
          "t  the transliteration table",
          "c  window colours",
          "q  quit",
      };
      d.newline();
      for (const char* line : kLines) {
        d.writetext(std::string(10, ' ') + line);
        d.newline();
      }
      d.present();
    } else {
      (void)d.dropwindow();
      d.present();
    }
    open = !open;
  }
  if (open) (void)d.dropwindow();
}

void repaint(display::Display&, BenchConsole& console, const std::function<bool()>& more) {
  while (more()) console.repaint();
}

const std::vector<Case>& cases() {
  using terminal::charKey;
  using terminal::scanKey;
  // PgDn through the whole document, then PgUp back: every frame a page.
  static const int lines = [] {
    int n = 0;
    for (char c : document()) n += c == '\n';
    return n;
  }();
  static const int pages = lines / 24;
  static const int utf8Lines = [] {
    int n = 0;
    for (char c : utf8Document()) n += c == '\n';
    return n;
  }();
  static const std::vector<Case> all = {
      {"type", toMiddle(), {charKey('x'), charKey(ctl::kBackspace)}, {}},
      // At the end of the editor's largest text, between two blanks: a word
      // typed and taken back, its Tamil on the status row (3 frames of 4),
      // against digits, which show none. The live word's search for an
      // English passage reads the whole text before the word.
      {"live-word",
       {scanKey(sc::kCtrlEnd), charKey(' '), charKey(' '), scanKey(sc::kLeft)},
       {charKey('k'), charKey('a'), charKey(ctl::kBackspace), charKey(ctl::kBackspace)},
       {},
       false,
       screen_font::TamilDrawing::glyphs,
       true},
      {"no-live-word",
       {scanKey(sc::kCtrlEnd), charKey(' '), charKey(' '), scanKey(sc::kLeft)},
       {charKey('1'), charKey('2'), charKey(ctl::kBackspace), charKey(ctl::kBackspace)},
       {},
       false,
       screen_font::TamilDrawing::glyphs,
       true},
      {"cursor",
       toMiddle(),
       repeat(scanKey(sc::kRight), 8) + repeat(scanKey(sc::kDown), 4) +
           repeat(scanKey(sc::kLeft), 8) + repeat(scanKey(sc::kUp), 4),
       {}},
      {"pgdn", {}, repeat(scanKey(sc::kPgDn), pages) + repeat(scanKey(sc::kPgUp), pages), {}},
      {"tamil-pgdn",
       {},
       repeat(scanKey(sc::kPgDn), pages) + repeat(scanKey(sc::kPgUp), pages),
       {},
       true},
      {"tamil-pgdn-font",
       {},
       repeat(scanKey(sc::kPgDn), pages) + repeat(scanKey(sc::kPgUp), pages),
       {},
       true,
       screen_font::TamilDrawing::font},
      // Down through the whole document a line at a time, then Up back: after
      // the cursor reaches the window's edge every frame scrolls one line.
      {"scroll", {}, repeat(scanKey(sc::kDown), lines) + repeat(scanKey(sc::kUp), lines), {}},
      {"tamil-scroll",
       {},
       repeat(scanKey(sc::kDown), lines) + repeat(scanKey(sc::kUp), lines),
       {},
       true},
      {"tamil-scroll-font",
       {},
       repeat(scanKey(sc::kDown), lines) + repeat(scanKey(sc::kUp), lines),
       {},
       true,
       screen_font::TamilDrawing::font},
      // The same in the editor on the Tamil of the document in UTF-8: every
      // byte above 127 a cell of its own code.
      {"utf8-scroll",
       {},
       repeat(scanKey(sc::kDown), utf8Lines) + repeat(scanKey(sc::kUp), utf8Lines),
       {},
       false,
       screen_font::TamilDrawing::glyphs,
       false,
       true},
      {"window", toMiddle(), {}, openAndDrop},
      {"repaint", toMiddle(), {}, repaint},
  };
  return all;
}

/// Runs the editor on the document (or the viewer on its Tamil form) with
/// `c`'s keys on `console`, as long as `more` wants frames, then ends it.
void runEditor(const Case& c, BenchConsole& console, const std::function<bool()>& more,
               const std::function<void()>& started) {
  display::Display d(console);
  d.screensetup();
  const display::WindowSpec& w =
      c.tamilView ? display::catalogue::kDisplay : display::catalogue::kEdit;
  d.createwindow(w.number, kTextAttr, kFrameAttr, w.title, w.top, w.left, w.height, w.width);
  d.activatewindow(w.number);
  std::size_t prelude = 0, next = 0;
  bool began = false, finished = false;
  int waitsAfterEnd = 0;
  console.onWait = [&]() -> std::optional<Key> {
    if (prelude < c.prelude.size()) return c.prelude[prelude++];
    if (!finished) {
      console.counting = true;
      if (!began) started();
      began = true;
      if (c.atWait) {
        c.atWait(d, console, more);
        finished = true;
      } else if (more()) {
        return c.cycle[next++ % c.cycle.size()];
      } else {
        finished = true;
      }
      console.counting = false;
    }
    // The edit ends; a question on the way out is answered with Esc too.
    if (++waitsAfterEnd > 8) throw std::runtime_error("the editor does not end");
    return terminal::charKey(ctl::kEsc);
  };
  if (c.tamilView) {
    display::viewtext(d, tamilDocument());
  } else {
    const std::string& text = c.utf8File  ? utf8Document()
                              : c.largest ? largestDocument()
                                          : document();
    (void)display::edittext(d, text, nullptr);
  }
}

/// Bytes per frame of one case, from one untimed pass.
struct Bytes {
  double eluvir = 0, curses = 0, least = 0;
  std::size_t frames = 0;
};

const Bytes& bytesOf(const Case& c) {
  static std::map<std::string, Bytes> done;
  auto it = done.find(c.name);
  if (it != done.end()) return it->second;
  const TerminalCaps caps = benchCaps();
  const GlyphTable glyphs = benchGlyphs(c.drawing);
  LeastMeter meter(caps, glyphs);
  PresenterSink ours(c.drawing);
  CursesSink theirs(c.drawing);
  BenchConsole console({&ours, &theirs}, &meter);
  std::size_t left = c.cycle.empty() ? 200 : std::max<std::size_t>(400, 2 * c.cycle.size());
  runEditor(
      c, console, [&] { return left-- > 0; }, [] {});
  Bytes b;
  b.frames = console.frames();
  const double f = static_cast<double>(b.frames);
  b.eluvir = static_cast<double>(console.bytes(0)) / f;
  b.curses = static_cast<double>(console.bytes(1)) / f;
  b.least = static_cast<double>(console.least()) / f;
  return done.emplace(c.name, b).first->second;
}

/// One row of the closing table: a case on one backend.
struct Row {
  double bytes = 0, least = 0, frameUs = 0, presentUs = 0;
};
std::map<std::pair<std::string, std::string>, Row>& table() {
  static std::map<std::pair<std::string, std::string>, Row> rows;
  return rows;
}

void runCase(benchmark::State& state, const Case& c, bool curses) {
  const Bytes& b = bytesOf(c);
  std::unique_ptr<Sink> sink;
  if (curses) {
    sink = std::make_unique<CursesSink>(c.drawing);
  } else {
    sink = std::make_unique<PresenterSink>(c.drawing);
  }
  BenchConsole console({sink.get()}, nullptr);
  double cpuStart = 0, cpuEnd = 0;
  runEditor(
      c, console,
      [&] {
        if (state.KeepRunning()) return true;
        cpuEnd = threadCpuSeconds();
        return false;
      },
      [&] { cpuStart = threadCpuSeconds(); });
  const double frames = static_cast<double>(console.frames());
  const double bytes = curses ? b.curses : b.eluvir;
  state.counters["bytes"] = bytes;
  state.counters["least"] = b.least;
  state.counters["ratio"] = b.least > 0 ? bytes / b.least : 0;
  state.counters["present_us"] = frames > 0 ? console.presentNs(0) / frames / 1000 : 0;
  if (frames > 0) {
    table()[{c.name, curses ? "ncurses" : "eluvir"}] = Row{
        bytes, b.least, (cpuEnd - cpuStart) * 1e6 / frames, console.presentNs(0) / frames / 1000};
  }
}

void printTable() {
  std::printf(
      "\n| case | least B/frame | eluvir B/frame | ratio | ncurses B/frame | ratio |"
      " eluvir CPU us/frame (presenter) | ncurses CPU us/frame (refresh) |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Case& c : cases()) {
    auto ours = table().find({c.name, "eluvir"});
    auto theirs = table().find({c.name, "ncurses"});
    if (ours == table().end() || theirs == table().end()) continue;
    const Row& o = ours->second;
    const Row& t = theirs->second;
    std::printf("| %s | %.0f | %.0f | %.2f | %.0f | %.2f | %.1f (%.1f) | %.1f (%.1f) |\n", c.name,
                o.least, o.bytes, o.bytes / o.least, t.bytes, t.bytes / t.least, o.frameUs,
                o.presentUs, t.frameUs, t.presentUs);
  }
}

}  // namespace
}  // namespace eluvir::bench

int main(int argc, char** argv) {
  // The glyph table and ncurses both need a UTF-8 character set.
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) std::setlocale(LC_ALL, "");
  using eluvir::bench::Case;
  for (const Case& c : eluvir::bench::cases()) {
    for (bool curses : {false, true}) {
      benchmark::RegisterBenchmark(
          (std::string(c.name) + (curses ? "/ncurses" : "/eluvir")).c_str(),
          [&c, curses](benchmark::State& s) { eluvir::bench::runCase(s, c, curses); })
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  eluvir::bench::printTable();
  return 0;
}
