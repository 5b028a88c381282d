#include "app/program.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>

#include "display/errors.h"
#include "document/cycle.h"
#include "menu/menu.h"
#include "state/files.h"

namespace eluvir::app {

namespace {

namespace cat = display::catalogue;

// The greeting of the opening screen: Tamil words in the font code.
const std::string kGreeting = std::string(16, ' ') + "\x86\xe4\x93\xad" + " " + "\x9a\xa5\x8e\xb5" +
                              "!" + std::string(17, ' ') + "\x86\x9a\x8e\xbc\xad" + " " +
                              "\x9a\xa5\x8e\xb5" + "!";

// The run as a loop over what comes next. A failure before the first menu
// dispatch has no fallback and ends the run as it stands; from the first
// dispatch on, every failure ends in the notice screen.
void documentcycle(Context& ctx) {
  using menu::Next;
  bool dispatched = false;
  Next next = Next::editcycle;
  const auto failed = [&] { return dispatched ? std::optional(Next::notice) : std::nullopt; };
  for (;;) {
    std::optional<Next> step;
    switch (next) {
      case Next::editcycle:
        document::editdocument(ctx);
        step = document::showtamil(ctx) ? std::optional(Next::menu) : failed();
        break;
      case Next::menu: {
        const std::optional<std::uint8_t> key = menu::mainmenu(ctx);
        if (!key) {
          // Ctrl-Z with no older name, or a key without a character code:
          // no menu choice either, and no reason to lose an edit.
          const std::optional<std::uint8_t> scan = ctx.display.pendingScan();
          document::keepAfterStrayKey(
              ctx, "the main menu",
              scan ? terminal::scanKey(*scan) : terminal::charKey(terminal::ctl::kCtrlZ));
          step = failed();
          break;
        }
        dispatched = true;
        step = menu::menuchoice(ctx, *key);
        break;
      }
      case Next::openfile:
        step = openfile(ctx) ? Next::editcycle : Next::notice;
        break;
      case Next::notice:
        shownotice(ctx);
        return;
    }
    if (!step) return;
    next = *step;
  }
}

// The report of a run-time error on rows 22 and 24 of the whole screen.
void reportRunTimeError(Context& ctx, const display::RunTimeError& error) {
  display::Display& d = ctx.display;
  d.activateBase();
  const std::uint8_t bright = static_cast<std::uint8_t>(d.active().textAttr ^ 0x08);
  char number[8];
  std::snprintf(number, sizeof number, "%4d", error.number());
  std::string message = std::string(number) + " " + error.what();
  if (!error.fileName().empty()) message += " " + error.fileName();
  d.movecursor(22, 0);
  d.writeAttributed(message, bright);
  d.discardTypeAhead();
  if (error.number() != 2005) {
    d.movecursor(24, 0);
    d.writeAttributed("Press the SPACE bar", bright);
  }
  (void)d.waitKeyAtCursor();
  d.writetext("\nProgram interrupted\n\n");
}

// A hang-up or a termination ends the run as Ctrl-Break does, but what was
// typed is kept first, never over a document: every edit in progress (the
// document's, and another file's edited with F8), else the newest text,
// unless the end of the run kept that already.
void keepAtBreak(Context& ctx, const display::BreakInterrupt& interrupt, const std::string& event,
                 bool newestKept) {
  const std::string* name = ctx.facts.filename.newest();
  bool documentEdited = false;
  for (const display::EditInProgress& edit : interrupt.edits()) {
    if (!edit.file.empty()) {
      ctx.losses.push_back(
          state::keepUnsaved(event, ctx.systemName(edit.file), edit.text, state::rescueDirectory(),
                             edit.lfLines ? state::LineEnds::lf : state::LineEnds::crlf));
    } else if (name != nullptr) {
      documentEdited = true;
      ctx.losses.push_back(state::keepUnsaved(event, ctx.systemName(*name), edit.text));
    }
  }
  const std::string* text = ctx.facts.filecontents.newest();
  if (!documentEdited && !newestKept && name != nullptr && text != nullptr) {
    ctx.losses.push_back(state::keepUnsaved(event, ctx.systemName(*name), *text));
  }
}

// A file that cannot be a document is not opened: the opening screen says
// why until a key is pressed (the notice screen follows, as for any name
// that cannot be opened), and the end of the run tells it again below the
// last screen. Nothing is written to it, or beside it.
void refuseDocument(Context& ctx, const std::string& file, const std::string& why,
                    const std::string& so = {}) {
  display::Display& d = ctx.display;
  // Rows 11 and 12 for why, under the name just typed; row 13 for what
  // follows, clear of the advice from row 15 on.
  d.movecursor(11, 0);
  d.writetext("Not opened: " + why + ".");
  d.movecursor(13, 0);
  if (!so.empty()) {
    d.writetext(static_cast<char>(std::toupper(static_cast<unsigned char>(so[0]))) + so.substr(1) +
                ". ");
  }
  d.writetext("Press any key.");
  d.ringbell();
  (void)d.waitKeyAtCursor();
  state::Loss notice;
  notice.event = file + " was not opened: " + why + (so.empty() ? "" : ", so " + so);
  notice.document = file;
  notice.noticeOnly = true;
  ctx.losses.push_back(std::move(notice));
}

}  // namespace

bool ensurefile(Context& ctx, const std::string& name) {
  // The fact keeps the name as typed, for the screens; the file system gets
  // the same characters as text.
  const std::string file = ctx.systemName(name);
  if (!state::canOpenForReading(file)) {
    // Missing: create it empty. Something that exists but cannot be read
    // (a directory, a file its owner may not read) is never touched.
    if (state::exists(file)) return false;
    if (!ctx.files.createfile(file)) return false;
    if (!ctx.files.closefilehandle()) return false;
    if (!state::canOpenForReading(file)) return false;
  }
  ctx.facts.filename.add(name);
  return true;
}

bool openfile(Context& ctx) {
  display::Display& d = ctx.display;
  d.ringbell();
  d.blankwindow();
  ctx.createwindow(cat::kOpening);
  d.activatewindow(cat::kOpening.number);
  d.blankwindow();
  d.newline();
  d.writetext(kGreeting);
  d.newline();
  d.newline();
  d.writetext("       TAMIL - ENGLISH BILINGUAL TEXT PROCESSOR CUM VIEWER.");
  d.movecursor(15, 0);
  d.writetext("                 ***********IMPORTANT*************");
  d.newline();
  d.writetext("         (DON'T GIVE FILES WITH MORE THAN 30KB OF SIZE.)");
  d.newline();
  d.writetext("               (SEE README FILE FOR MORE DETAILS.)");
  d.movecursor(7, 0);
  d.writetext("           ENTER YOUR FILENAME THAT NEEDS TO BE TAMILIZED. ");
  d.newline();
  d.writetext("           IF YOUR FILE DOESN'T EXIST, NEW FILE WILL BE CREATED.");
  d.newline();
  const std::optional<std::string> name = d.inputline();
  if (!name || *name == "q") return false;
  const std::string file = ctx.systemName(*name);
  // The hand-off writes its two files over whatever they hold: as the
  // document, either would lose its text to the next transliteration.
  if (const char* own = document::handOffFileOf(file)) {
    refuseDocument(ctx, file,
                   std::string("it is the ") + own + " that every transliteration writes");
    return false;
  }
  if (!ensurefile(ctx, *name)) return false;
  // A save of this document that a kill or a power loss cut short has left
  // a copy: kept as an emergency file, and the end of the run says where.
  state::recoverInterruptedSaves(file, ctx.losses);
  // Only a file that a save gives back as it was read: a byte 0 or 26 would
  // end the text there and a save would cut the file, a CR alone would go.
  state::FileStamp stamp;
  std::string lost;
  std::optional<state::WholeText> whole = state::loadwholetext(file, &stamp, &lost);
  if (!whole) {
    if (!lost.empty()) {
      refuseDocument(ctx, file, lost, "a save would not give the file back as it is");
    }
    return false;
  }
  // As much as a document's text takes; a longer one is too long to edit.
  if (whole->text.size() > state::kMaxFileText) whole->text.resize(state::kMaxFileText);
  ctx.facts.filecontents.add(std::move(whole->text));
  ctx.loaded = stamp;
  ctx.typedCodes = false;
  d.blankwindow();
  (void)d.dropwindow();
  return true;
}

void shownotice(Context& ctx) {
  display::Display& d = ctx.display;
  d.blankwindow();
  ctx.createwindow(cat::kNotice, kNoticeTitle);
  d.movecursor(4, 5);
  d.ringbell();
  d.writetext("ELUVIR.");
  d.newline();
  d.movecursor(5, 5);
  d.writetext(kNoticeLines[0]);
  d.newline();
  d.movecursor(6, 5);
  d.writetext(kNoticeLines[1]);
  d.newline();
  d.newline();
  d.writetext(kNoticeLines[2]);
  d.newline();
  d.writetext(kNoticeLines[3]);
  d.newline();
  d.newline();
  for (int i = 4; i < 9; ++i) {
    d.writetext(kNoticeLines[i]);
    if (i < 8) d.newline();
  }
}

void startprogram(Context& ctx) {
  ctx.facts.windowcolor.add(state::kStartColors);
  if (!openfile(ctx)) {
    shownotice(ctx);
    return;
  }
  documentcycle(ctx);
}

int exitStatus(RunEnd end, const std::vector<state::Loss>& losses) {
  switch (end) {
    case RunEnd::ordinary:
      return std::any_of(losses.begin(), losses.end(),
                         [](const state::Loss& loss) { return loss.textNotInItsFile(); })
                 ? kExitNotSaved
                 : 0;
    case RunEnd::interrupted:
      return 128 + SIGINT;
    case RunEnd::hungUp:
      return 128 + SIGHUP;
    case RunEnd::terminated:
      return 128 + SIGTERM;
    case RunEnd::runtimeError:
      return 1;
  }
  return 1;
}

RunEnd runprogram(Context& ctx) {
  display::Display& d = ctx.display;
  d.screensetup();
  // Ctrl-Break, noticed at a check: typed-ahead keys go, the message is
  // written in the active window, and the run ends without saving anything.
  // A hang-up or a termination ends it the same way, after keeping the text
  // (the terminal may be gone: the files come before the screen).
  const auto interrupted = [&](const display::BreakInterrupt& interrupt, bool newestKept) {
    const os::BreakCause cause = d.console().breakCause();
    RunEnd how = RunEnd::interrupted;
    if (cause == os::BreakCause::hangup) {
      keepAtBreak(ctx, interrupt, "the terminal hung up", newestKept);
      how = RunEnd::hungUp;
    } else if (cause == os::BreakCause::terminate) {
      keepAtBreak(ctx, interrupt, "eluvir was told to end (SIGTERM)", newestKept);
      how = RunEnd::terminated;
    }
    d.acknowledgeBreak();
    d.discardTypeAhead();
    d.writetext("\nProgram interrupted\n\n");
    return how;
  };
  RunEnd end = RunEnd::ordinary;
  try {
    startprogram(ctx);
  } catch (const display::BreakInterrupt& interrupt) {
    end = interrupted(interrupt, false);
  } catch (const display::RunTimeError& error) {
    end = RunEnd::runtimeError;
    // A run-time error ends the run whatever was not saved yet (error 2005
    // when the editor is entered again, 1003 when the hand-off cannot start
    // its interpreter): the text is kept first, before the report waits.
    document::keepAfterFailure(ctx,
                               "the run ended with run-time error " +
                                   std::to_string(error.number()) + " (" + error.what() + ")",
                               true);
    try {
      reportRunTimeError(ctx, error);
    } catch (const display::BreakInterrupt& interrupt) {
      // A break while the report waits for its key is noticed there too.
      end = interrupted(interrupt, true);
    }
  }
  // The end of every run: the cursor where the active window's output
  // stands, every handle still open written out and closed.
  d.setCursor(terminal::Cursor{d.outputRow(), d.outputCol(), true});
  ctx.files.closeAll();
  d.present();
  return end;
}

}  // namespace eluvir::app
