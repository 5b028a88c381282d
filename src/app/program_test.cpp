// Whole runs of the program on the scripted console: keys in, the cells of
// the screen, the files on disk and the facts in the store out.

#include "app/program.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "display/editor.h"
#include "os/devices.h"
#include "support/privilege.h"
#include "support/scratch.h"
#include "support/screen.h"
#include "terminal/scripted_console.h"

namespace eluvir::app {
namespace {

namespace fs = std::filesystem;
using terminal::charKey;
using terminal::scanKey;
namespace sc = terminal::scan;

constexpr std::uint8_t kEsc = 27, kEnter = 13, kCtrlZ = 26;

using state::describe;
using testing_support::readBytes;
using testing_support::writeBytes;

// Each run happens in a scratch directory of its own, with a stand-in
// transliterator that writes its input in capitals, found on PATH through
// the command interpreter /bin/sh.
class Run : public testing::Test {
 public:
  void SetUp() override {
    fs::create_directories(dir / "bin");
    writeBytes(dir / "bin" / "scrivex", "#!/bin/sh\ntr a-z A-Z < \"$1\" > \"$2\"\n");
    fs::permissions(dir / "bin" / "scrivex", fs::perms::owner_all);
    path.set((dir / "bin").string() + ":" + path.old().value_or(""));
  }

  // Types a line and Enter.
  Run& line(const std::string& text) {
    console.type(text).type(charKey(kEnter));
    return *this;
  }
  Run& key(std::uint8_t k) {
    console.type(charKey(k));
    return *this;
  }
  Run& ext(std::uint8_t scan) {
    console.type(scanKey(scan));
    return *this;
  }
  RunEnd go() { return runprogram(ctx); }
  // A document doc.txt holding "abc", opened, left unedited and its Tamil
  // view left: the next key answers the first main menu.
  Run& toFirstMenu() {
    writeBytes(dir / "doc.txt", "abc");
    line("doc.txt");
    return key(kEsc).key(kEsc);
  }

  std::string row(int r, int from = 0, int count = 80) const {
    return console.row(r).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
  }
  // Row r of the inside of the 70-column windows 3, 7 and 8 at row 5, column 5.
  std::string inside(int r) const { return row(6 + r, 6, 68); }
  bool noticeShown() const {
    return row(5, 5, 70).find("ELUVIR -- Free software") != std::string::npos;
  }

  testing_support::ScratchDir dir{"run", true};
  // Emergency files that find no room beside their document go here, never
  // into the home directory of whoever runs the tests.
  testing_support::EnvVar stateHome{"XDG_STATE_HOME", (dir / "state").string()};
  testing_support::EnvVar path{"PATH"};
  testing_support::EnvVar comspec{"COMSPEC", "/bin/sh"};
  terminal::ScriptedConsole console;
  Context ctx{console, nullptr};
};

std::string padded(std::string s, std::size_t width = 68) {
  s.resize(width, ' ');
  return s;
}

TEST_F(Run, OpeningScreenLayoutThenQuit) {
  line("q");
  EXPECT_EQ(go(), RunEnd::ordinary);
  // The opening window as it stood while the name was typed: the last grid
  // before the key wait is gone, so check what a quit leaves and the bells.
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(ctx.facts.filename.size(), 0u);
  EXPECT_EQ(ctx.facts.windowcolor.size(), 1u);
  EXPECT_FALSE(fs::exists(dir / "q"));
  // Window 7 over window 3, same place.
  EXPECT_EQ(row(5, 5, 70).front(), '\xda');
  EXPECT_EQ(inside(4), padded("     ELUVIR."));
  EXPECT_EQ(inside(5), padded("     " + std::string(kNoticeLines[0])));
  EXPECT_EQ(inside(6), padded("     " + std::string(kNoticeLines[1])));
  EXPECT_EQ(inside(7), padded(""));
  EXPECT_EQ(inside(8), padded(std::string(kNoticeLines[2])));
  EXPECT_EQ(inside(9), padded(std::string(kNoticeLines[3])));
  for (int i = 4; i < 9; ++i) EXPECT_EQ(inside(7 + i), padded(std::string(kNoticeLines[i])));
  EXPECT_EQ(inside(16), padded(""));
  EXPECT_EQ(console.cell(6, 6).attr, 27);
  EXPECT_EQ(console.cell(5, 5).attr, 124);
  // The cursor is left just after notice line 9.
  EXPECT_EQ(console.cursor(),
            (terminal::Cursor{6 + 15, 6 + static_cast<int>(kNoticeLines[8].size()), true}));
  EXPECT_EQ(console.bells(), 2);
}

TEST(NoticeText, FitsItsPlaces) {
  EXPECT_LE(kNoticeTitle.size(), 67u);
  EXPECT_EQ(kNoticeTitle.substr(0, 10), "ELUVIR -- ");
  for (int i = 0; i < 2; ++i) EXPECT_LE(kNoticeLines[i].size(), 63u) << i;
  for (int i = 2; i < 9; ++i) EXPECT_LE(kNoticeLines[i].size(), 68u) << i;
  for (int i = 2; i < 4; ++i) {
    EXPECT_EQ(kNoticeLines[i].substr(0, 6), "     " + std::string(1, kNoticeLines[i][5]));
    EXPECT_NE(kNoticeLines[i][5], ' ');
  }
  for (int i = 4; i < 9; ++i) {
    EXPECT_EQ(kNoticeLines[i].find_first_not_of(' '), 14u) << i;
  }
}

// What the opening screen shows while it waits for the name.
class OpeningScreen : public Run {};

TEST_F(OpeningScreen, CellByCell) {
  // A key script that ends while the name is typed stops the run right
  // there, with the screen as the user sees it.
  console.type("ab");
  EXPECT_THROW(go(), terminal::ScriptExhausted);
  EXPECT_EQ(row(5, 5, 70), "\xda" + std::string(6, '\xc4') +
                               "ELUVIR. Press q to quit. Did you run QUILVEN.COM first?" +
                               std::string(7, '\xc4') + "\xbf");
  EXPECT_EQ(row(24, 5, 70), "\xc0" + std::string(68, '\xc4') + "\xd9");
  EXPECT_EQ(inside(0), padded(""));
  EXPECT_EQ(inside(1), padded(std::string(16, ' ') + "\x86\xe4\x93\xad \x9a\xa5\x8e\xb5!" +
                              std::string(17, ' ') + "\x86\x9a\x8e\xbc\xad \x9a\xa5\x8e\xb5!"));
  EXPECT_EQ(inside(3), padded("       TAMIL - ENGLISH BILINGUAL TEXT PROCESSOR CUM VIEWER."));
  EXPECT_EQ(inside(7), padded("           ENTER YOUR FILENAME THAT NEEDS TO BE TAMILIZED. "));
  EXPECT_EQ(inside(8), padded("           IF YOUR FILE DOESN'T EXIST, NEW FILE WILL BE CREATED."));
  EXPECT_EQ(inside(9), padded("ab"));
  EXPECT_EQ(inside(15), padded("                 ***********IMPORTANT*************"));
  EXPECT_EQ(inside(16), padded("         (DON'T GIVE FILES WITH MORE THAN 30KB OF SIZE.)"));
  EXPECT_EQ(inside(17), padded("               (SEE README FILE FOR MORE DETAILS.)"));
  for (int r : {2, 4, 5, 6, 10, 11, 12, 13, 14}) EXPECT_EQ(inside(r), padded("")) << r;
  EXPECT_EQ(console.cursor(), (terminal::Cursor{15, 8, true}));
  // The rest of the screen was blanked in light grey on black.
  EXPECT_EQ(console.cell(0, 0), (terminal::Cell{' ', 7}));
  EXPECT_EQ(console.cell(24, 79), (terminal::Cell{' ', 7}));
}

TEST_F(OpeningScreen, KeysTypedBeforeItAreThrownAway) {
  console.typeAhead("zz");
  console.type("q").type(charKey(kEnter));
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
}

struct OpeningFailure {
  std::string name;
  std::vector<terminal::Key> keys;
};

class OpeningFailures : public Run, public testing::WithParamInterface<OpeningFailure> {};

TEST_P(OpeningFailures, EndInTheNoticeScreen) {
  fs::create_directories(dir / "adir");
  for (terminal::Key k : GetParam().keys) console.type(k);
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(ctx.facts.filecontents.size(), 0u);
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 2);  // bin and adir: nothing was created
}

using testing_support::operator+;

// The keys of typing `s`, with Enter after it unless told otherwise.
std::vector<terminal::Key> typed(const std::string& s, bool enter = true) {
  std::vector<terminal::Key> keys = testing_support::keysOf(s);
  if (enter) keys.push_back(charKey(kEnter));
  return keys;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpeningFailures,
    testing::Values(OpeningFailure{"Quit", typed("q")},
                    OpeningFailure{"Esc", typed("abc", false) + std::vector{charKey(kEsc)}},
                    OpeningFailure{"CtrlZOnEmptyLine", {charKey(kCtrlZ)}},
                    OpeningFailure{"EmptyName", typed("")},
                    OpeningFailure{"Directory", typed("adir")},
                    OpeningFailure{"MissingDirectory", typed("nodir/new.doc")},
                    OpeningFailure{"Wildcard", typed("*.doc")},
                    // A tab or a line feed typed (or pasted) into the name.
                    OpeningFailure{"Tab", typed("a\tb.doc")},
                    OpeningFailure{"LineFeed", typed("a.doc\n")}),
    [](const testing::TestParamInfo<OpeningFailure>& p) { return p.param.name; });

TEST_F(Run, ANameBeyondASCIIReachesTheFileSystemAsTyped) {
  fs::create_directories(dir / "bin");
  std::ofstream(dir / "caf\u00e9.txt") << "bonjour";
  for (const char* cp : {"\u0BB5", "\u0BA3", "\u0B95", "\u0BCD", "\u0B95", "\u0BAE", "\u0BCD"}) {
    console.typeText(cp);
  }
  console.type(".txt").type(charKey(kEnter));
  console.type(charKey(kEsc)).type(charKey(kEsc));
  console.type("l");  // save it, then the opening screen for the next
  console.type("caf").typeText("\u00e9").type(".txt").type(charKey(kEnter));
  console.type(charKey(kEsc)).type(charKey(kEsc)).type("q");
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(fs::exists(dir / "\u0BB5\u0BA3\u0B95\u0BCD\u0B95\u0BAE\u0BCD.txt"));
  // The fact keeps what was typed, in the font's codes, as the menu shows it.
  EXPECT_EQ(*ctx.facts.filename.newest(), "caf\x82.txt");
  EXPECT_EQ(*ctx.facts.filecontents.newest(), "bonjour");
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 5) << "bin, the two documents, backup.doc and backup.tam";
}

TEST_F(Run, SomethingThereThatCannotBeReadIsNeverReplaced) {
  // A socket exists but opens for no one, root included, as an unreadable
  // file does for its user.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (dir / "sock").c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  line("sock");
  EXPECT_EQ(go(), RunEnd::ordinary);
  ::close(fd);
  EXPECT_TRUE(noticeShown());
  EXPECT_TRUE(fs::is_socket(dir / "sock"));
  EXPECT_EQ(ctx.facts.filename.size(), 0u);
}

// Only the DOS device names are devices to read and write. A terminal (the
// program's own among them), a pipe or another device named at the opening
// screen is refused as a directory is: nothing is read from it or waited
// for, and the run ends in the notice screen.
class NoDocument : public Run, public testing::WithParamInterface<std::string> {};

TEST_P(NoDocument, EndsInTheNoticeScreen) {
  testing_support::QuietTerminal terminal;
  ASSERT_FALSE(terminal.name().empty());
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  line(GetParam() == "terminal" ? terminal.name() : GetParam());
  // Standard input is a terminal, as when the program is started by hand.
  const int savedInput = ::dup(0);
  const int input = ::open(terminal.name().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(input, 0);
  ::dup2(input, 0);
  const RunEnd end = go();
  ::dup2(savedInput, 0);
  ::close(savedInput);
  ::close(input);
  EXPECT_EQ(end, RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(ctx.facts.filename.size(), 0u);
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
}

INSTANTIATE_TEST_SUITE_P(Names, NoDocument,
                         testing::Values("terminal", "/dev/stdin", "/dev/tty", "/dev/null", "pipe"),
                         [](const testing::TestParamInfo<std::string>& p) {
                           std::string name;
                           for (char c : p.param) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

TEST_F(Run, ADocumentThatBecameAPipeIsNotWaitedForWhenSaved) {
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  console.type("x").type(charKey(kEsc));
  key(kEsc);
  console.then([this] {
    fs::remove(dir / "doc.txt");
    ASSERT_EQ(::mkfifo((dir / "doc.txt").c_str(), 0600), 0);
  });
  key('s');
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_TRUE(fs::is_fifo(dir / "doc.txt"));
  EXPECT_EQ(ctx.losses.size(), 1u);  // the save failed, and says so
}

// F8 edits another file whole or not at all: a file with LF line ends is
// written back with LF, and one its text would cut (a byte 0 inside) is
// refused and never written.
TEST_F(Run, F8WritesAnotherFileBackAsItWasOrRefusesIt) {
  writeBytes(dir / "doc.txt", "abc");
  writeBytes(dir / "unix.txt", "one\ntwo\n");
  const std::string cut = "head" + std::string(1, '\0') + std::string(10'239, 't');
  writeBytes(dir / "cut.bin", cut);
  line("doc.txt");
  ext(sc::kF8).line("unix.txt");
  console.type("!");
  key(kEsc);
  ext(sc::kF8).line("cut.bin");
  bool refused = false;
  console.then(
      [&] { refused = console.screenText().find("Cannot read cut.bin") != std::string::npos; });
  console.type(" ");  // "Press any key"
  console.type("x");  // into the document: no other window was opened
  key(kEsc).key(kEsc).key('s');
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(refused);
  EXPECT_EQ(readBytes(dir / "unix.txt"), "!one\ntwo\n");
  EXPECT_EQ(readBytes(dir / "cut.bin"), cut);
  EXPECT_EQ(readBytes(dir / "doc.txt"), "xabc");
}

// The edit of another file leaves with its window: when it cannot be
// written back, it is kept as a failed save of the document is.
TEST_F(Run, F8ThatCannotWriteTheOtherFileKeepsItsEdit) {
  writeBytes(dir / "doc.txt", "abc");
  writeBytes(dir / "other.txt", "def");
  fs::permissions(dir / "other.txt", fs::perms::owner_read);
  line("doc.txt");
  ext(sc::kF8).line("other.txt");
  console.type("y");
  key(kEsc);
  bool said = false;
  console.then(
      [&] { said = console.screenText().find("Cannot write other.txt") != std::string::npos; });
  console.type(" ");  // "Press any key"
  key(kEsc).key(kEsc).key('q');
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(said);
  EXPECT_EQ(readBytes(dir / "other.txt"), "def");
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(
      describe(ctx.losses[0]),
      "other.txt was not saved (read-only); the text of other.txt is in other.txt.eluvir-rescue-1");
  EXPECT_EQ(readBytes(dir / "other.txt.eluvir-rescue-1"), "ydef");
}

// A file whose text a save would not give back as it is (the text ends at
// a byte 0 or 26; a CR alone is dropped) is not opened as a document: the
// opening screen says why, the notice follows, and the file is never
// written, not by the keys of an unedited save typed after the name either.
struct CutFileCase {
  std::string name;
  std::string bytes;
  std::string lost;
};

class FileATextWouldCut : public Run, public testing::WithParamInterface<CutFileCase> {};

TEST_P(FileATextWouldCut, IsNotOpenedAndNeverWritten) {
  const CutFileCase& c = GetParam();
  writeBytes(dir / "doc.bin", c.bytes);
  line("doc.bin");
  std::string shown;
  console.then([&] { shown = inside(11) + inside(12) + inside(13); });
  key(kEsc).key(kEsc).key('s');
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(readBytes(dir / "doc.bin"), c.bytes);
  EXPECT_FALSE(fs::exists(dir / "backup.doc"));
  EXPECT_EQ(shown, padded("Not opened: " + c.lost + ".", 136) +
                       padded("A save would not give the file back as it is. Press any key."))
      << shown;
  EXPECT_EQ(ctx.facts.filecontents.size(), 0u);
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(describe(ctx.losses[0]), "doc.bin was not opened: " + c.lost +
                                         ", so a save would not give the file back as it is");
  EXPECT_EQ(exitStatus(RunEnd::ordinary, ctx.losses), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileATextWouldCut,
    testing::Values(CutFileCase{"ByteZero", std::string("ab\0cd\r\n", 7),
                                "it holds a byte 0 at byte 3, where its text would end"},
                    CutFileCase{"CtrlZ",
                                "ab\r\n\x1a"
                                "cd\r\n",
                                "it holds a Ctrl-Z (byte 26) at byte 5, where its text would end"},
                    CutFileCase{"LoneCr", "ab\rcd\r\n",
                                "it holds a CR without a line feed at byte 3, which its text "
                                "would drop"}),
    [](const testing::TestParamInfo<CutFileCase>& p) { return p.param.name; });

TEST_F(Run, AFileATextWouldCutIsNotLoadedAfterTheFirstEither) {
  writeBytes(dir / "one.txt", "first");
  writeBytes(dir / "two.bin", std::string("tw\0o", 4));
  line("one.txt");
  console.type("1").type(charKey(kEsc));
  key(kEsc);
  console.type("l");
  line("two.bin");
  key(' ');
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(readBytes(dir / "one.txt"), "1first");
  EXPECT_EQ(readBytes(dir / "two.bin"), std::string("tw\0o", 4));
  EXPECT_EQ(*ctx.facts.filename.newest(), "two.bin");
  EXPECT_EQ(*ctx.facts.filecontents.newest(), "1first");
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_TRUE(ctx.losses[0].noticeOnly);
}

// backup.doc and backup.tam of the current directory are the hand-off's:
// it writes them over whatever they hold, so neither is opened as a
// document, under any name that leads to them.
class HandOffFileAsDocument : public Run, public testing::WithParamInterface<std::string> {};

TEST_P(HandOffFileAsDocument, IsNotOpened) {
  writeBytes(dir / "backup.tam", "\x86\xe4 kept\r\n");
  fs::create_directory(dir / "sub");
  fs::create_symlink("backup.tam", dir / "tamil-link");
  fs::create_hard_link(dir / "backup.tam", dir / "tamil-twin");
  const std::vector<std::string> before = testing_support::namesIn(dir.path());
  line(GetParam());
  key(' ');
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(readBytes(dir / "backup.tam"), "\x86\xe4 kept\r\n");
  EXPECT_EQ(testing_support::namesIn(dir.path()), before) << "nothing made, backup.doc neither";
  EXPECT_EQ(ctx.facts.filename.size(), 0u);
  ASSERT_EQ(ctx.losses.size(), 1u);
  const std::string own = GetParam().find("doc") != std::string::npos ? "backup.doc" : "backup.tam";
  EXPECT_EQ(describe(ctx.losses[0]), GetParam() + " was not opened: it is the " + own +
                                         " that every transliteration writes");
}

INSTANTIATE_TEST_SUITE_P(Names, HandOffFileAsDocument,
                         testing::Values("backup.tam", "backup.doc", "./backup.tam",
                                         "sub/../backup.doc", "tamil-link", "tamil-twin"),
                         [](const testing::TestParamInfo<std::string>& p) {
                           std::string name;
                           for (char c : p.param) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             if (c == '/') name += "In";
                           }
                           return name;
                         });

TEST_F(Run, CapitalQIsAFileName) {
  line("Q");  // a new empty document named Q
  key(kEsc);  // leave the editor at once
  key(kEsc);  // leave the Tamil view
  key('q');   // quit at the menu
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(fs::exists(dir / "Q"));
  EXPECT_EQ(readBytes(dir / "Q"), "");
  ASSERT_EQ(ctx.facts.filename.size(), 1u);
  EXPECT_EQ(*ctx.facts.filename.newest(), "Q");
  EXPECT_TRUE(noticeShown());
}

TEST_F(Run, CtrlZAfterANameUsesIt) {
  console.type("  Mixed.DOC").type(charKey(kCtrlZ));
  key(kEsc).key(kEsc).key('q');
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(fs::exists(dir / "  Mixed.DOC"));
  EXPECT_EQ(*ctx.facts.filename.newest(), "  Mixed.DOC");
}

TEST_F(Run, FirstCycleEditsTransliteratesAndShowsTheView) {
  writeBytes(dir / "doc.txt", "one\r\ntwo\r\n");
  line("doc.txt");
  console.type("x").type(charKey(kEsc));  // edit: an x in front
  // The view waits in window 2; a key script that ends there shows it.
  EXPECT_THROW(go(), terminal::ScriptExhausted);
  EXPECT_EQ(readBytes(dir / "backup.doc"), "xone\r\ntwo\r\n");
  EXPECT_EQ(readBytes(dir / "backup.tam"), "XONE\r\nTWO\r\n");
  EXPECT_EQ(readBytes(dir / "doc.txt"), "one\r\ntwo\r\n");  // not saved yet
  EXPECT_EQ(*ctx.facts.filecontents.newest(), "xone\ntwo\n");
  EXPECT_EQ(ctx.facts.filecontents.size(), 1u);
  EXPECT_EQ(console.suspends(), 1);
  EXPECT_EQ(row(0), "\xda" + std::string(16, '\xc4') +
                        "Display Window. For other options press <ESC>." + std::string(16, '\xc4') +
                        "\xbf");
  EXPECT_EQ(row(1, 1, 6), "XONE  ");
  EXPECT_EQ(row(2, 1, 6), "TWO   ");
  EXPECT_EQ(row(24, 0, 59), "F2:Goto line    F3:Search    S-F10:Resize window    F10:End");
  EXPECT_EQ(console.cell(1, 1).attr, 27);
}

TEST_F(Run, WholeCycleToTheMenuAndQuit) {
  toFirstMenu();
  console.type("q");
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(readBytes(dir / "doc.txt"), "abc");
}

TEST_F(Run, MainMenuCellByCell) {
  toFirstMenu();
  EXPECT_THROW(go(), terminal::ScriptExhausted);
  EXPECT_EQ(row(5, 5, 70), "\xda" + std::string(24, '\xc4') + "ELUVIR -- Main Menu" +
                               std::string(25, '\xc4') + "\xbf");
  EXPECT_EQ(inside(0), padded("       TAMIL - ENGLISH BILINGUAL WORD PROCESSOR CUM VIEWER."));
  EXPECT_EQ(inside(2), padded("         FILE IN MEMORY IS <doc.txt>."));
  EXPECT_EQ(inside(3), padded("<PRESS> <v> TO EDIT<doc.txt> CONSULTING THE TAMIL FILE."));
  EXPECT_EQ(inside(5), padded("        <e> TO GO BACK TO MAIN EDIT WINDOW."));
  EXPECT_EQ(inside(7), padded("        <s> TO SAVE <doc.txt> AND RETURN TO DOS."));
  EXPECT_EQ(inside(9), padded("        <l> TO LOAD A NEW FILE AFTER SAVING <doc.txt>."));
  EXPECT_EQ(inside(11), padded("        <q> TO QUIT WITHOUT SAVING <doc.txt>."));
  EXPECT_EQ(inside(13), padded("        <t> TO CONSULT TRANSLITERATION TABLE."));
  EXPECT_EQ(inside(15), padded("        <c> SET UP COLOR FOR EDIT AND DISPLAY WINDOWS"));
  for (int r : {1, 4, 6, 8, 10, 12, 14, 16, 17}) EXPECT_EQ(inside(r), padded("")) << r;
  EXPECT_EQ(console.cursor(), (terminal::Cursor{6 + 17, 6, true}));
}

TEST_F(Run, ALongNamePushesTheMenuDown) {
  const std::string name(40, 'n');
  writeBytes(dir / name, "abc");
  line(name);
  key(kEsc).key(kEsc);
  EXPECT_THROW(go(), terminal::ScriptExhausted);
  // The file-name line takes two rows and line a overwrites the second;
  // the longer lines move the rest down until the window scrolls four times,
  // and the heading leaves it first.
  const std::string a = "<PRESS> <v> TO EDIT<" + name + "> CONSULTING THE TAMIL FILE.";
  EXPECT_EQ(inside(0), padded(a.substr(68)));
  EXPECT_EQ(inside(2), padded("        <e> TO GO BACK TO MAIN EDIT WINDOW."));
  EXPECT_EQ(inside(13), padded("        <t> TO CONSULT TRANSLITERATION TABLE."));
  EXPECT_EQ(inside(15), padded("        <c> SET UP COLOR FOR EDIT AND DISPLAY WINDOWS"));
  EXPECT_EQ(inside(17), padded(""));
}

TEST_F(Run, MissingTransliterationEndsTheFirstCycleWithoutTheNotice) {
  comspec.set((dir / "no-such-shell").string());
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  key(kEsc);
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_FALSE(noticeShown());
  EXPECT_EQ(readBytes(dir / "backup.doc"), "abc");
  EXPECT_EQ(console.suspends(), 0);
  // The screen is as it was before window 1: blank.
  EXPECT_EQ(row(0), std::string(80, ' '));
  EXPECT_EQ(row(10), std::string(80, ' '));
  // Nothing was changed, so nothing is kept; the failure is still told.
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(describe(ctx.losses[0]), "the transliteration failed (the command interpreter " +
                                         (dir / "no-such-shell").string() +
                                         " cannot be run); nothing was lost: doc.txt already "
                                         "holds the text");
  EXPECT_EQ(exitStatus(RunEnd::ordinary, ctx.losses), 0);
}

// A hand-off that fails after an edit: the run ends as it always did (at
// once after the first edit, through the notice screen later), but the
// edited text is kept first.
struct HandOffCase {
  std::string name;
  std::function<void(Run&)> breakIt;  // while the keys are typed
  bool firstEdit;                     // the failure ends the first cycle
  std::string event;
  friend void PrintTo(const HandOffCase& c, std::ostream* os) { *os << c.name; }
};

class FailedHandOff : public Run, public testing::WithParamInterface<HandOffCase> {};

TEST_P(FailedHandOff, KeepsTheEditedText) {
  const HandOffCase& c = GetParam();
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  if (c.firstEdit) {
    c.breakIt(*this);
    console.type("x").type(charKey(kEsc));
  } else {
    key(kEsc).key(kEsc);
    console.then([&] { c.breakIt(*this); });
    console.type("e");
    console.type("x").type(charKey(kEsc));
  }
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_EQ(noticeShown(), !c.firstEdit);
  EXPECT_EQ(console.keysLeft(), 0u);
  EXPECT_EQ(readBytes(dir / "doc.txt"), "abc");
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(describe(ctx.losses[0]),
            c.event + "; the text of doc.txt is in doc.txt.eluvir-rescue-1");
  EXPECT_EQ(readBytes(dir / "doc.txt.eluvir-rescue-1"), "xabc");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedHandOff,
    testing::Values(
        HandOffCase{"NoTransliterator", [](Run& r) { fs::remove(r.dir / "bin" / "scrivex"); }, true,
                    "the transliteration failed (there is no backup.tam to show (the "
                    "transliterator wrote none))"},
        HandOffCase{"BackupDocCannotBeWritten",
                    [](Run& r) { fs::create_directory(r.dir / "backup.doc"); }, true,
                    "the transliteration failed (backup.doc could not be written: it is a "
                    "directory)"},
        HandOffCase{"NoInterpreterAtALaterEdit", [](Run& r) { r.comspec.set("gone"); }, false,
                    "the transliteration failed (the command interpreter gone cannot be run)"}),
    [](const testing::TestParamInfo<HandOffCase>& p) { return p.param.name; });

TEST_F(Run, MissingBackupTamAfterALaterEditShowsTheNotice) {
  // A transliterator that works once and then leaves no backup.tam.
  writeBytes(dir / "bin" / "scrivex",
             "#!/bin/sh\nif [ -f once ]; then rm -f \"$2\"; exit 1; fi\n"
             "tr a-z A-Z < \"$1\" > \"$2\"; touch once\n");
  toFirstMenu();
  console.type("e");
  key(kEsc);
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(console.suspends(), 2);
  EXPECT_EQ(readBytes(dir / "doc.txt"), "abc");
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_TRUE(ctx.losses[0].unchanged);
}

TEST_F(Run, ATransliteratorThatFailsBesideAnEarlierBackupTamIsToldAtTheEnd) {
  // The view still shows what backup.tam holds, as always, and the run goes
  // on; but that is an earlier text's transliteration, and the end says so.
  writeBytes(dir / "bin" / "scrivex", "#!/bin/sh\nexit 1\n");
  writeBytes(dir / "backup.tam", "EARLIER\r\n");
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  console.type("x").type(charKey(kEsc));
  key(kEsc);
  console.type("e");  // a second failing hand-off is not told twice
  key(kEsc).key(kEsc);
  console.type("s");
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(readBytes(dir / "doc.txt"), "xabc");
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(
      describe(ctx.losses[0]),
      "the transliteration failed (\"scrivex backup.doc backup.tam\" ended with status 1), so "
      "backup.tam held an earlier transliteration, not this text's");
  // Told, but no text is outside its file: status 3 would say one is.
  EXPECT_EQ(exitStatus(RunEnd::ordinary, ctx.losses), 0);
  EXPECT_FALSE(fs::exists(dir / "doc.txt.eluvir-rescue-1"));
}

// Every key at the first main menu ends the run but the seven letters: the
// notice screen for a key with a character code, at once without it for
// one without. Only q quits without saving; any other end keeps the edit
// not saved yet in an emergency file and names the key (status 3).
struct MenuKeyCase {
  std::string name;
  std::vector<terminal::Key> keys;  // at the first menu, after an edit
  std::string typedText;            // or text typed there (a non-ASCII key)
  bool notice;
  std::string keyName;  // as the end of the run names it; empty: nothing kept
};

class FirstMenuKeys : public Run, public testing::WithParamInterface<MenuKeyCase> {};

TEST_P(FirstMenuKeys, EndTheRunAndKeepTheEdit) {
  const MenuKeyCase& c = GetParam();
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  console.type("x").type(charKey(kEsc));
  key(kEsc);
  for (terminal::Key k : c.keys) console.type(k);
  if (!c.typedText.empty()) console.typeText(c.typedText);
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_EQ(noticeShown(), c.notice);
  EXPECT_EQ(readBytes(dir / "doc.txt"), "abc");
  if (c.keyName.empty()) {
    EXPECT_TRUE(ctx.losses.empty());
    EXPECT_FALSE(fs::exists(dir / "doc.txt.eluvir-rescue-1"));
    EXPECT_EQ(exitStatus(RunEnd::ordinary, ctx.losses), 0);
    return;
  }
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(describe(ctx.losses[0]), "the run ended at the main menu on " + c.keyName +
                                         ", which is none of its keys; the text of doc.txt is "
                                         "in doc.txt.eluvir-rescue-1");
  EXPECT_EQ(readBytes(dir / "doc.txt.eluvir-rescue-1"), "xabc");
  EXPECT_EQ(exitStatus(RunEnd::ordinary, ctx.losses), kExitNotSaved);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirstMenuKeys,
    testing::Values(
        MenuKeyCase{"q", typed("q", false), "", true, ""},
        MenuKeyCase{"Q", typed("Q", false), "", true, ""},
        MenuKeyCase{"Esc", {charKey(kEsc)}, "", true, "Esc"},
        MenuKeyCase{"Enter", {charKey(kEnter)}, "", true, "Enter"},
        MenuKeyCase{"Space", typed(" ", false), "", true, "Space"},
        MenuKeyCase{"MistypedLetter", typed("w", false), "", true, "w"},
        MenuKeyCase{"CapitalX", typed("X", false), "", true, "x"},
        MenuKeyCase{"Digit", typed("7", false), "", true, "7"},
        MenuKeyCase{"HighByte", {charKey(0x8e)}, "", true, "a key beyond ASCII (code 132)"},
        MenuKeyCase{"AccentedLetter", {}, "\u00e9", true, "a key beyond ASCII (code 130)"},
        MenuKeyCase{"TamilLetter", {}, "\u0B95", true, "a key beyond ASCII (code 181)"},
        MenuKeyCase{"CursorKeyEndsWithoutNotice", {scanKey(sc::kUp)}, "", false, "Up"},
        MenuKeyCase{"F1EndsWithoutNotice", {scanKey(sc::kF1)}, "", false, "F1"},
        MenuKeyCase{"CtrlZEndsWithoutNotice", {charKey(kCtrlZ)}, "", false, "Ctrl-Z"}),
    [](const testing::TestParamInfo<MenuKeyCase>& p) { return p.param.name; });

// A paste at a prompt that takes one key (middle click, Shift-Insert) is
// no key: the bell, and the prompt goes on waiting for one.
TEST_F(Run, APasteAtTheMenuOrTheSplitPromptAnswersNeither) {
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  console.type("x").type(charKey(kEsc));
  key(kEsc);
  int bells = 0;
  console.then([&] { bells = console.bells(); });
  console.paste("q");
  console.paste("vaNakkam\r\n");
  bool menuWaits = false;
  console.then([&] {
    menuWaits = row(5, 5, 70).find("ELUVIR -- Main Menu") != std::string::npos;
    EXPECT_EQ(console.bells(), bells + 2);
  });
  console.type("v");
  key(kEsc);
  key(kEsc);  // the top edit: saved
  console.paste("t");
  console.type("m");
  EXPECT_THROW(go(), terminal::ScriptExhausted);  // at the main menu again
  EXPECT_TRUE(menuWaits);
  EXPECT_EQ(inside(0), padded("       TAMIL - ENGLISH BILINGUAL WORD PROCESSOR CUM VIEWER."));
  EXPECT_EQ(readBytes(dir / "doc.txt"), "xabc");
  EXPECT_EQ(readBytes(dir / "backup.tam"), "XABC");
}

TEST_F(Run, AStrayKeyWithNothingUnsavedKeepsAndSaysNothing) {
  toFirstMenu();
  key(kEsc);
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_TRUE(ctx.losses.empty());
  EXPECT_FALSE(fs::exists(dir / "doc.txt.eluvir-rescue-1"));
}

TEST_F(Run, SaveAndEnd) {
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  console.type("x").type(charKey(kEsc));
  key(kEsc);
  console.type("S");
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(readBytes(dir / "doc.txt"), "xabc");
}

// A document named like the printer is printed when it is saved.
class PrinterRun : public Run {
 public:
  os::RecordingDevices devices;
  Context printing{console, &devices};
};

TEST_F(PrinterRun, AMissingPrinterKeepsTheTextBesideIt) {
  devices.refuseOpening();
  line("prn");
  console.type("vaNakkam").type(charKey(kEsc));
  key(kEsc);
  console.type("s");
  EXPECT_EQ(runprogram(printing), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  ASSERT_EQ(printing.losses.size(), 1u);
  EXPECT_EQ(describe(printing.losses[0]),
            "prn was not saved (no printer); the text of prn is in prn.eluvir-rescue-1");
  EXPECT_EQ(readBytes(dir / "prn.eluvir-rescue-1"), "vaNakkam");
}

TEST_F(PrinterRun, ADocumentNamedPrnIsPrinted) {
  line("PRN");
  console.type("vaNakkam").type(charKey(13)).type(charKey(kEsc));
  key(kEsc);
  console.type("s");
  EXPECT_EQ(runprogram(printing), RunEnd::ordinary);
  EXPECT_EQ(devices.printed(), "vaNakkam\r\n");
  EXPECT_FALSE(fs::exists(dir / "PRN"));
  EXPECT_TRUE(noticeShown());
}

// A save that fails on each of the roads that save (the menu's "s" and "l",
// the split screen's top edit): the run goes on as after any failed save, to
// the notice screen, but the edited text is in an emergency file first and
// the loss is noted for the end of the run.
struct SaveRoad {
  std::string name;
  std::vector<terminal::Key> keys;  // after opening ro.txt
  friend void PrintTo(const SaveRoad& road, std::ostream* os) { *os << road.name; }
};

class FailedSave : public Run, public testing::WithParamInterface<SaveRoad> {};

TEST_P(FailedSave, KeepsTheTextAndShowsTheNoticeOnce) {
  writeBytes(dir / "ro.txt", "abc");
  fs::permissions(dir / "ro.txt", fs::perms::owner_read);
  line("ro.txt");
  for (terminal::Key k : GetParam().keys) console.type(k);
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(readBytes(dir / "ro.txt"), "abc");
  EXPECT_EQ(console.keysLeft(), 0u);
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(describe(ctx.losses[0]),
            "ro.txt was not saved (read-only); the text of ro.txt is in ro.txt.eluvir-rescue-1");
  EXPECT_EQ(readBytes(dir / "ro.txt.eluvir-rescue-1"), "x\r\nabc");
  EXPECT_EQ(exitStatus(RunEnd::ordinary, ctx.losses), kExitNotSaved);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, FailedSave,
    testing::Values(
        SaveRoad{"SaveAndEnd", typed("x", false) + std::vector{charKey(kEnter), charKey(kEsc),
                                                               charKey(kEsc), charKey('s')}},
        SaveRoad{"SaveAndLoad", typed("x", false) + std::vector{charKey(kEnter), charKey(kEsc),
                                                                charKey(kEsc), charKey('l')}},
        SaveRoad{"SplitScreen",
                 std::vector{charKey(kEsc), charKey(kEsc), charKey('v'), charKey(kEsc)} +
                     typed("x", false) + std::vector{charKey(kEnter), charKey(kEsc)}}),
    [](const testing::TestParamInfo<SaveRoad>& p) { return p.param.name; });

TEST_F(Run, AFailedSaveOfAnUnchangedTextKeepsNothing) {
  writeBytes(dir / "ro.txt", "abc\r\n");
  fs::permissions(dir / "ro.txt", fs::perms::owner_read);
  line("ro.txt");
  key(kEsc).key(kEsc).key('s');
  EXPECT_EQ(go(), RunEnd::ordinary);
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(describe(ctx.losses[0]),
            "ro.txt could not be written (read-only); nothing was lost: ro.txt already holds "
            "the text");
  EXPECT_FALSE(fs::exists(dir / "ro.txt.eluvir-rescue-1"));
  EXPECT_EQ(exitStatus(RunEnd::ordinary, ctx.losses), 0);
}

TEST_F(Run, ASaveIntoADirectoryThatWentAwayIsKeptInTheStateDirectory) {
  fs::create_directory(dir / "sub");
  writeBytes(dir / "sub" / "doc.txt", "abc");
  line("sub/doc.txt");
  console.type("x").type(charKey(kEsc));
  key(kEsc);
  console.then([this] { fs::remove_all(dir / "sub"); });
  key('s');
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  ASSERT_EQ(ctx.losses.size(), 1u);
  const std::string kept = (dir / "state" / "eluvir" / "doc.txt.eluvir-rescue-1").string();
  EXPECT_EQ(describe(ctx.losses[0]),
            "sub/doc.txt was not saved (No such file or directory); the "
            "text of sub/doc.txt is in " +
                kept);
  EXPECT_EQ(readBytes(kept), "xabc");
}

TEST_F(Run, AFullDiskTakesNeitherTheSaveNorTheEmergencyFileAndSaysSo) {
  const std::string text(6000, 'a');
  writeBytes(dir / "doc.txt", text);
  line("doc.txt");
  console.type("x").type(charKey(kEsc));
  key(kEsc);
  // The disk fills up while the menu waits.
  std::optional<testing_support::FileSizeLimit> full;
  console.then([&] { full.emplace(4096); });
  key('s');
  EXPECT_EQ(go(), RunEnd::ordinary);
  full.reset();
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(readBytes(dir / "doc.txt"), text);
  ASSERT_EQ(ctx.losses.size(), 1u);
  const std::string report = describe(ctx.losses[0]);
  // No place takes an emergency file, but the hand-off's copy made at the
  // first Esc holds the text: the report names it instead of a loss.
  EXPECT_EQ(report.rfind("doc.txt was not saved (File too large); no emergency file could be "
                         "written (beside the document: File too large; in ",
                         0),
            0u)
      << report;
  EXPECT_NE(report.find("the text of doc.txt is in backup.doc until the next run replaces it"),
            std::string::npos)
      << report;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().string().find("rescue"), std::string::npos) << entry.path();
  }
}

// The save of the full disk, on each road a document can take: a
// 42,400-byte document, one key typed, Esc, Esc, `s`, and the disk has room
// for the old text but not for the new one. The document keeps every byte
// under every name, and no temporary file is left beside it.
struct FullDiskRoad {
  std::string name;
  bool otherName;
  bool closedDirectory;
};

class FullDiskSave : public Run, public testing::WithParamInterface<FullDiskRoad> {};

TEST_P(FullDiskSave, LeavesTheDocumentAsItWas) {
  fs::create_directories(dir / "docs");
  std::string old;
  for (int i = 0; old.size() < 42'400; ++i) old += "vaNakkam, line " + std::to_string(i) + "\r\n";
  old.resize(42'400 - 2);
  old += "\r\n";
  writeBytes(dir / "docs" / "doc.txt", old);
  if (GetParam().otherName)
    fs::create_hard_link(dir / "docs" / "doc.txt", dir / "docs" / "other.txt");
  const std::vector<std::string> before = testing_support::namesIn(dir / "docs");
  testing_support::OwnerPermissionsOnly asOwner;  // root too finds the directory closed
  if (GetParam().closedDirectory) {
    fs::permissions(dir / "docs", fs::perms::owner_read | fs::perms::owner_exec);
  }
  line("docs/doc.txt");
  console.type("x").type(charKey(kEsc));
  key(kEsc);
  std::optional<testing_support::FileSizeLimit> full;
  console.then([&] { full.emplace(42'400); });
  key('s');
  EXPECT_EQ(go(), RunEnd::ordinary);
  full.reset();
  fs::permissions(dir / "docs", fs::perms::owner_all);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(readBytes(dir / "docs" / "doc.txt"), old);
  if (GetParam().otherName) {
    EXPECT_EQ(readBytes(dir / "docs" / "other.txt"), old);
  }
  EXPECT_EQ(testing_support::namesIn(dir / "docs"), before);
  EXPECT_EQ(ctx.losses.size(), 1u);  // and the end of the run says so
}

INSTANTIATE_TEST_SUITE_P(Roads, FullDiskSave,
                         testing::Values(FullDiskRoad{"Replacing", false, false},
                                         FullDiskRoad{"OtherName", true, false},
                                         FullDiskRoad{"ClosedDirectory", false, true}),
                         [](const testing::TestParamInfo<FullDiskRoad>& p) {
                           return p.param.name;
                         });

TEST_F(Run, ACursorKeyAtALaterMenuShowsTheNoticeAndKeepsTheEdit) {
  toFirstMenu();
  console.type("e");
  console.type("x").type(charKey(kEsc));
  key(kEsc);
  ext(sc::kDown);
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(describe(ctx.losses[0]),
            "the run ended at the main menu on Down, which is none of its keys; the text of "
            "doc.txt is in doc.txt.eluvir-rescue-1");
  EXPECT_EQ(readBytes(dir / "doc.txt.eluvir-rescue-1"), "xabc");
}

TEST_F(Run, LoadAnotherFileAndResumeWithTheOlderNameOnCtrlZ) {
  writeBytes(dir / "one.txt", "first");
  writeBytes(dir / "two.txt", "second");
  line("one.txt");
  console.type("1").type(charKey(kEsc));
  key(kEsc);
  console.type("l");  // saves one.txt, then the opening screen
  line("two.txt");
  key(kEsc).key(kEsc);
  key(kCtrlZ);  // the menu shows the older name and reads again
  EXPECT_THROW(go(), terminal::ScriptExhausted);
  EXPECT_EQ(readBytes(dir / "one.txt"), "1first");
  EXPECT_EQ(ctx.facts.filename.size(), 2u);
  EXPECT_EQ(*ctx.facts.filename.newest(), "two.txt");
  EXPECT_EQ(*ctx.facts.filecontents.newest(), "second");
  EXPECT_EQ(*ctx.facts.filecontents.at(1), "1first");
  // The older name's text was written again from the last row, scrolling:
  // its lines a to g stand from row 3 on, the first file-name line moved up.
  EXPECT_EQ(inside(3), padded("<PRESS> <v> TO EDIT<one.txt> CONSULTING THE TAMIL FILE."));
  EXPECT_EQ(inside(15), padded("        <c> SET UP COLOR FOR EDIT AND DISPLAY WINDOWS"));
  EXPECT_EQ(inside(16), padded(""));
  EXPECT_EQ(inside(0), padded("         FILE IN MEMORY IS <two.txt>."));
  EXPECT_EQ(inside(17), padded(""));
}

TEST_F(Run, CtrlZWithNoOlderNameAtALaterVisitShowsTheNotice) {
  toFirstMenu();
  console.type("e");
  key(kEsc).key(kEsc);
  key(kCtrlZ);
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
}

struct ColorCase {
  const char* name;
  std::string typed;
  state::ColorPair pair;
};

class ColorSetup : public Run, public testing::WithParamInterface<ColorCase> {};

TEST_P(ColorSetup, TheNextWindowUsesThePair) {
  toFirstMenu();
  console.type("c");
  line(GetParam().typed);
  EXPECT_THROW(go(), terminal::ScriptExhausted);  // at the menu, drawn in the new colours
  EXPECT_EQ(*ctx.facts.windowcolor.newest(), GetParam().pair);
  EXPECT_EQ(ctx.facts.windowcolor.size(), 1u);
  EXPECT_EQ(console.cell(6, 6).attr, GetParam().pair.text);
  EXPECT_EQ(console.cell(5, 5).attr, GetParam().pair.frame);
  EXPECT_EQ(console.cell(5, 10).attr, GetParam().pair.frame);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ColorSetup,
    testing::Values(ColorCase{"Window1", "1", {14, 7}}, ColorCase{"Window2", "2", {13, 7}},
                    ColorCase{"Window3", "3", {11, 7}}, ColorCase{"Window4", "4", {12, 7}},
                    ColorCase{"Window5", "5", {23, 7}}, ColorCase{"Window6", "6", {30, 7}},
                    ColorCase{"Window7", "7", {27, 7}}, ColorCase{"Window8", "8", {7, 7}},
                    ColorCase{"Window9", "9", {18, 64}}, ColorCase{"Zero", "0", {30, 7}},
                    ColorCase{"MinusOne", "-1", {30, 7}}, ColorCase{"Ten", "10", {30, 7}},
                    ColorCase{"LargestNumber", "32767", {30, 7}},
                    ColorCase{"SpacesAround", "  4  ", {12, 7}},
                    ColorCase{"LeadingZero", "04", {12, 7}}),
    [](const testing::TestParamInfo<ColorCase>& p) { return std::string(p.param.name); });

TEST_F(Run, ColorSetupWindowCellByCell) {
  toFirstMenu();
  console.type("c");
  EXPECT_THROW(go(), terminal::ScriptExhausted);
  EXPECT_EQ(row(5, 5, 70), "\xda" + std::string(25, '\xc4') + "WINDOW COLOR SETUP" +
                               std::string(25, '\xc4') + "\xbf");
  EXPECT_EQ(inside(2), padded("Window Number  Letter color    Background color"));
  EXPECT_EQ(inside(3), padded("     1           Yellow          Black"));
  EXPECT_EQ(inside(11), padded("     9           Green           Blue"));
  EXPECT_EQ(inside(12), padded(""));
  EXPECT_EQ(inside(13), padded("Choose one number and press enter key."));
  EXPECT_EQ(console.cursor(), (terminal::Cursor{6 + 14, 6, true}));
}

class BadColor : public Run, public testing::WithParamInterface<std::string> {};

TEST_P(BadColor, EndsInTheNotice) {
  toFirstMenu();
  console.type("c");
  line(GetParam());
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(*ctx.facts.windowcolor.newest(), state::kStartColors);
}

INSTANTIATE_TEST_SUITE_P(Table, BadColor,
                         testing::Values("4a", "+4", "- 4", "", "32768", "-32768", "4.0", "4,"),
                         [](const testing::TestParamInfo<std::string>& p) {
                           // What was typed, spelt out in letters a test name may hold.
                           std::string name = p.param.empty() ? "Nothing" : "Typed";
                           for (char c : p.param) {
                             name += c == '+'   ? "Plus"
                                     : c == '-' ? "Minus"
                                     : c == ' ' ? "Space"
                                     : c == '.' ? "Point"
                                     : c == ',' ? "Comma"
                                                : std::string(1, c);
                           }
                           return name;
                         });

TEST_F(Run, TheNoticeUsesTheChosenColours) {
  toFirstMenu();
  console.type("c");
  line("9");
  console.type("q");
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(console.cell(6, 6).attr, 18);
  EXPECT_EQ(console.cell(5, 5).attr, 64);
}

TEST_F(Run, TableViewAndBack) {
  writeBytes(dir / "table.tam", "a  \x86\r\nline two\r\n");
  toFirstMenu();
  console.type("t");
  EXPECT_THROW(go(), terminal::ScriptExhausted);
  EXPECT_EQ(row(0), "\xda" + std::string(22, '\xc4') + "HELP WINDOW. Press ESC when done." +
                        std::string(23, '\xc4') + "\xbf");
  EXPECT_EQ(row(1, 1, 5), "a  \x86 ");
  EXPECT_EQ(row(2, 1, 9), "line two ");
  EXPECT_EQ(row(24), "\xc0" + std::string(78, '\xc4') + "\xd9");
}

TEST_F(Run, AMissingTableEndsInTheNoticeOverTheEmptyWindow) {
  toFirstMenu();
  console.type("t");
  // Run from a directory whose program directory has no table either: the
  // test binary's folder has none.
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(row(0).substr(0, 24), "\xda" + std::string(22, '\xc4') + "H");
  EXPECT_EQ(row(2), "\xb3" + std::string(78, ' ') + "\xb3");
  EXPECT_TRUE(ctx.losses.empty()) << "the document holds the text: nothing to tell";
}

// A menu action that fails ends the run through the notice screen, as it
// always has; an edit not saved yet goes to an emergency file first.
struct MenuFailureCase {
  std::string name;
  std::vector<terminal::Key> keys;
  std::string event;
  friend void PrintTo(const MenuFailureCase& c, std::ostream* os) { *os << c.name; }
};

class FailedMenuAction : public Run, public testing::WithParamInterface<MenuFailureCase> {};

TEST_P(FailedMenuAction, KeepsTheUnsavedEdit) {
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  console.type("x").type(charKey(kEsc));
  key(kEsc);
  for (terminal::Key k : GetParam().keys) console.type(k);
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(readBytes(dir / "doc.txt"), "abc");
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(describe(ctx.losses[0]),
            GetParam().event + "; the text of doc.txt is in doc.txt.eluvir-rescue-1");
  EXPECT_EQ(readBytes(dir / "doc.txt.eluvir-rescue-1"), "xabc");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedMenuAction,
    testing::Values(
        MenuFailureCase{"NoTable", typed("t", false),
                        "the transliteration table could not be shown (there is no table.tam)"},
        MenuFailureCase{"NoColourNumber", typed("c", false) + typed("4a"),
                        "the colour setup ended without a colour number"}),
    [](const testing::TestParamInfo<MenuFailureCase>& p) { return p.param.name; });

TEST_F(Run, SplitScreenOnePassThenMainMenu) {
  toFirstMenu();
  console.type("v");
  key(kEsc);                              // leave the bottom browse
  console.type("x").type(charKey(kEsc));  // edit on top
  console.type("m");
  EXPECT_THROW(go(), terminal::ScriptExhausted);  // at the main menu
  EXPECT_EQ(readBytes(dir / "doc.txt"), "xabc");
  EXPECT_EQ(readBytes(dir / "backup.doc"), "xabc");
  EXPECT_EQ(readBytes(dir / "backup.tam"), "XABC");
  EXPECT_EQ(inside(0), padded("       TAMIL - ENGLISH BILINGUAL WORD PROCESSOR CUM VIEWER."));
  // Under the menu: the top window's frame and the bottom window's.
  EXPECT_EQ(console.cell(0, 0).code, 0xda);
  EXPECT_EQ(console.cell(12, 0).code, 0xda);
}

TEST_F(Run, SplitScreenPromptAndManyPasses) {
  toFirstMenu();
  console.type("v");
  key(kEsc);
  console.type("x").type(charKey(kEsc));
  for (int pass = 0; pass < 40; ++pass) {
    console.type(pass % 2 ? "T" : "t");
    key(kEsc);
    key(kEsc);
  }
  EXPECT_THROW(go(), terminal::ScriptExhausted);  // at the 41st prompt
  EXPECT_EQ(readBytes(dir / "doc.txt"), "xabc");
  EXPECT_LE(ctx.display.liveWindows(), 6);
  // The prompt.
  EXPECT_EQ(row(12, 1, 76),
            std::string(2, '\xc4') +
                "PRESS <m> TO GO TO MAIN MENU OR <t> TO GO TO BOTTOM WINDOW TO BROWSE MORE.");
  EXPECT_EQ(
      row(13, 1, 78),
      padded("<m> processes the file and goes to main menu, <t> goes to bottown window.", 78));
  EXPECT_EQ(
      row(14, 1, 78),
      padded("Warning:Pressing any other key will abort the program loosing all changes.", 78));
  EXPECT_EQ(console.cursor(), (terminal::Cursor{15, 1, true}));
  EXPECT_EQ(row(24), std::string(80, ' '));
}

struct PromptCase {
  std::string name;
  terminal::Key key;
  int blankedRow;  // a row of the window the notice blanked first
};

class SplitPrompt : public Run, public testing::WithParamInterface<PromptCase> {};

TEST_P(SplitPrompt, OtherKeysEndInTheNotice) {
  toFirstMenu();
  console.type("v");
  key(kEsc);
  console.type("x").type(charKey(kEsc));
  console.type(GetParam().key);
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(readBytes(dir / "doc.txt"), "xabc");
  EXPECT_EQ(row(GetParam().blankedRow, 1, 4), "    ");
  // The document holds the text: nothing to keep, nothing to say.
  EXPECT_TRUE(ctx.losses.empty());
  EXPECT_EQ(exitStatus(RunEnd::ordinary, ctx.losses), 0);
}

// The prompt's stray key keeps what the document does not hold: here a
// document whose save went to the screen (con) rather than to a file.
TEST_F(Run, AStrayKeyAtTheSplitPromptKeepsWhatTheDocumentDoesNotHold) {
  line("con");
  key(kEsc).key(kEsc);
  console.type("v");
  key(kEsc);
  console.type("x").type(charKey(kEsc));
  console.type("z");
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(describe(ctx.losses[0]),
            "the run ended at the split screen's prompt on z, which is none of its keys; the "
            "text of con is in con.eluvir-rescue-1");
  EXPECT_EQ(readBytes(dir / "con.eluvir-rescue-1"), "x");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitPrompt,
    testing::Values(PromptCase{"Letter", charKey('x'), 2},  // the top window, blanked
                    PromptCase{"Esc", charKey(kEsc), 2},
                    PromptCase{"CursorKey", scanKey(sc::kUp), 13},  // window 8, blanked
                    PromptCase{"CtrlZ", charKey(kCtrlZ), 13}),
    [](const testing::TestParamInfo<PromptCase>& p) { return p.param.name; });

TEST_F(Run, SplitScreenWithoutBackupTamEndsInTheNotice) {
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  key(kEsc);
  console.then([this] { fs::remove(dir / "backup.tam"); });
  key(kEsc);
  console.type("v");
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(readBytes(dir / "doc.txt"), "abc");
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(describe(ctx.losses[0]),
            "the split screen failed (there is no backup.tam to show); nothing was lost: "
            "doc.txt already holds the text");
  EXPECT_EQ(exitStatus(RunEnd::ordinary, ctx.losses), 0);
}

TEST_F(Run, AFailedHandOffAfterTheSplitScreenKeepsNothingTheSaveHasKept) {
  toFirstMenu();
  console.type("v");
  key(kEsc);
  console.type("x").type(charKey(kEsc));
  console.then([this] { comspec.set((dir / "gone").string()); });
  console.type("m");
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(readBytes(dir / "doc.txt"), "xabc");
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_TRUE(ctx.losses[0].unchanged);
  EXPECT_FALSE(fs::exists(dir / "doc.txt.eluvir-rescue-1"));
}

TEST_F(Run, CtrlBreakDuringTheEditLosesTheEdit) {
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  console.type("x");
  console.pressBreak();
  EXPECT_EQ(go(), RunEnd::interrupted);
  EXPECT_EQ(readBytes(dir / "doc.txt"), "abc");
  EXPECT_FALSE(noticeShown());
  // "Program interrupted" in the active window, the edit window.
  bool found = false;
  for (int r = 0; r < 25; ++r)
    found = found || row(r).find("Program interrupted") != std::string::npos;
  EXPECT_TRUE(found);
  EXPECT_TRUE(ctx.losses.empty());
  EXPECT_FALSE(fs::exists(dir / "doc.txt.eluvir-rescue-1"));
}

// A hang-up or a termination ends the run as Ctrl-Break does, but keeps the
// edit in progress, the editor's own buffer, beside the document.
TEST_F(Run, AHangUpDuringTheEditKeepsWhatWasTypedSoFar) {
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  console.type("x").type(charKey(kEnter));
  console.hangUp();
  EXPECT_EQ(go(), RunEnd::hungUp);
  EXPECT_EQ(readBytes(dir / "doc.txt"), "abc");
  EXPECT_EQ(readBytes(dir / "doc.txt.eluvir-rescue-1"), "x\r\nabc");
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(describe(ctx.losses[0]),
            "the terminal hung up; the text of doc.txt is in doc.txt.eluvir-rescue-1");
  EXPECT_EQ(exitStatus(RunEnd::hungUp, ctx.losses), 129);
}

TEST_F(Run, ATerminationAtTheMenuKeepsTheUnsavedText) {
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  console.type("x").type(charKey(kEsc));
  key(kEsc);
  console.terminate();
  EXPECT_EQ(go(), RunEnd::terminated);
  EXPECT_EQ(readBytes(dir / "doc.txt.eluvir-rescue-1"), "xabc");
  EXPECT_EQ(exitStatus(RunEnd::terminated, ctx.losses), 143);
}

TEST_F(Run, AHangUpInAnotherFilesEditKeepsBothTexts) {
  writeBytes(dir / "doc.txt", "abc");
  writeBytes(dir / "other.txt", "def");
  line("doc.txt");
  console.type("x").type(scanKey(sc::kF8)).type("other.txt").type(charKey(kEnter));
  console.type("y").hangUp();
  EXPECT_EQ(go(), RunEnd::hungUp);
  EXPECT_EQ(readBytes(dir / "doc.txt"), "abc");
  EXPECT_EQ(readBytes(dir / "other.txt"), "def");
  EXPECT_EQ(readBytes(dir / "doc.txt.eluvir-rescue-1"), "xabc");
  EXPECT_EQ(readBytes(dir / "other.txt.eluvir-rescue-1"), "ydef");
  EXPECT_EQ(ctx.losses.size(), 2u);
}

TEST_F(Run, AHangUpWithNothingUnsavedKeepsNothing) {
  toFirstMenu();
  console.hangUp();
  EXPECT_EQ(go(), RunEnd::hungUp);
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_TRUE(ctx.losses[0].unchanged);
  EXPECT_FALSE(fs::exists(dir / "doc.txt.eluvir-rescue-1"));
}

TEST_F(Run, ABreakWhileARunTimeErrorWaitsForItsKeyEndsTheRunAsABreak) {
  // A readable file that is no program: the hand-off cannot start it (1003).
  writeBytes(dir / "not-a-shell", "just text\n");
  comspec.set((dir / "not-a-shell").string());
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  key(kEsc);
  console.typeAhead("zz").pressBreak();
  EXPECT_EQ(go(), RunEnd::interrupted);
  // Rows 22 and 24 of the report, moved up three rows by the lines after.
  EXPECT_EQ(row(19).substr(0, 4), "1003");
  EXPECT_EQ(row(21).substr(0, 19), "Press the SPACE bar");
  EXPECT_EQ(row(22).substr(0, 19), "Program interrupted");
}

// A run-time error ends the run whatever was not saved: the text is kept
// before the report waits for its key, and once only, also when the
// terminal hangs up during that wait.
class RunTimeErrorAfterAnEdit : public Run, public testing::WithParamInterface<bool> {};

TEST_P(RunTimeErrorAfterAnEdit, KeepsTheText) {
  const bool hangUpAtTheReport = GetParam();
  // A readable file that is no program: the hand-off cannot start it (1003).
  writeBytes(dir / "not-a-shell", "just text\n");
  toFirstMenu();
  console.then([&] { comspec.set((dir / "not-a-shell").string()); });
  console.type("e");
  console.type("x").type(charKey(kEsc));
  if (hangUpAtTheReport) {
    console.hangUp();
  } else {
    key(' ');
  }
  EXPECT_EQ(go(), hangUpAtTheReport ? RunEnd::hungUp : RunEnd::runtimeError);
  EXPECT_EQ(row(19).substr(0, 4), "1003");
  EXPECT_EQ(readBytes(dir / "doc.txt"), "abc");
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(describe(ctx.losses[0]),
            "the run ended with run-time error 1003 (The command interpreter cannot be "
            "started); the text of doc.txt is in doc.txt.eluvir-rescue-1");
  EXPECT_EQ(readBytes(dir / "doc.txt.eluvir-rescue-1"), "xabc");
  EXPECT_FALSE(fs::exists(dir / "doc.txt.eluvir-rescue-2"));
}

INSTANTIATE_TEST_SUITE_P(Waits, RunTimeErrorAfterAnEdit, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                           return p.param ? "HangUpAtTheReport" : "KeyAtTheReport";
                         });

// The editor lets a text grow only as long as it opens one: typed to its
// limit, the text is edited again with e, and its file, saved with l, opens
// again (one more byte, and the first edit would raise error 2005).
TEST_F(Run, ATextTypedToTheEditorsLimitOpensAgainAndSoDoesItsFile) {
  const std::string text(display::kMaxEditText - 4, 'b');
  writeBytes(dir / "big.txt", text);
  line("big.txt");
  console.type(std::string(5, 'x'));  // the fifth finds the copy full
  key(kEsc);                          // dismisses the message, and ends the edit
  key(kEsc);
  console.type("e");
  key(kEsc).key(kEsc);
  console.type("l");
  line("big.txt");
  key(kEsc).key(kEsc).key('q');
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(readBytes(dir / "big.txt"), "xxxx" + text);
  EXPECT_EQ(ctx.facts.filecontents.size(), 2u);
  EXPECT_TRUE(ctx.losses.empty());
}

TEST_F(Run, ATextTooLargeForTheEditorIsError2005) {
  writeBytes(dir / "big.txt", std::string(65'355, 'b'));
  line("big.txt");
  key(' ');
  EXPECT_EQ(go(), RunEnd::runtimeError);
  EXPECT_EQ(row(24 - 3).substr(0, 4), "2005");
  EXPECT_EQ(console.cell(21, 0).attr, 15);
  bool prompt = false;
  for (int r = 0; r < 25; ++r)
    prompt = prompt || row(r).find("Press the SPACE bar") != std::string::npos;
  EXPECT_FALSE(prompt);
  EXPECT_EQ(row(24).substr(0, 19), std::string(19, ' '));
  EXPECT_EQ(row(22).substr(0, 19), "Program interrupted");
  EXPECT_TRUE(ctx.losses.empty()) << "the file holds the text: nothing to keep";
}

// A file longer than a text is read as its first 65,373 bytes; the editor
// refuses them, and that unedited part is no text to keep beside the file.
TEST_F(Run, AFileLongerThanATextKeepsNoPartOfItAtError2005) {
  const std::string bytes(70'000, 'b');
  writeBytes(dir / "big.txt", bytes);
  line("big.txt");
  key(' ');
  EXPECT_EQ(go(), RunEnd::runtimeError);
  EXPECT_EQ(readBytes(dir / "big.txt"), bytes);
  EXPECT_TRUE(ctx.losses.empty());
  EXPECT_FALSE(fs::exists(dir / "big.txt.eluvir-rescue-1"));
}

// --- Files others may change during the run ---------------------------------------

constexpr uid_t kOtherUser = 65534;

// A link to `to` at `link`, put there by another user.
void plantLink(const fs::path& to, const fs::path& link) {
  fs::create_symlink(to, link);
  ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherUser), 0);
}

mode_t modeOf(const fs::path& file) {
  struct stat st {};
  ::lstat(file.c_str(), &st);
  return st.st_mode & 07777;
}

// Another user who may write the current directory links backup.doc to a
// victim's file: the hand-off refuses the link and keeps the edit, and the
// victim's file is untouched.
TEST_F(Run, APlantedBackupDocLinkIsNotWrittenThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's link needs root to make";
  writeBytes(dir / "victim", "victim's");
  plantLink(dir / "victim", dir / "backup.doc");
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  console.type("x").type(charKey(kEsc));
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_EQ(readBytes(dir / "victim"), "victim's");
  EXPECT_TRUE(fs::is_symlink(dir / "backup.doc"));
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(describe(ctx.losses[0]),
            "the transliteration failed (backup.doc could not be written: it is a symbolic link "
            "of another user's); the text of doc.txt is in doc.txt.eluvir-rescue-1");
  EXPECT_EQ(readBytes(dir / "doc.txt.eluvir-rescue-1"), "xabc");
}

// backup.doc holds the document's text: it gets the document's mode, also
// over a backup.doc of an earlier run that everyone could read.
TEST_F(Run, BackupDocGetsTheDocumentsMode) {
  writeBytes(dir / "doc.txt", "private");
  ASSERT_EQ(::chmod((dir / "doc.txt").c_str(), 0600), 0);
  writeBytes(dir / "backup.doc", "an earlier text");
  ASSERT_EQ(::chmod((dir / "backup.doc").c_str(), 0644), 0);
  line("doc.txt");
  key(kEsc).key(kEsc).key('q');
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_EQ(readBytes(dir / "backup.doc"), "private");
  EXPECT_EQ(modeOf(dir / "backup.doc"), 0600u);
}

// A backup.tam that another user linked to a victim's file is not read: the
// view does not show the victim's text, and the run says why it failed.
TEST_F(Run, APlantedBackupTamLinkIsNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's link needs root to make";
  // A transliterator that writes nothing, as when it refuses the link.
  writeBytes(dir / "bin" / "scrivex", "#!/bin/sh\nexit 1\n");
  writeBytes(dir / "victim", "SECRET");
  plantLink(dir / "victim", dir / "backup.tam");
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  console.type("x").type(charKey(kEsc));
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_EQ(console.screenText().find("SECRET"), std::string::npos);
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(describe(ctx.losses[0]),
            "the transliteration failed (backup.tam is a symbolic link of another user's and was "
            "not read); the text of doc.txt is in doc.txt.eluvir-rescue-1");
}

// Another program writes the document during the edit: the save asks on the
// message line, and nothing of either version is lost whatever the answer.
struct ChangeCase {
  std::string name;
  std::string answer;  // the keys that answer the question
  std::string document;
  std::string other;    // doc.txt.eluvir-other-1, "" for none
  std::string rescued;  // doc.txt.eluvir-rescue-1, "" for none
  std::string told;     // what the end of the run says
  friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }
};

class ChangedDocument : public Run, public testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedDocument, IsSavedOnlyAsTheUserSays) {
  const ChangeCase& c = GetParam();
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  console.type("x").type(charKey(kEsc));
  key(kEsc);
  console.then([&] { writeBytes(dir / "doc.txt", "theirs"); });
  key('s');
  std::string asked;
  console.then([&] { asked = row(24); });
  console.type(c.answer);
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_EQ(asked, padded("doc.txt changed on disk.  O:overwrite  K:keep both  Esc:cancel", 80));
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(console.keysLeft(), 0u);
  EXPECT_EQ(readBytes(dir / "doc.txt"), c.document);
  EXPECT_EQ(fs::exists(dir / "doc.txt.eluvir-other-1"), !c.other.empty());
  if (!c.other.empty()) {
    EXPECT_EQ(readBytes(dir / "doc.txt.eluvir-other-1"), c.other);
  }
  EXPECT_EQ(fs::exists(dir / "doc.txt.eluvir-rescue-1"), !c.rescued.empty());
  if (!c.rescued.empty()) {
    EXPECT_EQ(readBytes(dir / "doc.txt.eluvir-rescue-1"), c.rescued);
  }
  std::string told;
  for (const state::Loss& loss : ctx.losses) told += describe(loss);
  EXPECT_EQ(told, c.told);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ChangedDocument,
    testing::Values(
        ChangeCase{"Overwrite", "o", "xabc", "", "", ""},
        // A key that answers nothing rings the bell, and the question stays.
        ChangeCase{"KeepBoth", "zK", "xabc", "theirs", "",
                   "doc.txt had changed on disk; that version is in doc.txt.eluvir-other-1"},
        ChangeCase{"Cancel", "", "theirs", "", "xabc",
                   "doc.txt was not saved (it changed on disk since it was read, and the save was "
                   "cancelled); the text of doc.txt is in doc.txt.eluvir-rescue-1"}),
    [](const testing::TestParamInfo<ChangeCase>& p) { return p.param.name; });

// A file the run saved itself is no other writer's: the next save does not ask.
TEST_F(Run, ASecondSaveOfTheSameDocumentDoesNotAsk) {
  writeBytes(dir / "doc.txt", "abc");
  line("doc.txt");
  key(kEsc).key(kEsc).key('v');
  key(kEsc).key('1').key(kEsc);  // the split screen saves after its edit
  key('m');
  key('s');
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_EQ(console.keysLeft(), 0u);
  EXPECT_TRUE(ctx.losses.empty());
  EXPECT_EQ(readBytes(dir / "doc.txt"), "1abc");
}

// The document swapped for another user's link during the edit: the save
// asks, and an overwrite replaces the link with the document's text in the
// document's mode; the file it led to is untouched.
TEST_F(Run, ADocumentSwappedForALinkIsNotSavedThroughIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's link needs root to make";
  writeBytes(dir / "victim", "victim's");
  writeBytes(dir / "doc.txt", "abc");
  ASSERT_EQ(::chmod((dir / "doc.txt").c_str(), 0600), 0);
  line("doc.txt");
  console.type("x").type(charKey(kEsc));
  key(kEsc);
  console.then([&] {
    fs::remove(dir / "doc.txt");
    plantLink(dir / "victim", dir / "doc.txt");
  });
  key('s');
  std::string asked;
  console.then([&] { asked = row(24); });
  key('o');
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_EQ(asked.substr(0, 25), "doc.txt changed on disk. ");
  EXPECT_EQ(readBytes(dir / "victim"), "victim's");
  EXPECT_FALSE(fs::is_symlink(dir / "doc.txt"));
  EXPECT_EQ(readBytes(dir / "doc.txt"), "xabc");
  EXPECT_EQ(modeOf(dir / "doc.txt"), 0600u);
  EXPECT_TRUE(ctx.losses.empty());
}

// A file edited with F8 that another program changed meanwhile is asked
// about the same way when it is written back.
TEST_F(Run, F8KeepsTheOtherVersionOfAFileChangedDuringItsEdit) {
  writeBytes(dir / "doc.txt", "abc");
  writeBytes(dir / "notes.txt", "notes");
  line("doc.txt");
  ext(sc::kF8).line("notes.txt");
  console.type("!");
  console.then([&] { writeBytes(dir / "notes.txt", "their notes"); });
  key(kEsc);
  key('k');
  key(kEsc).key(kEsc).key('q');
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_EQ(readBytes(dir / "notes.txt"), "!notes");
  EXPECT_EQ(readBytes(dir / "notes.txt.eluvir-other-1"), "their notes");
  ASSERT_EQ(ctx.losses.size(), 1u);
  EXPECT_EQ(describe(ctx.losses[0]),
            "notes.txt had changed on disk; that version is in notes.txt.eluvir-other-1");
}

// Ctrl-K W never writes over the document, by whatever name it is given,
// and asks before it replaces another file.
TEST_F(Run, CtrlKWNeverReplacesTheDocumentAndAsksBeforeReplacingAFile) {
  writeBytes(dir / "doc.txt", "abc");
  writeBytes(dir / "old.txt", "old");
  line("doc.txt");
  key(terminal::ctl::kCtrlK).key('t').key(terminal::ctl::kCtrlK).key('w').line("./doc.txt");
  bool refused = false;
  console.then([&] {
    refused = console.screenText().find("Cannot write ./doc.txt: it is being edited") !=
              std::string::npos;
  });
  key(' ');
  key(terminal::ctl::kCtrlK).key('w').line("old.txt");
  bool asked = false;
  console.then([&] {
    asked = console.screenText().find("old.txt exists. Replace it?") != std::string::npos;
  });
  key('n');
  key(terminal::ctl::kCtrlK).key('w').line("new.txt");
  key(kEsc).key(kEsc).key('q');
  EXPECT_EQ(go(), RunEnd::ordinary);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(asked);
  EXPECT_EQ(readBytes(dir / "doc.txt"), "abc");
  EXPECT_EQ(readBytes(dir / "old.txt"), "old");
  EXPECT_EQ(readBytes(dir / "new.txt"), "abc");
}

}  // namespace
}  // namespace eluvir::app
