#include "document/cycle.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "display/editor.h"
#include "display/errors.h"
#include "display/view_popup.h"
#include "display/viewer.h"
#include "os/command.h"
#include "os/environment.h"
#include "savefile/savefile.h"
#include "state/files.h"

namespace eluvir::document {

namespace {

namespace cat = display::catalogue;

// What the user chose for a file that another writer changed since it was read.
enum class Choice { overwrite, keepBoth, cancel };

Choice askAboutChange(display::Display& d, const std::string& shown) {
  constexpr std::string_view kChoices = " changed on disk.  O:overwrite  K:keep both  Esc:cancel ";
  const std::string question =
      display::fitName(shown, terminal::kScreenCols - 1 - kChoices.size()) + std::string(kChoices);
  switch (display::askOnMessageLine(d, question, "ok").ch) {
    case 'o':
      return Choice::overwrite;
    case 'k':
      return Choice::keepBoth;
    default:
      return Choice::cancel;
  }
}

// Writes `text` back to `file` (typed as `shown`), the file read as
// `stamp`: over it when it is as it was read, or anew when it has gone;
// when another writer changed it meanwhile, or put something else in its
// place, only as the user says on the message line, and never through a
// link of another user's. True when written, and `stamp` is then the file
// written. False with errno set when not; `why` then says why in a few
// words when it was not for the write itself (the user said no, or the
// other version could not be kept).
bool writeBack(Context& ctx, const std::string& shown, const std::string& file,
               std::string_view text, state::LineEnds ends, state::FileStamp& stamp,
               std::string& why) {
  savefile::Options rules;
  switch (state::changedSince(file, stamp)) {
    case state::Since::unchanged:
      // Still the file read: the write goes to no other (a swap during the
      // save fails it).
      if (stamp.file) rules.expect = stamp.id;
      break;
    case state::Since::gone:
      // Nothing of another version to lose: the text is written anew, with
      // the mode the file had, and nothing that came meanwhile is replaced.
      rules.createOnly = true;
      rules.ownMode = stamp.mode | S_IRUSR | S_IWUSR;
      break;
    case state::Since::changed: {
      // A pipe, a directory or a device in the file's place is no version of
      // it: the write refuses it without a question.
      struct stat there {};
      if (::lstat(file.c_str(), &there) == 0 && !S_ISLNK(there.st_mode) &&
          !S_ISREG(there.st_mode)) {
        break;
      }
      const Choice choice = askAboutChange(ctx.display, shown);
      if (choice == Choice::cancel) {
        why = "it changed on disk since it was read, and the save was cancelled";
        errno = 0;
        return false;
      }
      if (choice == Choice::keepBoth) {
        const state::Kept other = state::keepOtherVersion(file);
        if (!other.error.empty()) {
          why = "it changed on disk since it was read, and that version could not be kept (" +
                other.error + ")";
          errno = 0;
          return false;
        }
        if (!other.path.empty()) {
          state::Loss notice;
          notice.event = file + " had changed on disk; that version is in " + other.path;
          notice.noticeOnly = true;
          ctx.losses.push_back(std::move(notice));
        }
      }
      // A link someone else put in the document's place is replaced, never
      // written through; the new file gets the document's mode.
      rules.links = savefile::Links::replaceForeign;
      if (savefile::isForeignLink(file)) rules.ownMode = stamp.mode | S_IRUSR | S_IWUSR;
      break;
    }
  }
  errno = 0;
  if (!ctx.files.writeTextFile(file, text, ends, rules)) return false;
  stamp = state::stampOf(file);
  return true;
}

// The mode of the hand-off's files: the document's, so that its text is
// never readable by more users in them than in the document; and always
// the user's own to write again at the next hand-off.
mode_t handOffMode(const Context& ctx) {
  if (ctx.loaded.file) return ctx.loaded.mode | S_IRUSR | S_IWUSR;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// backup.tam as the viewers read it: never through a link someone else put
// there. nullopt, with the reason in `why`, when it cannot be read: right
// after the transliterator ran, a missing one is put down to it; later (the
// split screen), to its being gone.
std::optional<std::string> readBackupTam(std::string& why, bool justTransliterated) {
  if (savefile::isForeignLink(kBackupTam)) {
    why = std::string(kBackupTam) + " is a symbolic link of another user's and was not read";
    return std::nullopt;
  }
  std::optional<std::string> view = state::loadfiletext(kBackupTam);
  if (!view) {
    why = justTransliterated ? "there is no backup.tam to show (the transliterator wrote none)"
                             : "there is no backup.tam to show";
  }
  return view;
}

// F8, F9 and Ctrl-K W of the editor read and write other files with the
// program's own reading rules and safe writing sequence; a file edited with
// F8 is taken only when it comes back as it was, line ends included, and is
// written back over the file read only as the user says when another writer
// changed it meanwhile. The names are typed ones, as the opening screen's.
class DocumentFiles : public display::EditorFiles {
 public:
  explicit DocumentFiles(Context& ctx) : ctx_(ctx) {}
  std::optional<std::string> load(const std::string& name) override {
    return state::loadfiletext(ctx_.systemName(name));
  }
  std::optional<display::OtherFile> loadOther(const std::string& name) override {
    state::FileStamp stamp;
    std::optional<state::WholeText> whole = state::loadwholetext(ctx_.systemName(name), &stamp);
    if (!whole) return std::nullopt;
    stamps_.push_back(stamp);
    return display::OtherFile{std::move(whole->text), whole->ends == state::LineEnds::lf,
                              static_cast<int>(stamps_.size() - 1)};
  }
  display::BlockTarget blockTarget(const std::string& name,
                                   const std::vector<std::string>& editing) override {
    const std::string file = ctx_.systemName(name);
    if (file.empty() || state::isDeviceName(file) || !state::exists(file))
      return display::BlockTarget::none;
    const state::FileStamp there = state::stampOf(file);
    if (there.file) {
      std::vector<savefile::FileId> open;
      if (ctx_.loaded.file) open.push_back(ctx_.loaded.id);
      for (const std::string& other : editing) {
        const state::FileStamp stamp = state::stampOf(ctx_.systemName(other));
        if (stamp.file) open.push_back(stamp.id);
      }
      for (const savefile::FileId& id : open) {
        if (id == there.id) return display::BlockTarget::beingEdited;
      }
    }
    return display::BlockTarget::file;
  }
  bool save(const std::string& name, const std::string& text, bool replace) override {
    savefile::Options rules;
    rules.links = savefile::Links::refuseForeign;
    rules.createOnly = !replace;
    return ctx_.files.writeTextFile(ctx_.systemName(name), text, state::LineEnds::crlf, rules);
  }
  bool saveOther(const std::string& name, const display::OtherFile& file) override {
    const std::string target = ctx_.systemName(name);
    state::FileStamp unknown;
    state::FileStamp& stamp =
        file.stamp >= 0 && static_cast<std::size_t>(file.stamp) < stamps_.size()
            ? stamps_[static_cast<std::size_t>(file.stamp)]
            : unknown;
    std::string why;
    if (writeBack(ctx_, name, target, file.text,
                  file.lfLines ? state::LineEnds::lf : state::LineEnds::crlf, stamp, why)) {
      return true;
    }
    // The edit leaves with its window: like a failed save of the document,
    // it is kept in an emergency file, and the end of the run says where.
    const int err = errno;
    if (why.empty()) why = state::whyNotSaved(target, err);
    ctx_.losses.push_back(state::keepUnsaved(
        target + " was not saved (" + why + ")", target, file.text, state::rescueDirectory(),
        file.lfLines ? state::LineEnds::lf : state::LineEnds::crlf));
    return false;
  }

 private:
  Context& ctx_;
  std::vector<state::FileStamp> stamps_;  // of the files loaded with F8, by OtherFile::stamp
};

std::string editNewestText(Context& ctx, display::FollowingWindow* below = nullptr) {
  const std::string* text = ctx.facts.filecontents.newest();
  DocumentFiles files(ctx);
  return display::edittext(ctx.display, text != nullptr ? *text : std::string(), &files,
                           &ctx.typedCodes, below);
}

}  // namespace

const char* handOffFileOf(const std::string& file) {
  if (file.empty()) return nullptr;
  struct stat named {};
  const bool there = ::stat(file.c_str(), &named) == 0;
  // Where a name leads, made or not: the directories resolved, links too.
  const auto placeOf = [](const std::string& name, std::error_code& ec) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(name, ec), ec);
  };
  std::error_code ec;
  const std::filesystem::path place = placeOf(file, ec);
  for (const char* fixed : {kBackupDoc, kBackupTam}) {
    struct stat own {};
    if (there && ::stat(fixed, &own) == 0 && own.st_dev == named.st_dev &&
        own.st_ino == named.st_ino) {
      return fixed;
    }
    // Not made yet: the same place by name.
    std::error_code ownEc;
    if (!ec && place == placeOf(fixed, ownEc) && !ownEc) return fixed;
  }
  return nullptr;
}

void keepAfterFailure(Context& ctx, const std::string& event, bool onlyALoss) {
  const std::string* text = ctx.facts.filecontents.newest();
  const std::string* name = ctx.facts.filename.newest();
  if (text == nullptr || name == nullptr) return;
  state::Loss loss = state::keepUnsaved(event, ctx.systemName(*name), *text);
  if (onlyALoss && loss.unchanged) return;
  ctx.losses.push_back(std::move(loss));
}

void keepAfterStrayKey(Context& ctx, const std::string& where, terminal::Key key) {
  keepAfterFailure(
      ctx, "the run ended at " + where + " on " + describeKey(key) + ", which is none of its keys",
      true);
}

std::string describeKey(terminal::Key key) {
  namespace sc = terminal::scan;
  using namespace terminal::ctl;
  if (!key.extended()) {
    const std::uint8_t c = key.ch;
    switch (c) {
      case kEsc:
        return "Esc";
      case kEnter:
        return "Enter";
      case kTab:
        return "Tab";
      case kBackspace:
        return "Backspace";
      case ' ':
        return "Space";
      case kCtrlBackspace:
        return "Ctrl-Backspace";
      default:
        break;
    }
    if (c < 0x20) return "Ctrl-" + std::string(1, static_cast<char>('@' + c));
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    return "a key beyond ASCII (code " + std::to_string(c) + ")";
  }
  const std::uint8_t s = key.scan;
  const auto numbered = [](const char* name, int n) { return name + std::to_string(n); };
  if (s >= sc::kF1 && s <= sc::kF10) return numbered("F", s - sc::kF1 + 1);
  if (s >= sc::kShiftF1 && s < sc::kShiftF1 + 10) return numbered("Shift-F", s - sc::kShiftF1 + 1);
  if (s >= sc::kCtrlF1 && s < sc::kCtrlF1 + 10) return numbered("Ctrl-F", s - sc::kCtrlF1 + 1);
  if (s >= sc::kAltF1 && s < sc::kAltF1 + 10) return numbered("Alt-F", s - sc::kAltF1 + 1);
  // The Alt letters follow the rows of the keyboard.
  constexpr std::string_view kAltRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr std::uint8_t kAltRowStart[] = {sc::kAltQ, sc::kAltA, sc::kAltZ};
  for (int row = 0; row < 3; ++row) {
    if (s >= kAltRowStart[row] && s < kAltRowStart[row] + kAltRows[row].size()) {
      return "Alt-" + std::string(1, kAltRows[row][s - kAltRowStart[row]]);
    }
  }
  switch (s) {
    case sc::kF11:
      return "F11";
    case sc::kF12:
      return "F12";
    case sc::kUp:
      return "Up";
    case sc::kDown:
      return "Down";
    case sc::kLeft:
      return "Left";
    case sc::kRight:
      return "Right";
    case sc::kHome:
      return "Home";
    case sc::kEnd:
      return "End";
    case sc::kPgUp:
      return "PgUp";
    case sc::kPgDn:
      return "PgDn";
    case sc::kIns:
      return "Ins";
    case sc::kDel:
      return "Del";
    case sc::kShiftTab:
      return "Shift-Tab";
    default:
      return "a key without a character code";
  }
}

std::optional<std::uint8_t> normalisekey(std::uint8_t key) {
  if (key == 0) return std::nullopt;
  if (key >= 'A' && key <= 'Z') return static_cast<std::uint8_t>(key + 32);
  switch (key) {
    case 142:
      return 132;
    case 143:
      return 134;
    case 146:
      return 145;
    case 153:
      return 148;
    case 154:
      return 129;
    case 157:
      return 155;
    case 158:
      return 159;
    case 165:
      return 164;
    case 167:
      return 166;
    case 170:
      return 169;
    default:
      return key;
  }
}

void editdocument(Context& ctx) {
  ctx.createwindow(cat::kEdit);
  ctx.display.activatewindow(cat::kEdit.number);
  ctx.display.ringbell();
  std::string edited = editNewestText(ctx);
  (void)ctx.facts.filecontents.replace(std::move(edited));
  ctx.display.blankwindow();
  (void)ctx.display.dropwindow();
}

bool savedocument(Context& ctx) {
  const std::string* text = ctx.facts.filecontents.newest();
  const std::string* name = ctx.facts.filename.newest();
  if (text == nullptr || name == nullptr) return false;
  const std::string file = ctx.systemName(*name);
  std::string why;
  if (writeBack(ctx, *name, file, *text, state::LineEnds::crlf, ctx.loaded, why)) return true;
  const int err = errno;
  // The run goes on as after any failed save, but a save that did not happen
  // is never passed over in silence: the text is kept in an emergency file
  // now, and the end of the run says so. A file that already holds the text
  // lost nothing, and is not said to be unsaved.
  if (why.empty()) why = state::whyNotSaved(file, err);
  state::Loss loss = state::keepUnsaved(file + " was not saved (" + why + ")", file, *text);
  if (loss.unchanged) loss.event = file + " could not be written (" + why + ")";
  ctx.losses.push_back(std::move(loss));
  return false;
}

bool transliterate(Context& ctx) {
  const std::string* text = ctx.facts.filecontents.newest();
  if (text == nullptr) return false;
  // backup.doc stands in a directory others may write: a link put there is
  // not followed unless it is the user's own, and the file is the user's
  // own with the document's mode.
  savefile::Options rules;
  rules.links = savefile::Links::refuseForeign;
  rules.ownMode = handOffMode(ctx);
  rules.singleName = true;
  errno = 0;
  if (!ctx.files.writeTextFile(kBackupDoc, *text, state::LineEnds::crlf, rules)) {
    const std::string why = state::whyNotSaved(kBackupDoc, errno);
    keepAfterFailure(ctx, "the transliteration failed (" + std::string(kBackupDoc) +
                              " could not be written: " + why + ")");
    return false;
  }
  int status = 0;
  // Typed Tamil is in the font code; a document that nothing was typed into
  // in it is as its file had it (UTF-8 from another editor, say), and the
  // transliterator tells which by the text.
  const os::HandedTexts texts =
      ctx.typedCodes ? os::HandedTexts::FontCode : os::HandedTexts::Decide;
  if (!rundoscommand(ctx, kTransliteratorCommand, &status, texts)) {
    keepAfterFailure(ctx, "the transliteration failed (the command interpreter " +
                              os::interpreterPath() + " cannot be run)");
    return false;
  }
  // The run goes on with whatever backup.tam holds, as it always has; but a
  // transliterator that failed left the backup.tam of an earlier text, and a
  // view of that must not pass for this text's. (Without any backup.tam the
  // reader of it says so.) Told once a run, at its end.
  if (status != 0 && !savefile::isForeignLink(kBackupTam) && state::canOpenForReading(kBackupTam)) {
    state::Loss notice;
    notice.event = "the transliteration failed (\"" + std::string(kTransliteratorCommand) + "\" " +
                   os::describeWaitStatus(status) + "), so " + kBackupTam +
                   " held an earlier transliteration, not this text's";
    notice.noticeOnly = true;
    bool told = false;
    for (const state::Loss& loss : ctx.losses) told = told || loss.event == notice.event;
    if (!told) ctx.losses.push_back(std::move(notice));
  }
  return true;
}

bool rundoscommand(Context& ctx, const std::string& commandLine, int* waitStatus,
                   os::HandedTexts texts) {
  display::Display& d = ctx.display;
  // A blank, frameless whole-screen window in light grey on black, with a
  // copy of the screen under it; the child's output starts at the top-left.
  d.createwindow(cat::kCommand.number, 7, 0, "", cat::kCommand.top, cat::kCommand.left,
                 cat::kCommand.height, cat::kCommand.width);
  d.setCursor(terminal::Cursor{0, 0, false});
  // Not presented: handing the terminal over blanks it anyway, and taking it
  // back redraws what was shown before, which the drop below restores.
  const os::CommandOutcome outcome =
      os::runCommandLine(d.console(), commandLine, waitStatus, texts);
  if (outcome == os::CommandOutcome::CannotStart) throw display::RunTimeError(1003);
  (void)d.dropwindow();
  d.present();
  return outcome == os::CommandOutcome::Ran;
}

bool showtamil(Context& ctx) {
  if (!transliterate(ctx)) return false;
  std::string why;
  std::optional<std::string> view = readBackupTam(why, true);
  if (!view) {
    keepAfterFailure(ctx, "the transliteration failed (" + why + ")");
    return false;
  }
  ctx.display.ringbell();
  ctx.createwindow(cat::kDisplay);
  ctx.display.activatewindow(cat::kDisplay.number);
  display::viewtext(ctx.display, *view);
  ctx.display.blankwindow();
  (void)ctx.display.dropwindow();
  return true;
}

namespace {

// The split screen's prompt, as the end of a run names it.
constexpr char kPromptName[] = "the split screen's prompt";

// One pass's bottom half: backup.tam in a fresh window 5.
bool browsetamil(Context& ctx) {
  ctx.createwindow(cat::kBrowse);
  // Covered windows 5 of earlier passes stay on the screen but leave the
  // table, so that any number of passes fits in it.
  ctx.display.forgetCoveredWindows(cat::kBrowse.number);
  ctx.display.activatewindow(cat::kBrowse.number);
  std::string why;
  std::optional<std::string> view = readBackupTam(why, false);
  if (!view) {
    keepAfterFailure(ctx, "the split screen failed (" + why + ")");
    return false;
  }
  ctx.display.ringbell();
  display::viewtext(ctx.display, *view);
  return true;
}

// One pass's top half and the prompt; gives the normalised prompt key.
// `below` is the bottom window, which may follow the edit.
std::optional<std::uint8_t> edittop(Context& ctx, display::FollowingWindow& below) {
  display::Display& d = ctx.display;
  ctx.createwindow(cat::kTopEdit);
  d.forgetCoveredWindows(cat::kTopEdit.number);
  d.activatewindow(cat::kTopEdit.number);
  d.ringbell();
  std::string edited = editNewestText(ctx, &below);
  (void)ctx.facts.filecontents.replace(std::move(edited));
  if (!savedocument(ctx)) return std::nullopt;

  ctx.createwindow(cat::kPrompt);
  d.activatewindow(cat::kPrompt.number);
  d.ringbell();
  d.writetext("<m> processes the file and goes to main menu, <t> goes to bottown window.");
  d.newline();
  d.writetext("Warning:Pressing any other key will abort the program loosing all changes.");
  d.newline();
  // The document holds the text by now; a key that ends the run here keeps
  // only what a later change made, such as a file edited beside it.
  const std::optional<std::uint8_t> key = d.readkey();
  if (!key) {
    keepAfterStrayKey(ctx, kPromptName, terminal::charKey(terminal::ctl::kCtrlZ));
    return std::nullopt;
  }
  const std::optional<std::uint8_t> normal = normalisekey(*key);
  if (!normal) {
    keepAfterStrayKey(ctx, kPromptName, terminal::scanKey(d.pendingScan().value_or(0)));
    return std::nullopt;
  }
  d.blankwindow();
  (void)d.dropwindow();
  return normal;
}

}  // namespace

bool splitscreen(Context& ctx) {
  ctx.createwindow(cat::kTopEdit);
  // Off unless asked for: the bottom window then shows what the last
  // hand-off made, as the split screen always has, which is what a reader
  // comparing the edit with the transliteration relies on.
  const std::optional<std::string> live = os::processEnvironment()("ELUVIR_LIVE");
  display::FollowingWindow below{cat::kBrowse.number, live && *live == "on"};
  for (;;) {
    if (!browsetamil(ctx)) return false;
    const std::optional<std::uint8_t> key = edittop(ctx, below);
    if (!key) return false;
    if (*key == 't') continue;
    if (*key == 'm') return transliterate(ctx);
    keepAfterStrayKey(ctx, kPromptName, terminal::charKey(*key));
    return false;
  }
}

}  // namespace eluvir::document
