/*
 * Runs a program on a pseudo-terminal and turns what it writes into a screen that can be queried.
 * Bytes from the child go through pump into output_ and the libvterm emulator. Keys take the way
 * back: libvterm encodes them, its output callback fromKeyboard hands the bytes to sendBytes, and
 * that writes them to the master side. There is no reader thread, so the screen, the child's modes
 * and exited_ move on only while some call pumps. A session is constructed, started once, then
 * driven by sending input and waiting in turn.
 */
#include "pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#if defined(__APPLE__)
#include <util.h>  // forkpty
#else
#include <pty.h>
#endif
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "base/utf8.h"
#include "tamil/font.h"

namespace eluvir::terminal_test {

namespace {

std::string utf8(std::uint32_t cp) {
  std::string s;
  base::appendUtf8(s, static_cast<char32_t>(cp));
  return s;
}

// The stand-in shell of a job-control session (it runs between fork and
// exec: async-signal-safe calls only). It starts the program in a process
// group of its own, gives that group the terminal, tells the test the
// program's process id through `pidFd`, and ends as the program ends.
[[noreturn]] void runAsJob(const char* program, char* const* argv, char* const* envp, int pidFd) {
  // SIGTTOU is ignored because tcsetpgrp, called from a group that is not in the foreground, would
  // otherwise stop the caller.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTTOU, &ignore, nullptr);  // tcsetpgrp from what becomes the background
  // The pipe holds the job back until it owns the terminal. Without it the program could read or
  // set terminal modes while still in the background, and be stopped for it.
  int go[2];
  if (pipe(go) != 0) _exit(126);
  const pid_t job = fork();
  if (job < 0) _exit(126);
  if (job == 0) {
    close(go[1]);
    // Both sides of the fork call setpgid, so the group exists whichever runs first; the parent
    // needs it before tcsetpgrp.
    setpgid(0, 0);
    char c;
    while (read(go[0], &c, 1) < 0 && errno == EINTR) {
    }
    // An ignored signal stays ignored across exec, so the default goes back before the program
    // starts.
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    sigaction(SIGTTOU, &dflt, nullptr);
    execve(program, argv, envp);
    _exit(127);
  }
  setpgid(job, job);
  tcsetpgrp(STDIN_FILENO, job);
  close(go[0]);
  (void)!write(go[1], "g", 1);
  close(go[1]);
  (void)!write(pidFd, &job, sizeof job);
  close(pidFd);
  int status = 0;
  while (waitpid(job, &status, 0) < 0) {
    if (errno != EINTR) _exit(127);
  }
  // A job killed by a signal is mirrored by dying of the same signal, so waitForExit reports the
  // same kind of end with or without job control.
  if (WIFSIGNALED(status)) {
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    sigaction(WTERMSIG(status), &dflt, nullptr);
    kill(getpid(), WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

}  // namespace

// The size is read from options_, not from the moved-from parameter. This relies on options_ being
// declared before rows_ and cols_ in the class.
PtySession::PtySession(Options options)
    : options_(std::move(options)), rows_(options_.rows), cols_(options_.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, options_.locale.find("UTF-8") != std::string::npos ||
                          options_.locale.find("utf8") != std::string::npos);
  // The emulator's answers to the child's queries come out of this callback as well as key
  // presses, so they reach the child the same way.
  vterm_output_set_callback(vt_, &PtySession::fromKeyboard, this);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer to this table, which is why it is a member and not a local.
  callbacks_.settermprop = &PtySession::onTermProp;
  callbacks_.damage = &PtySession::onDamage;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  // With the alternate screen available, a program that switched to it
  // would lose its last screen on leaving: tests see that.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

PtySession::~PtySession() {
  if (pid_ > 0 && !exited_) {
    if (programPid_ != pid_) kill(programPid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

// A true result means the child was forked, not that the program could be executed: a failed
// execve shows up later as exit status 127. There is no search along PATH, so `program` has to be
// a usable path.
bool PtySession::start(const std::string& program, const std::vector<std::string>& args,
                       const Env& env, const std::string& dir) {
  std::vector<std::string> environment = {"TERM=" + options_.term, "LC_ALL=" + options_.locale,
                                          "PATH=/usr/local/bin:/usr/bin:/bin"};
  if (const char* home = std::getenv("HOME")) environment.push_back(std::string("HOME=") + home);
  // The user's own settings (a Tamil drawing kept for a kind of terminal)
  // stay out of a test unless it gives some.
  bool config = false;
  for (const auto& entry : env) config = config || entry.first == "XDG_CONFIG_HOME";
  if (!config) {
    environment.push_back("XDG_CONFIG_HOME=" +
                          (dir.empty() ? std::string("/nonexistent") : dir + "/.config"));
  }
  for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());

  // These arrays point into the strings of argv and environment, so neither vector may change from
  // here on. They are built before the fork to keep allocation out of the child.
  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : environment) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  int pidPipe[2] = {-1, -1};
  if (options_.jobControl && pipe(pidPipe) != 0) return false;

  // The size goes in with forkpty, so the program finds the right one at its first query and needs
  // no SIGWINCH.
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  const pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
  if (pid < 0) return false;
  if (pid == 0) {
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    // Set before exec and so inherited. Soft and hard limits are equal, which keeps an
    // unprivileged program from raising its own.
    if (options_.fileSizeLimit > 0) {
      const rlimit limit{static_cast<rlim_t>(options_.fileSizeLimit),
                         static_cast<rlim_t>(options_.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options_.jobControl) {
      close(pidPipe[0]);
      runAsJob(program.c_str(), cargv.data(), cenv.data(), pidPipe[1]);
    }
    execve(program.c_str(), cargv.data(), cenv.data());
    _exit(127);
  }
  pid_ = pid;
  programPid_ = pid;
  if (options_.jobControl) {
    // With this copy of the write end closed, a child that dies before forking the job gives end
    // of file here, and start returns false instead of hanging.
    close(pidPipe[1]);
    pid_t job = -1;
    ssize_t n;
    while ((n = read(pidPipe[0], &job, sizeof job)) < 0 && errno == EINTR) {
    }
    close(pidPipe[0]);
    if (n != sizeof job) return false;
    programPid_ = job;
  }
  // Non-blocking, so that pump can read until nothing is left and sendBytes can turn to reading
  // when the child's input is full.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

void PtySession::fromKeyboard(const char* bytes, std::size_t len, void* user) {
  static_cast<PtySession*>(user)->sendBytes(std::string_view(bytes, len));
}

int PtySession::onTermProp(VTermProp prop, VTermValue* val, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE)
    static_cast<PtySession*>(user)->cursorVisible_ = val->boolean;
  return 1;
}

int PtySession::onDamage(VTermRect, void* user) {
  ++static_cast<PtySession*>(user)->damage_;
  return 1;
}

// A child blocked on its own output would not read input, and a plain blocking write would then
// wait for ever. Partial writes are continued from where they stopped; an error other than EAGAIN
// or EINTR drops the rest silently.
void PtySession::sendBytes(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The child is slow to read: take its output meanwhile, and write
      // again as soon as there is room (not after a fixed wait).
      pollfd fd{master_, POLLIN | POLLOUT, 0};
      if (poll(&fd, 1, 10) > 0 && (fd.revents & POLLIN) != 0) pump(0);
    } else {
      return;
    }
  }
}

// The encoding depends on modes the emulator has already seen: Up is ESC [ A normally and ESC O A
// in application mode. Wait for the child's start-up output before sending such keys.
void PtySession::sendKey(VTermKey key, VTermModifier mod) {
  vterm_keyboard_key(vt_, key, mod);
}

// The marks leave through fromKeyboard and sendBytes too, so they stay in order around the text.
void PtySession::paste(std::string_view text) {
  vterm_keyboard_start_paste(vt_);
  sendBytes(text);
  vterm_keyboard_end_paste(vt_);
}

void PtySession::sendChar(char32_t c, VTermModifier mod) {
  vterm_keyboard_unichar(vt_, static_cast<std::uint32_t>(c), mod);
}

void PtySession::sendText(std::string_view text) {
  while (!text.empty()) {
    // What is no UTF-8 goes as the replacement character, as a terminal
    // would show it.
    const base::Utf8Char c = base::readUtf8(text);
    if (c.kind == base::Utf8Char::Kind::ok) {
      sendChar(c.codepoint);
      text.remove_prefix(c.length);
    } else {
      sendChar(U'\ufffd');
      // A bad sequence costs its own length and reading goes on after it. Any other failure takes
      // all that is left, so it gives one replacement character and ends the loop.
      text.remove_prefix(c.kind == base::Utf8Char::Kind::bad ? c.length : text.size());
    }
  }
}

// Damage is flushed so that the callbacks have run on return. Bytes fed directly by a test do not
// appear in output().
void PtySession::feedEmulator(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

bool PtySession::stopped() const {
  // The third field of /proc/<pid>/stat is the state; the name before it is
  // in parentheses and may hold blanks.
  std::ifstream stat("/proc/" + std::to_string(programPid_) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The last ')' is searched because the name may contain one itself: in "12 (a) b) T 1" the state
  // is two places after the second.
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

void PtySession::hangUp() {
  if (master_ < 0) return;
  close(master_);
  master_ = -1;
}

// One step of the session: waits up to timeoutMs for output, reads all there is, then checks
// whether the child has ended. The result tells whether bytes arrived, not whether the child
// lives.
bool PtySession::pump(int timeoutMs) {
  bool got = false;
  if (master_ < 0) {
    // Hung up: nothing more to read, only the child's end to wait for.
    if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
  } else if (pollfd fd{master_, POLLIN, 0}; poll(&fd, 1, timeoutMs) > 0) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      // Ends on EAGAIN when the terminal is drained, and equally on the end or error a closed
      // child side gives.
      if (n <= 0) break;
      output_.append(buffer, static_cast<std::size_t>(n));
      feedEmulator(std::string_view(buffer, static_cast<std::size_t>(n)));
      got = true;
    }
  }
  // The exited_ test keeps waitpid from being called again for a child already reaped, whose
  // status would be lost.
  if (!exited_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  return got;
}

bool PtySession::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Asked before the clock is looked at, so a condition that already holds succeeds even with a
    // zero timeout.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    const bool got = pump(20);
    if (exited_ && !got) return done();
  }
}

void PtySession::settle(std::chrono::milliseconds quiet) {
  auto lastChange = std::chrono::steady_clock::now();
  const auto limit = lastChange + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() - lastChange < quiet &&
         std::chrono::steady_clock::now() < limit) {
    // Any output restarts the quiet period, even if it leaves the screen looking the same. The
    // five-second limit ends the wait for a program that never falls silent.
    if (pump(10)) lastChange = std::chrono::steady_clock::now();
    if (exited_) break;
  }
}

std::optional<int> PtySession::waitForExit(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!exited_ && std::chrono::steady_clock::now() < end) pump(20);
  // Takes in what the child wrote just before ending, so that checks on the screen or output()
  // after this call see it.
  while (pump(0)) {
  }
  if (!exited_) return std::nullopt;
  return status_;
}

// A blank cell gives " " and a position outside the screen gives "", so the two can be told apart.
std::string PtySession::cellText(int row, int col) const {
  VTermScreenCell cell{};
  if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell)) return "";
  std::string text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    if (cell.chars[i] == static_cast<std::uint32_t>(-1)) return "";  // right half of a wide glyph
    text += utf8(cell.chars[i]);
  }
  return text.empty() ? " " : text;
}

// The result is indexed by bytes, not columns: a frame character such as "│" takes three. Use
// cellText to look at a column beyond one.
std::string PtySession::rowText(int row) const {
  std::string text;
  for (int col = 0; col < cols_; ++col) text += cellText(row, col);
  return text;
}

CellAttributes PtySession::attributes(int row, int col) const {
  VTermScreenCell cell{};
  CellAttributes a;
  if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell)) return a;
  a.bold = cell.attrs.bold;
  a.underline = cell.attrs.underline != 0;
  a.blink = cell.attrs.blink;
  a.reverse = cell.attrs.reverse;
  a.width = static_cast<unsigned char>(cell.width);  // libvterm keeps it in a char
  // libvterm flags a default colour on top of its indexed or RGB form, so both tests are needed to
  // keep -1 for a default.
  if (VTERM_COLOR_IS_INDEXED(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg))
    a.fg = cell.fg.indexed.idx;
  if (VTERM_COLOR_IS_INDEXED(&cell.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg))
    a.bg = cell.bg.indexed.idx;
  auto rgb = [](const VTermColor& c) { return c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue; };
  if (VTERM_COLOR_IS_RGB(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) a.fgRgb = rgb(cell.fg);
  if (VTERM_COLOR_IS_RGB(&cell.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) a.bgRgb = rgb(cell.bg);
  return a;
}

CursorState PtySession::cursor() const {
  VTermPos pos{};
  // The position comes straight from the emulator's state; visibility is the last value onTermProp
  // was given.
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return CursorState{pos.row, pos.col, cursorVisible_};
}

void PtySession::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The emulator changes size before the child is told, so the redraw that SIGWINCH provokes lands
  // on a screen of the new size.
  vterm_set_size(vt_, rows, cols);
  vterm_screen_flush_damage(screen_);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &size);
}

bool PtySession::setTerminalModes(const ::termios& modes) {
  return master_ >= 0 && tcsetattr(master_, TCSANOW, &modes) == 0;
}

bool PtySession::terminalModes(::termios& modes) const {
  return master_ >= 0 && tcgetattr(master_, &modes) == 0;
}

}  // namespace eluvir::terminal_test
