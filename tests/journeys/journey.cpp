#include "journey.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace eluvir::journey {

namespace fs = std::filesystem;

const Programs& builtPrograms() {
  static const Programs programs{ELUVIR_JOURNEY_ELUVIR, ELUVIR_JOURNEY_SCRIVEX};
  return programs;
}

const std::vector<TerminalType>& terminalTypes() {
  static const std::vector<TerminalType> types = {
      {"xterm-256color", 16}, {"tmux-256color", 16}, {"screen", 16}, {"linux", 8}, {"vt100", 0},
  };
  return types;
}

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "eluvir-journey-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the string must be writable and holds the real directory
  // name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor. Journey
  // declares its session after this directory, so the session is destroyed first.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> ScratchDir::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  // An empty file inserts nothing and sets only the stream's fail bit, so the result is an empty
  // string; nullopt is kept for a file that does not open.
  text << in.rdbuf();
  return text.str();
}

bool ScratchDir::exists(const std::string& name) const {
  return fs::exists(path_ / name);
}

CellAttributes lookOf(std::uint8_t attr, int colours) {
  // PC colour numbers in the terminal's (ANSI) order.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // The low four bits are the foreground, the next three the background, the top bit blink. So 27
  // (0x1b) is foreground 11 on background 1: with 16 colours that gives 14 on 4, with 8 colours 6
  // on 4 and bold, and without colour just bold.
  const int fg = attr & 0x0f;
  const int bg = (attr >> 4) & 0x07;
  CellAttributes look;
  look.blink = (attr & 0x80) != 0;
  if (colours >= 16) {
    look.fg = kAnsi[fg & 7] + (fg & 8);
    look.bg = kAnsi[bg];
  } else if (colours >= 8) {
    look.fg = kAnsi[fg & 7];
    look.bg = kAnsi[bg];
    // Eight colours leave no number for the bright half, so brightness is shown as bold.
    look.bold = (fg & 8) != 0;
  } else {
    // A monochrome screen: bright is bold, a light grey background is
    // reverse, blue on black is underlined.
    look.bold = (fg & 8) != 0;
    // For 124 (0x7c) the background is 7 and the foreground 12, which gives reverse and bold.
    look.reverse = bg == 7;
    look.underline = (fg & 7) == 1 && bg == 0;
  }
  return look;
}

Journey::Journey(Options options)
    : options_(std::move(options)),
      session_(PtySession::Options{options_.terminal.term, options_.locale, options_.rows,
                                   options_.cols, options_.jobControl, options_.fileSizeLimit}) {}

bool Journey::start(const std::string& program, const std::string& dir) {
  // An empty dir stands for the scratch directory, so relative names that the program opens land
  // where files() looks.
  return session_.start(program, {}, options_.env, dir.empty() ? scratch_.path().string() : dir);
}

std::string Journey::cells(int row, int col, int count) const {
  std::string text;
  // Stops at the right edge, so the result can hold fewer than count cells.
  for (int c = col; c < col + count && c < session_.cols(); ++c) text += session_.cellText(row, c);
  return text;
}

bool Journey::shows(int row, int col, std::string_view text) const {
  // ASCII text: one cell a byte.
  return cells(row, col, static_cast<int>(text.size())) == text;
}

std::string Journey::screen() const {
  std::string text = "\n";
  for (int r = 0; r < session_.rows(); ++r) {
    std::string line = row(r);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += (r < 10 ? " " : "") + std::to_string(r) + "|" + line + "\n";
  }
  const auto cursor = session_.cursor();
  text += "cursor " + std::to_string(cursor.row) + "," + std::to_string(cursor.col) +
          (cursor.visible ? " shown" : " hidden") + "\n";
  return text;
}

bool Journey::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return session_.waitUntil(done, timeout);
}

bool Journey::waitFor(int row, int col, std::string_view text, std::chrono::milliseconds timeout) {
  return waitFor([&] { return shows(row, col, text); }, timeout);
}

std::optional<int> Journey::exitCode(std::chrono::milliseconds timeout) {
  const std::optional<int> status = session_.waitForExit(timeout);
  // The session hands back a raw wait status, which must be taken apart with the wait macros; a
  // timeout and death by a signal both end as nullopt.
  if (!status || !WIFEXITED(*status)) return std::nullopt;
  return WEXITSTATUS(*status);
}

// A screen has arrived when what it draws after its bell is there and its
// frame is whole: the terminal may be handed a screen in several pieces, and
// a loaded machine shows the first before the last. The settle then lets the
// cursor and the last attributes arrive too.
bool Journey::arrived(const std::function<bool()>& drawn, const Frame& frame) {
  // Both conditions are tested in one predicate, so they have to hold at the same moment and not
  // merely one after the other.
  if (!waitFor([&] { return drawn() && frameProblems(*this, frame).empty(); })) return false;
  session_.settle(std::chrono::milliseconds(30));
  return true;
}

bool Journey::whole(const Frame& frame) const {
  return frameProblems(*this, frame).empty();
}

bool Journey::atOpeningScreen() {
  // Row 8 of the window's inside is written after the bell.
  return arrived(
      [&] {
        return shows(frames::kOpening.top + 1 + 8, frames::kOpening.left + 1,
                     "           IF YOUR FILE DOESN'T EXIST, NEW FILE WILL BE CREATED.");
      },
      frames::kOpening);
}

bool Journey::inEditor() {
  // The frame covers rows 0 to 23, so row 24 is the key line below it. The Tamil view's frame has
  // the same place and size; the title and the key line tell the two apart.
  return arrived([&] { return shows(1, 1, "  Line ") && shows(24, 0, "F1:Help F3:Search"); },
                 frames::kEdit);
}

bool Journey::atTamilView() {
  return arrived([&] { return shows(24, 0, "F2:Goto line"); }, frames::kDisplay);
}

bool Journey::atMainMenu() {
  return arrived(
      [&] { return shows(6 + 15, 6, "        <c> SET UP COLOR FOR EDIT AND DISPLAY WINDOWS"); },
      frames::kMainMenu);
}

bool Journey::atNotice() {
  // "ELUVIR." at (4, 5) of the inside is written after the bell, the nine
  // lines after it. The run ends with the notice: on a terminal of 25 rows
  // the line the shell goes on with scrolls it one row up.
  auto drawnAt = [&](const Frame& frame) {
    return shows(frame.top + 1 + 4, frame.left + 1 + 5, "ELUVIR.") &&
           cells(frame.top + 1 + 15, frame.left + 1, 68) != std::string(68, ' ') &&
           frameProblems(*this, frame).empty();
  };
  if (!waitFor([&] { return drawnAt(frames::kNotice) || drawnAt(frames::kNoticeLeft); })) {
    return false;
  }
  session_.settle(std::chrono::milliseconds(30));
  return true;
}

bool Journey::open(const std::string& name) {
  // Typing has to wait for this screen, because its bell throws away keys sent earlier.
  if (!atOpeningScreen()) return false;
  type(name);
  enter();
  return inEditor();
}

bool Journey::editToView() {
  esc();
  return atTamilView();
}

bool Journey::viewToMenu() {
  esc();
  return atMainMenu();
}

std::optional<std::pair<int, int>> Journey::editorPosition(int statusRow) const {
  // "  Line " at inside column 0, the line number from column 7, "Col " at
  // 13 and the column number from 17.
  const std::string status = cells(statusRow, 1, 22);
  // While another screen or a half-drawn row is showing, the labels are not in place and the
  // answer is nullopt, so callers can poll this inside a wait.
  if (status.rfind("  Line ", 0) != 0 || status.substr(13, 4) != "Col ") return std::nullopt;
  try {
    // stoi stops at the blanks that pad the field, so "30   " reads as 30; a field without digits
    // throws and becomes nullopt.
    return std::pair{std::stoi(status.substr(7, 5)), std::stoi(status.substr(17, 5))};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void writeSlowInterpreter(Journey& j, const std::string& delay) {
  // substr(2) drops the leading "./" to give a plain file name. exec with "$@" passes the
  // arguments on unchanged, so after the delay the real shell takes over the same process.
  j.files().write(std::string(kSlowInterpreter.substr(2)),
                  "#!/bin/sh\nsleep " + delay + "\nexec /bin/sh \"$@\"\n");
  // A newly written file is not executable, and the script could not be started without this.
  fs::permissions(j.files().path() / kSlowInterpreter.substr(2), fs::perms::owner_all);
}

std::string frameProblems(const Journey& j, const Frame& f) {
  std::string problems;
  const auto expect = [&](int row, int col, std::string_view glyph) {
    const std::string shown = j.terminal().cellText(row, col);
    if (shown != glyph) {
      problems += "(" + std::to_string(row) + "," + std::to_string(col) + ") shows '" + shown +
                  "', not '" + std::string(glyph) + "'\n";
    }
  };
  expect(f.top, f.left, "┌");
  expect(f.top, f.right(), "┐");
  expect(f.bottom(), f.left, "└");
  expect(f.bottom(), f.right(), "┘");
  for (int r = f.top + 1; r < f.bottom(); ++r) {
    expect(r, f.left, "│");
    expect(r, f.right(), "│");
  }
  for (int c = f.left + 1; c < f.right(); ++c) expect(f.bottom(), c, "─");
  if (f.title.empty()) return problems;  // a title of the program's own choice
  // For the main menu the title has 19 characters and the inside 68 columns, so it starts at 5 + 1
  // + 49 / 2 = 30 and ends at 48; the line glyphs must fill 6 to 29 and 49 to 73.
  const int titleCol = f.titleCol();
  for (int c = f.left + 1; c < f.right(); ++c) {
    if (c < titleCol || c >= titleCol + static_cast<int>(f.title.size())) expect(f.top, c, "─");
  }
  if (!j.shows(f.top, titleCol, f.title)) {
    problems += "title not at (" + std::to_string(f.top) + "," + std::to_string(titleCol) +
                "): row shows '" + j.row(f.top) + "'\n";
  }
  return problems;
}

testing::AssertionResult whole(Journey& j, const Frame& frame) {
  if (j.waitFor([&] { return frameProblems(j, frame).empty(); }))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << frameProblems(j, frame) << j.screen();
}

}  // namespace eluvir::journey
