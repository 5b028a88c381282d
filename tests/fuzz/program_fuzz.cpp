// Whole runs of the program on the scripted console, each in a fresh
// scratch directory with the real scrivex on PATH, driven by keys, names,
// typed text, pastes, Ctrl-Break, hang-ups and terminations. Whatever the
// keys, the run ends (it never waits past a break or leaves an exception),
// and at every key wait and at the end:
// - no stray file: every name with a dot in it is backup.doc, backup.tam
//   or an emergency file (the keys cannot type a dot or a slash, so the
//   program made every such name, and a run stays in its directory);
// - no part of a text: under a file size limit, with the signals handled as
//   eluvir's run handles them (os::RunSignals: a write past the limit fails
//   as on a full disk; a SIGXFSZ that ended the program would end this run
//   with it), a file that changed and is exactly as long as the limit
//   allows is the start of a longer text cut off by it, unless it is the
//   full form of a text the program holds. The document is either its old
//   bytes or a whole new text, never a part;
// - no transliterator ended by a signal: scrivex, which gets the limit too,
//   fails a write past it with a message and its status;
// - no save cuts a file it did not edit: a file that changed and now holds
//   exactly what its old bytes give as a text, written back, is shorter
//   only when the program wrote back less than it read.
// A run ended by Ctrl-Break writes nothing after the wait that noticed it;
// one ended by a hang-up or a termination writes emergency files only. Every
// other end but the main menu's q (quit without saving) leaves the newest
// text in its document, in an emergency file, or told as lost.
//
// Input: choices (a file size limit and its size, named temporary files in
// place of anonymous ones, the document's bytes as they are or made fit to
// be a document, the document's length), the document's bytes, then one key
// per byte.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "fuzz.h"
#include "fuzz_keys.h"
#include "os/break_signal.h"
#include "os/command.h"
#include "os/signals.h"
#include "savefile/savefile.h"
#include "state/files.h"
#include "support/scratch.h"
#include "terminal/scripted_console.h"

#ifndef ELUVIR_SCRIVEX
#error "ELUVIR_SCRIVEX names the scrivex program the runs hand off to"
#endif

namespace {

namespace fs = std::filesystem;
using eluvir::fuzz::Input;
using eluvir::fuzz::shown;
using namespace eluvir;
using terminal::charKey;
using terminal::scanKey;
using testing_support::readBytes;
using testing_support::writeBytes;

constexpr std::size_t kMostKeys = 400;

// Names the keys can type in one go: the files each run starts with, and
// some that are not there.
constexpr const char* kNames[] = {"doc", "other", "ro", "twin", "new", "con", "prn", "q"};

std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\0') break;  // texts end at byte 0
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// What a file's bytes become when they are read as a text and that text is
// written back: CRs dropped, the text ended at the first byte 0 or 26, at
// most the most text a read takes, lines ended in CR LF.
std::string writtenBack(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == '\0' || c == '\x1a' || text.size() == state::kMaxFileText) break;
    if (c != '\r') text += c;
  }
  return crlf(text);
}

bool isDeviceName(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "con" || name == "prn" || name == "lpt1" || name == "com1";
}

bool isRescue(const std::string& name) {
  static const std::regex rescue("[^.]+\\.eluvir-rescue-[0-9]+");
  return std::regex_match(name, rescue);
}

bool madeByTheProgram(const std::string& name) {
  return name == "backup.doc" || name == "backup.tam" || isRescue(name);
}

/// What may be written since the last check.
enum class Writes { any, rescuesOnly, none };

/// One run's directory and what was seen in it.
class Run {
 public:
  Run() {
    fs::create_directories(dir / "bin");
    fs::create_symlink(ELUVIR_SCRIVEX, dir / "bin" / "scrivex");
    // Emergency files that find no room beside their document go under the
    // run's own home directory.
    fs::create_directories(home());
    ::setenv("HOME", home().c_str(), 1);
  }

  fs::path home() const { return dir / "home"; }
  fs::path rescueDir() const { return home() / ".local" / "state" / "eluvir"; }

  void prepare(const std::string& document) {
    writeBytes(dir / "doc", document);
    writeBytes(dir / "other", "other file\r\nsecond line\r\n");
    writeBytes(dir / "ro", "read only\r\n");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::group_read);
    // A second name for the document: a save must keep both.
    fs::create_hard_link(dir / "doc", dir / "twin");
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.is_regular_file()) seen_[e.path().filename().string()] = readBytes(e.path());
    }
  }

  /// The checks at a key wait, and at the end of the run.
  void check(const state::Context& ctx, const char* when, Writes allowed = Writes::any) {
    for (std::size_t age = 0; const std::string* text = ctx.facts.filecontents.at(age); ++age) {
      known_.insert(crlf(*text));
    }
    for (const fs::path& place : {dir.path(), rescueDir()}) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(place, ec)) {
        const std::string name = e.path().filename().string();
        if (place == dir.path() && (name == "bin" || name == "home")) continue;
        FUZZ_CHECK(name.find('.') == std::string::npos || madeByTheProgram(name),
                   std::string(when) + ": a stray file " + shown(name));
        if (!e.is_regular_file()) continue;
        const std::string bytes = readBytes(e.path());
        std::string& seen = seen_[(place == dir.path() ? "" : "rescued/") + name];
        if (bytes == seen) continue;
        const std::string before = std::exchange(seen, bytes);
        FUZZ_CHECK(allowed == Writes::any || (allowed == Writes::rescuesOnly && isRescue(name)),
                   std::string(when) + ": " + shown(name) + " was written after the break");
        if (place == dir.path() && !madeByTheProgram(name)) {
          FUZZ_CHECK(bytes.size() >= before.size() || bytes != writtenBack(before),
                     std::string(when) + ": " + shown(name) + " was cut from " +
                         std::to_string(before.size()) + " to " + std::to_string(bytes.size()) +
                         " bytes by a save of its unedited text");
        }
        // backup.tam is the transliterator's, written through its own
        // replacing write; its whole text is not known here.
        if (limit != 0 && bytes.size() == limit && name != "backup.tam" && !known_.count(bytes)) {
          FUZZ_CHECK(false, std::string(when) + ": " + shown(name) + " holds the first " +
                                std::to_string(limit) +
                                " bytes of a text: " + shown(bytes.substr(0, 80)));
        }
      }
    }
  }

  /// At the end of a run that may not lose it: the newest text is in its
  /// document, in an emergency file, or reported as lost. After a hang-up or
  /// a termination during an edit, the edit in progress is the text to keep,
  /// not the newest stored one: then any account of the document will do.
  void checkKept(state::Context& ctx, bool editMayBeNewer) {
    const std::string* typed = ctx.facts.filename.newest();
    const std::string* text = ctx.facts.filecontents.newest();
    // A device keeps nothing to read back; what the run sent there is gone.
    if (typed == nullptr || text == nullptr || isDeviceName(*typed)) return;
    const std::string name = ctx.systemName(*typed);
    if (state::loadfiletext(name) == text->substr(0, text->find('\0'))) return;
    const std::string bytes = crlf(*text);
    for (const fs::path& place : {dir.path(), rescueDir()}) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(place, ec)) {
        if (isRescue(e.path().filename().string()) && readBytes(e.path()) == bytes) return;
      }
    }
    for (const state::Loss& loss : ctx.losses) {
      if (loss.document != name || loss.noticeOnly) continue;
      if (editMayBeNewer) return;
      if (!loss.unchanged && loss.kept.path.empty()) return;  // told as lost: no place took it
    }
    FUZZ_CHECK(false, "the run ended without saving the text of " + shown(name) +
                          " and kept it nowhere: " + shown(bytes.substr(0, 80)));
  }

  testing_support::ScratchDir dir{"fuzz-run", true};
  std::size_t limit = 0;

 private:
  std::map<std::string, std::string> seen_;
  std::set<std::string> known_;
};

void noLimit() {
  struct rlimit unlimited {
    RLIM_INFINITY, RLIM_INFINITY
  };
  ::setrlimit(RLIMIT_FSIZE, &unlimited);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool environment = [] {
    ::unsetenv("XDG_STATE_HOME");
    ::unsetenv("COMSPEC");
    ::unsetenv("SCRIVEX_SCHEME");
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (std::string("bin:") + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
    return true;
  }();
  (void)environment;

  Input in(data, size);
  const std::uint8_t choices = in.byte();
  const std::uint8_t limitByte = in.byte();
  const std::uint8_t padByte = in.byte();
  std::string document(in.take(in.byte()));
  if ((choices & 4) == 0) {
    // Most runs edit their document: without a byte 0 or 26, and with every
    // CR ending a line, it is opened; as it is, it may be refused.
    std::string fit;
    for (std::size_t i = 0; i < document.size(); ++i) {
      const char c = document[i];
      if (c == '\0' || c == '\x1a') continue;
      fit += c;
      if (c == '\r' && (i + 1 == document.size() || document[i + 1] != '\n')) fit += '\n';
    }
    document = fit;
  }
  if (padByte != 0) {
    // Long enough to reach past the size limit, or just short of it.
    const std::size_t length = 12'000 + padByte * 96u;
    const std::string line =
        document.empty() ? std::string("a line of the document\r\n") : document;
    while (document.size() < length) document += line;
  }

  Run run;
  run.prepare(document);
  terminal::ScriptedConsole console;
  state::Context ctx(console, nullptr);
  // The first key of each script entry (none for a break), and the last
  // key the main menu was given: a wait that finds the menu on the screen
  // is the menu's, and the entry after its checkpoint answers it.
  std::vector<std::optional<terminal::Key>> firstKeys;
  std::optional<terminal::Key> lastMenuKey;
  auto checkpoint = [&](std::size_t entry) {
    run.check(ctx, "at a key wait");
    if (console.row(5).find("ELUVIR -- Main Menu") != std::string::npos) {
      lastMenuKey = entry + 1 < firstKeys.size() ? firstKeys[entry + 1] : std::nullopt;
    }
  };

  std::size_t keys = 0;
  while (!in.empty() && keys++ < kMostKeys) {
    const std::uint8_t b = in.byte();
    if (b == 0 || b >= 0xe0) {
      firstKeys.push_back(std::nullopt);  // a break, or text: never q
    } else if (b < 0x80 || (b >= 0xd0 && b < 0xe0)) {
      firstKeys.push_back(charKey(b));
    } else if (b < 0xc0) {
      firstKeys.push_back(scanKey(1));  // a key without a character code
    } else {
      firstKeys.push_back(
          charKey(static_cast<std::uint8_t>(kNames[(b - 0xc0) % std::size(kNames)][0])));
    }
    if (b == 0) {
      console.pressBreak();
    } else if (b == '/' || b == '.') {
      console.type(charKey(b == '/' ? '_' : ','));  // the run stays in its directory
    } else if (b < 0x80 || (b >= 0xd0 && b < 0xe0)) {
      console.type(charKey(b));  // a key of the lower half, or a code of the upper
    } else if (b < 0xc0) {
      console.type(scanKey(fuzz::kScanKeys[(b - 0x80) % std::size(fuzz::kScanKeys)]));
    } else if (b < 0xd0) {
      console.type(kNames[(b - 0xc0) % std::size(kNames)]);
    } else if (b < 0xf0) {
      console.typeText(fuzz::kTypedTexts[(b - 0xe0) % std::size(fuzz::kTypedTexts)]);
    } else if (b < 0xfc) {
      std::string pasted(in.take(in.byte() % 32));
      for (char& c : pasted) {
        if (c == '/' || c == '.') c = '_';
      }
      console.paste(pasted);
    } else if (b < 0xfe) {
      console.hangUp();
    } else {
      console.terminate();
    }
    console.then([&, entry = firstKeys.size() - 1] { checkpoint(entry); });
  }
  for (int i = 0; i < 3; ++i) console.pressBreak();

  // As eluvir's main does around its run.
  std::optional<os::RunSignals> signals(std::in_place);
  std::optional<testing_support::FileSizeLimit> limit;
  if ((choices & 1) != 0) {
    run.limit = 16'384 + limitByte * 64u;
    limit.emplace(run.limit, testing_support::LimitSignal::asItIs);
    fuzz::beforeFailure = noLimit;
  }
  // The road with a named new file beside the target, which a crash or a
  // failure could leave behind, where the system would give an anonymous one.
  savefile::useAnonymousTemporaries((choices & 2) == 0);
  app::RunEnd end = app::RunEnd::ordinary;
  try {
    end = app::runprogram(ctx);
  } catch (const terminal::ScriptExhausted&) {
    FUZZ_CHECK(false, "the run went on waiting for keys after Ctrl-Break");
  }
  FUZZ_CHECK(!ctx.files.isOpen(), "the file handle is still open after the run");
  // The break was noticed at the last wait, just after its check.
  const Writes allowed = end == app::RunEnd::interrupted ? Writes::none
                         : end == app::RunEnd::hungUp || end == app::RunEnd::terminated
                             ? Writes::rescuesOnly
                             : Writes::any;
  run.check(ctx, "after the run", allowed);
  const bool quit = lastMenuKey && (lastMenuKey->ch == 'q' || lastMenuKey->ch == 'Q');
  if (end != app::RunEnd::interrupted && !quit) {
    run.checkKept(ctx, end == app::RunEnd::hungUp || end == app::RunEnd::terminated);
  }
  // How the end of the run words a child's end: by a signal, or by a status
  // above 128, as a shell reports a command that a signal ended.
  const auto wording = [](int waitStatus) {
    const std::string words = os::describeWaitStatus(waitStatus);
    return words.substr(0, words.rfind(' ') + 1);
  };
  const std::string bySignal = wording(SIGKILL), byStatus = wording(0);
  for (const state::Loss& loss : ctx.losses) {
    if (!loss.kept.path.empty()) {
      FUZZ_CHECK(fs::is_regular_file(loss.kept.path),
                 "the emergency file " + loss.kept.path + " is not there");
    }
    const std::size_t status = loss.event.find(byStatus);
    FUZZ_CHECK(loss.event.find(bySignal) == std::string::npos &&
                   (status == std::string::npos ||
                    std::atoi(loss.event.c_str() + status + byStatus.size()) <= 128),
               "the transliterator was ended by a signal: " + loss.event);
  }
  limit.reset();
  signals.reset();
  os::clearBreakSignal();
  fuzz::beforeFailure = nullptr;
  savefile::useAnonymousTemporaries(true);
  if (std::getenv("ELUVIR_FUZZ_SHOW") != nullptr) {
    // For looking into an input: the last screen and the files left.
    std::fprintf(stderr, "%s\n", console.screenText().c_str());
    for (const auto& e : fs::directory_iterator(run.dir.path())) {
      if (e.is_regular_file()) {
        std::fprintf(stderr, "%s: %s\n", e.path().filename().c_str(),
                     shown(readBytes(e.path()).substr(0, 60)).c_str());
      }
    }
    for (const state::Loss& loss : ctx.losses)
      std::fprintf(stderr, "loss: %s\n", state::describe(loss).c_str());
  }
  return 0;
}
