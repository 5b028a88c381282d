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
//   fails a write past it with a message and its status.
// A run ended by Ctrl-Break writes nothing after the wait that noticed it;
// one ended by a hang-up or a termination writes emergency files only.
//
// Input: choices (a file size limit and its size, named temporary files in
// place of anonymous ones, the document's length), the document's bytes,
// then one key per byte.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include "app/program.h"
#include "fuzz.h"
#include "fuzz_keys.h"
#include "os/break_signal.h"
#include "os/command.h"
#include "os/signals.h"
#include "savefile/savefile.h"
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
        std::string& before = seen_[(place == dir.path() ? "" : "rescued/") + name];
        if (bytes == before) continue;
        before = bytes;
        FUZZ_CHECK(allowed == Writes::any || (allowed == Writes::rescuesOnly && isRescue(name)),
                   std::string(when) + ": " + shown(name) + " was written after the break");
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
  auto checkpoint = [&] { run.check(ctx, "at a key wait"); };

  std::size_t keys = 0;
  while (!in.empty() && keys++ < kMostKeys) {
    const std::uint8_t b = in.byte();
    if (b == 0) {
      console.pressBreak();
    } else if (b == '/' || b == '.') {
      console.type(charKey(b == '/' ? '_' : ','));  // the run stays in its directory
    } else if (b < 0x80) {
      console.type(charKey(b));
    } else if (b < 0xc0) {
      console.type(scanKey(fuzz::kScanKeys[(b - 0x80) % std::size(fuzz::kScanKeys)]));
    } else if (b < 0xd0) {
      console.type(kNames[(b - 0xc0) % std::size(kNames)]);
    } else if (b < 0xe0) {
      console.type(charKey(b));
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
    console.then(checkpoint);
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
