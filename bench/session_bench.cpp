// The whole program as a person meets it, under a pseudo-terminal read by
// libvterm, on a 60 KB document of romanised Tamil in a scratch directory:
// - start-up: from exec until the opening screen's title is drawn;
// - the cycle: from the key that ends the edit until the Tamil view's title
//   is drawn, with the real scrivex beside eluvir doing the hand-off. Esc is
//   measured, and F10 beside it: a lone Esc is known only when the key
//   decoder's timeout has passed with no byte after it;
// - memory: the resident set (VmRSS) and its peak (VmHWM) with the document
//   open in the editor, and the peak again once the Tamil view is shown.
// - paste: the 60 KB document pasted (bracketed) into an empty document,
//   from the paste's first byte until the status row shows the cursor on
//   its last line;
// Beside each figure the same steps in vim (no vimrc, no swap file) on the
// same document: start-up to its file message, its memory with the
// document open, and the same hand-off (write the text, run scrivex,
// show backup.tam) from the Enter of one command line.
//
// Every run is repeated; the median and the spread (min..max) are printed.
//
// Usage: session_bench [--runs N] [--eluvir PATH] [--vim PATH | --no-vim]
// (eluvir: the one of this build tree; vim: the first on PATH, left out
// when there is none)

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_text.h"
#include "pty_harness.h"

#ifndef ELUVIR_PATH
#define ELUVIR_PATH "eluvir"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using eluvir::terminal_test::PtySession;

constexpr const char* kOpeningTitle = "ELUVIR. Press q to quit. Did you run QUILVEN.COM first?";
constexpr const char* kEditTitle = "Edit Window. Press <ESC> when done.";
constexpr const char* kViewTitle = "Display Window. For other options press <ESC>.";
constexpr auto kPatience = std::chrono::seconds(10);

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// One figure over all runs.
struct Series {
  std::vector<double> values;
  void add(double v) { values.push_back(v); }
  std::string summary(const char* unit) const {
    if (values.empty()) return "n/a";
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    const double median =
        v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.1f %s (%.1f..%.1f, n=%zu)", median, unit, v.front(), v.back(),
                  v.size());
    return buf;
  }
};

/// A field of /proc/<pid>/status in kB ("VmRSS", "VmHWM"); -1 if missing.
long statusKb(int pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  }
  return -1;
}

bool screenHas(const PtySession& s, int row, const std::string& text) {
  return s.rowText(row).find(text) != std::string::npos;
}

/// A scratch directory holding the document, removed at the end.
struct Scratch {
  fs::path dir;
  Scratch() {
    std::string name = (fs::temp_directory_path() / "eluvir-session-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = name;
    std::ofstream(dir / "doc.txt", std::ios::binary) << eluvir::bench::romanisedDocument();
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

struct EluvirFigures {
  Series startup, startupDisplay, escCycle, f10Cycle, rssKb, hwmKb, hwmViewKb, paste;
};

/// One start-up of eluvir with DISPLAY set, as in a graphical terminal:
/// the Tamil drawing's choice then looks for the screen font.
bool runStartupWithDisplay(const std::string& eluvir, EluvirFigures& f) {
  Scratch scratch;
  PtySession s({.term = "xterm-256color", .locale = "C.UTF-8", .rows = 25, .cols = 80});
  const auto exec = Clock::now();
  if (!s.start(eluvir, {}, {{"DISPLAY", ":0"}}, scratch.dir.string()) ||
      !s.waitUntil([&] { return screenHas(s, 5, kOpeningTitle); }, kPatience)) {
    std::fprintf(stderr, "session_bench: no opening screen with DISPLAY set\n");
    return false;
  }
  f.startupDisplay.add(msSince(exec));
  return true;
}

/// One paste of the document into a new, empty one.
bool runPaste(const std::string& eluvir, EluvirFigures& f) {
  Scratch scratch;
  PtySession s({.term = "xterm-256color", .locale = "C.UTF-8", .rows = 25, .cols = 80});
  if (!s.start(eluvir, {}, {}, scratch.dir.string()) ||
      !s.waitUntil([&] { return screenHas(s, 5, kOpeningTitle); }, kPatience)) {
    std::fprintf(stderr, "session_bench: no opening screen\n");
    return false;
  }
  s.sendText("pasted.txt");
  s.sendKey(VTERM_KEY_ENTER);
  if (!s.waitUntil([&] { return screenHas(s, 0, kEditTitle); }, kPatience)) {
    std::fprintf(stderr, "session_bench: the editor did not open\n");
    return false;
  }
  s.settle(std::chrono::milliseconds(100));
  // A terminal pastes its line ends as CR.
  std::string text;
  int lines = 1;
  for (char c : eluvir::bench::romanisedDocument()) {
    if (c == '\r') continue;
    if (c == '\n') ++lines;
    text += c == '\n' ? '\r' : c;
  }
  const std::string status = "Line " + std::to_string(lines) + " ";
  const auto pasted = Clock::now();
  s.paste(text);
  if (!s.waitUntil([&] { return screenHas(s, 1, status); }, kPatience)) {
    std::fprintf(stderr, "session_bench: the paste did not arrive whole\n");
    return false;
  }
  f.paste.add(msSince(pasted));
  return true;
}

/// One run of eluvir: start-up, open the document, end the edit with
/// `endKey`, wait for the Tamil view. False with a reason on stderr.
bool runEluvir(const std::string& eluvir, bool escape, EluvirFigures& f) {
  Scratch scratch;
  PtySession s({.term = "xterm-256color", .locale = "C.UTF-8", .rows = 25, .cols = 80});
  const auto exec = Clock::now();
  if (!s.start(eluvir, {}, {}, scratch.dir.string())) {
    std::fprintf(stderr, "session_bench: cannot start %s\n", eluvir.c_str());
    return false;
  }
  if (!s.waitUntil([&] { return screenHas(s, 5, kOpeningTitle); }, kPatience)) {
    std::fprintf(stderr, "session_bench: no opening screen\n");
    return false;
  }
  const double startup = msSince(exec);
  s.sendText("doc.txt");
  s.sendKey(VTERM_KEY_ENTER);
  if (!s.waitUntil([&] { return screenHas(s, 0, kEditTitle); }, kPatience)) {
    std::fprintf(stderr, "session_bench: the editor did not open the document\n");
    return false;
  }
  s.settle(std::chrono::milliseconds(100));
  const long rss = statusKb(s.pid(), "VmRSS");
  const long hwm = statusKb(s.pid(), "VmHWM");
  const auto pressed = Clock::now();
  if (escape) {
    s.sendKey(VTERM_KEY_ESCAPE);
  } else {
    s.sendKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(10)));
  }
  if (!s.waitUntil([&] { return screenHas(s, 0, kViewTitle); }, kPatience)) {
    std::fprintf(stderr, "session_bench: no Tamil view after the edit\n");
    return false;
  }
  const double cycle = msSince(pressed);
  const long hwmView = statusKb(s.pid(), "VmHWM");
  f.startup.add(startup);
  (escape ? f.escCycle : f.f10Cycle).add(cycle);
  if (escape) {
    f.rssKb.add(static_cast<double>(rss));
    f.hwmKb.add(static_cast<double>(hwm));
    f.hwmViewKb.add(static_cast<double>(hwmView));
  }
  // The session's end kills the program: how a run ends is not measured.
  return true;
}

struct VimFigures {
  Series startup, cycle, rssKb, hwmKb;
};

bool runVim(const std::string& vim, const std::string& scrivexDir, VimFigures& f) {
  Scratch scratch;
  PtySession s({.term = "xterm-256color", .locale = "C.UTF-8", .rows = 25, .cols = 80});
  const auto exec = Clock::now();
  if (!s.start(vim, {"-u", "NONE", "-i", "NONE", "-n", "-N", "doc.txt"}, {},
               scratch.dir.string())) {
    return false;
  }
  if (!s.waitUntil([&] { return screenHas(s, s.rows() - 1, "\"doc.txt\""); }, kPatience)) {
    std::fprintf(stderr, "session_bench: vim showed no file message\n");
    return false;
  }
  const double startup = msSince(exec);
  s.settle(std::chrono::milliseconds(100));
  const long rss = statusKb(s.pid(), "VmRSS");
  const long hwm = statusKb(s.pid(), "VmHWM");
  // The shell command goes through exe: a bare ! would take the rest of the
  // line, bars included, as its own.
  s.sendText(":silent w! backup.doc | silent exe \"!" + scrivexDir +
             "/scrivex backup.doc backup.tam\" | redraw! | view backup.tam");
  s.settle(std::chrono::milliseconds(50));
  const auto pressed = Clock::now();
  s.sendKey(VTERM_KEY_ENTER);
  if (!s.waitUntil([&] { return screenHas(s, s.rows() - 1, "\"backup.tam\""); }, kPatience)) {
    std::fprintf(stderr, "session_bench: vim did not show backup.tam\n");
    return false;
  }
  f.cycle.add(msSince(pressed));
  f.startup.add(startup);
  f.rssKb.add(static_cast<double>(rss));
  f.hwmKb.add(static_cast<double>(hwm));
  return true;
}

/// The first `name` on PATH that can be run, or "".
std::string onPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return "";
}

}  // namespace

// An exception out of a benchmark ends it with std::terminate's message.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
  int runs = 15;
  std::string eluvir = ELUVIR_PATH;
  std::string vim = onPath("vim");
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--eluvir" && i + 1 < argc) {
      eluvir = argv[++i];
    } else if (arg == "--vim" && i + 1 < argc) {
      vim = argv[++i];
    } else if (arg == "--no-vim") {
      vim.clear();
    } else {
      std::fprintf(stderr,
                   "usage: session_bench [--runs N] [--eluvir PATH] [--vim PATH | --no-vim]\n");
      return 2;
    }
  }
  eluvir = fs::absolute(eluvir).string();
  const std::string scrivexDir = fs::path(eluvir).parent_path().string();
  if (!fs::exists(eluvir) || !fs::exists(fs::path(scrivexDir) / "scrivex")) {
    std::fprintf(stderr, "session_bench: needs %s with scrivex beside it\n", eluvir.c_str());
    return 1;
  }
  if (!vim.empty() && access(vim.c_str(), X_OK) != 0) vim.clear();

  EluvirFigures ours;
  VimFigures theirs;
  for (int run = 0; run < runs; ++run) {
    if (!runEluvir(eluvir, true, ours) || !runEluvir(eluvir, false, ours) ||
        !runStartupWithDisplay(eluvir, ours) || !runStartupWithDisplay(eluvir, ours) ||
        !runPaste(eluvir, ours)) {
      return 1;
    }
    if (!vim.empty() && !runVim(vim, scrivexDir, theirs)) vim.clear();
  }

  std::printf("session: 60 KB document (%zu bytes), %d runs each, median (min..max)\n\n",
              eluvir::bench::kDocumentBytes, runs);
  std::printf("| figure | eluvir | vim | target |\n|---|---|---|---|\n");
  const auto peer = [&](const Series& s, const char* unit) {
    return vim.empty() && s.values.empty() ? std::string("n/a") : s.summary(unit);
  };
  std::printf("| start-up: exec to opening screen drawn | %s | %s | < 20 ms |\n",
              ours.startup.summary("ms").c_str(), peer(theirs.startup, "ms").c_str());
  std::printf("| start-up with DISPLAY set | %s | | within 15%% of the above |\n",
              ours.startupDisplay.summary("ms").c_str());
  std::printf(
      "| cycle: Esc in the editor to the Tamil view drawn | %s | %s | well under 100 ms |\n",
      ours.escCycle.summary("ms").c_str(), peer(theirs.cycle, "ms").c_str());
  std::printf("| cycle: F10 in the editor to the Tamil view drawn | %s | | |\n",
              ours.f10Cycle.summary("ms").c_str());
  std::printf(
      "| paste: the 60 KB document into an empty one, to its last line shown | %s | | well under 1 "
      "s |\n",
      ours.paste.summary("ms").c_str());
  std::printf("| resident memory, document open (VmRSS) | %s | %s | < 10 MB |\n",
              ours.rssKb.summary("kB").c_str(), peer(theirs.rssKb, "kB").c_str());
  std::printf("| peak resident memory, document open (VmHWM) | %s | %s | < 10 MB |\n",
              ours.hwmKb.summary("kB").c_str(), peer(theirs.hwmKb, "kB").c_str());
  std::printf("| peak resident memory, Tamil view shown (VmHWM) | %s | | |\n",
              ours.hwmViewKb.summary("kB").c_str());
  return 0;
}
