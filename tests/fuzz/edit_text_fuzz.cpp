// edittext driven key by key through the scripted console. Any keys, typed
// text and pastes leave the editor working: it ends on Esc, puts the screen's
// windows back as they were, and never puts into the text a byte the text
// cannot hold (NUL, CR, Ctrl-Z) or more than its capacity. Undo takes back
// everything: after the keys, a few Enters (which close any prompt, question
// or message the keys left open) and enough undo keys, Esc gives back the
// text the edit began with.
//
// Input: the window, a length the text is padded to (up to the editor's
// limit), whether F8, F9 and Ctrl-K W/R have files to work on, the text,
// then one key per byte.

#include <map>
#include <string>
#include <vector>

#include "display/catalogue.h"
#include "display/display.h"
#include "display/editor.h"
#include "display/errors.h"
#include "fuzz.h"
#include "fuzz_keys.h"
#include "terminal/scripted_console.h"

namespace {

using eluvir::fuzz::Input;
using eluvir::fuzz::shown;
using namespace eluvir;
using terminal::charKey;
using terminal::scanKey;

// The keys of a run: what the user can do between the start and the
// undoing. More than the undo record holds could not all be taken back.
constexpr std::size_t kMostKeys = 80;
// What ends every edit left open: a prompt, the edit of another file, the edit.
constexpr int kClosingEscs = 64;

/// Files for F8, F9 and Ctrl-K W/R, in memory.
class MemoryFiles : public display::EditorFiles {
 public:
  std::map<std::string, std::string> files;
  std::optional<std::string> load(const std::string& name) override {
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  std::optional<display::OtherFile> loadOther(const std::string& name) override {
    auto text = load(name);
    if (!text) return std::nullopt;
    return display::OtherFile{*text, name == "a"};
  }
  display::BlockTarget blockTarget(const std::string& name,
                                   const std::vector<std::string>&) override {
    return files.count(name) > 0 ? display::BlockTarget::file : display::BlockTarget::none;
  }
  bool save(const std::string& name, const std::string& text, bool) override {
    if (name == "ro") return false;  // a file that cannot be written
    files[name] = text;
    return true;
  }
  bool saveOther(const std::string& name, const display::OtherFile& file) override {
    return save(name, file.text, true);
  }
};

// A text as loadfiletext gives it: no NUL, CR or Ctrl-Z.
std::string asText(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) {
    if (c == '\0' || c == '\x1a') c = ' ';
    if (c == '\r') c = '\n';
  }
  return out;
}

bool holdsForbidden(std::string_view text) {
  return text.find_first_of(std::string_view("\0\r\x1a", 3)) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t windowChoice = in.byte();
  const std::uint8_t pad = in.byte();
  const bool withFiles = (windowChoice & 0x80) != 0;
  std::string text = asText(in.take(in.byte()));
  if (pad != 0) {
    // Up to the most the editor takes, so that typing runs into its capacity.
    const std::size_t length = display::kMaxEditText - (pad - 1u) * 8;
    std::string line = text.empty() ? std::string("pad ") : text + "\n";
    while (text.size() < length) text += line;
    text.resize(length);
  }

  terminal::ScriptedConsole console;
  display::Display d(console);
  d.screensetup();
  switch (windowChoice % 4) {
    case 0:
      d.createwindow(1, 27, 124, "edit", 0, 0, 24, 80);
      break;
    case 1:
      d.createwindow(6, 27, 124, "top", 0, 0, 12, 80);
      break;
    case 2:
      d.createwindow(1, 27, 124, "", 10, 10, 3, 40);
      break;  // one row inside the frame
    case 3:
      d.createwindow(1, 27, 0, "", 5, 0, 1, 80);
      break;  // one row, no frame
  }
  const int windows = d.liveWindows();
  const int active = d.activeNumber();

  MemoryFiles files;
  files.files["a"] = "alpha\nbeta\n";
  files.files["b"] = text.substr(0, 100);
  files.files["ro"] = "read only";

  std::size_t keys = 0;
  while (!in.empty() && keys < kMostKeys) {
    const std::uint8_t b = in.byte();
    ++keys;
    if (b == 0) {
      console.type(charKey(terminal::ctl::kEnter));
    } else if (b < 0x80 || (b >= 0xc0 && b < 0xe0)) {
      // A key of the lower half, or a code of the upper half as Ctrl-P or an
      // old keyboard gives it.
      console.type(charKey(b));
    } else if (b < 0xc0) {
      console.type(scanKey(fuzz::kScanKeys[(b - 0x80) % std::size(fuzz::kScanKeys)]));
    } else if (b < 0xf0) {
      console.typeText(fuzz::kTypedTexts[(b - 0xe0) % std::size(fuzz::kTypedTexts)]);
    } else {
      // A paste: a few bytes of the input as text, line ends and all.
      std::string pasted(in.take(in.byte() % 24));
      for (char& c : pasted) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r' && c != '\t') c = 'x';
        if (static_cast<unsigned char>(c) >= 0x80) c = (b & 1) != 0 ? 'y' : c;
      }
      console.paste(pasted);
    }
  }
  for (int i = 0; i < 6; ++i) console.type(charKey(terminal::ctl::kEnter));
  for (std::size_t i = 0; i < kMostKeys + 40; ++i) console.type(charKey(terminal::ctl::kCtrlU));
  console.type(charKey(terminal::ctl::kEsc));
  for (int i = 0; i < kClosingEscs - 1; ++i) console.type(charKey(terminal::ctl::kEsc));

  std::string out;
  try {
    out = display::edittext(d, text, withFiles ? &files : nullptr);
  } catch (const terminal::ScriptExhausted&) {
    FUZZ_CHECK(false, "the editor did not end on Esc");
  }
  FUZZ_CHECK(d.liveWindows() == windows && d.activeNumber() == active,
             "the editor left " + std::to_string(d.liveWindows()) + " windows, window " +
                 std::to_string(d.activeNumber()) + " active");
  FUZZ_CHECK(!holdsForbidden(out),
             "the edited text holds a NUL, CR or Ctrl-Z: " + shown(out.substr(0, 200)));
  FUZZ_CHECK(out.size() <= display::kEditCapacity, "the text outgrew the editor");
  for (const auto& [name, saved] : files.files) {
    FUZZ_CHECK(!holdsForbidden(saved), "file " + name + " was written a NUL, CR or Ctrl-Z");
  }
  // The Esc after the undo keys ended the edit itself (and no edit of
  // another file, which the closing Escs would have had to end first): the
  // undo keys took back everything.
  if (console.keysLeft() == static_cast<std::size_t>(kClosingEscs - 1)) {
    FUZZ_CHECK(out == text,
               "undo gave " + shown(out.substr(0, 200)) + " for " + shown(text.substr(0, 200)));
  }
  return 0;
}
