// Journeys of text that crosses from the terminal into the program: Tamil
// typed as Unicode, pastes, another locale's character set, file names
// beyond ASCII, and the Esc key on its own.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "journey.h"
#include "tamil/font.h"
#include "terminal/key_decoder.h"

namespace eluvir::journey {
namespace {

// The font codes of `text` as a file holds them (line ends as CR LF).
std::string codes(std::string_view text) {
  return tamil::unicodeToCodes(text);
}

// What the cells of those codes show where Tamil is drawn glyph by glyph
// (xterm's way, the default for its terminal type).
std::string glyphs(std::string_view codes) {
  std::string out;
  for (char c : codes) {
    const auto code = static_cast<std::uint8_t>(c);
    out += code < 0x80 ? std::string(1, c) : std::string(tamil::glyphUtf8(code));
  }
  return out;
}

TEST(TypedTamil, IsStoredAsTheTransliteratorWritesItAndFoundBySearch) {
  Journey j;
  j.files().write("doc.txt", "naan\r\n");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  // An input method sends one code point a key: the sign after its consonant.
  j.type("தமிழ் பேசுவேன் கொ");
  const std::string typed = codes("தமிழ் பேசுவேன் கொ");
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(1, 17); })) << j.screen();
  EXPECT_EQ(typed.size(), 16u);
  EXPECT_EQ(j.cells(2, 1, 16), glyphs(typed)) << j.screen();
  j.key(VTERM_KEY_HOME);
  j.function(3);
  ASSERT_TRUE(j.waitFor([&] { return j.screen().find("Search for: ") != std::string::npos; }))
      << j.screen();
  j.type("பேசு");
  j.enter();
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(1, 6); })) << j.screen();
  ASSERT_TRUE(j.editToView()) << j.screen();
  EXPECT_EQ(j.files().read("backup.doc"), typed + "naan\r\n");
}

TEST(Utf8Document, ShowsAsTamilInTheTamilViewUnlessTamilIsTypedIntoIt) {
  // A document another editor wrote in UTF-8: nothing typed into it is in
  // the font code, so the transliterator reads it by its text, as UTF-8.
  Journey j;
  j.files().write("doc.txt", "\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD\r\n");  // தமிழ்
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  ASSERT_TRUE(j.editToView()) << j.screen();
  EXPECT_EQ(j.files().read("backup.tam"), tamil::unicodeToCodes("தமிழ்\r\n"));
  ASSERT_TRUE(j.viewToMenu()) << j.screen();
  // Tamil typed into it is in the font code, as the editor shows it.
  j.type("e");
  ASSERT_TRUE(j.inEditor()) << j.screen();
  j.type("\u0B95\u0BC0\u0BB4\u0BCD ");  // கீழ், valid UTF-8 too in the font code
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(1, 4); })) << j.screen();
  ASSERT_TRUE(j.editToView()) << j.screen();
  const std::optional<std::string> tam = j.files().read("backup.tam");
  ASSERT_TRUE(tam);
  EXPECT_EQ(tam->rfind(tamil::unicodeToCodes("கீழ் "), 0), 0u) << "read as the font code";
}

// The live word: the Tamil of the word being typed stands at the right of
// the status row at once, before any Esc, and follows each key.
TEST(LiveWord, ShowsTheTamilOfTheWordBeingTypedOnTheStatusRow) {
  Journey j;
  j.files().write("doc.txt", "");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  j.type("vaNakkam");
  const std::string word = glyphs(codes("வணக்கம்"));
  const auto shown = [&] { return j.cells(1, 69, 5) == word; };
  ASSERT_TRUE(j.waitFor(shown)) << j.screen();
  EXPECT_TRUE(j.shows(1, 1, "  Line 1     Col 9     Indent  Insert  ")) << j.screen();
  EXPECT_EQ(j.cells(1, 74, 5), "     ") << j.screen();
  EXPECT_TRUE(whole(j, frames::kEdit)) << j.screen();
  EXPECT_FALSE(j.files().exists("backup.doc")) << "no hand-off before Esc";
  // A blank ends the word: the row is blank again; Backspace brings it back.
  j.type(" ");
  ASSERT_TRUE(j.waitFor(1, 40, std::string(39, ' '))) << j.screen();
  j.key(VTERM_KEY_BACKSPACE);
  ASSERT_TRUE(j.waitFor(shown)) << j.screen();
  ASSERT_TRUE(j.editToView()) << j.screen();
}

// Ctrl-O on an ambiguous word lists the word meant; its digit changes the
// Latin (and so the Tamil view), and one undo takes it back.
TEST(Candidates, PickTheMeantWordInPlaceWithUndo) {
  Journey j;
  j.files().write("doc.txt", "");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  j.type("palli");
  const std::string lizard = glyphs(codes("பல்லி")), school = glyphs(codes("பள்ளி"));
  ASSERT_TRUE(j.waitFor([&] { return j.cells(1, 74 - 4, 4) == lizard; })) << j.screen();
  j.ctrl('o');
  ASSERT_TRUE(j.waitFor([&] { return j.row(1).find(" " + school + " ") != std::string::npos; }))
      << j.screen();
  const std::string row = j.row(1);
  const std::string number = row.substr(row.find(" " + school + " ") - 1, 1);
  ASSERT_TRUE(number >= "1" && number <= "9") << row;
  j.type(number);
  ASSERT_TRUE(j.waitFor(2, 1, "paLLi ")) << j.screen();
  EXPECT_TRUE(j.waitFor([&] { return j.cells(1, 74 - 4, 4) == school; })) << j.screen();
  j.ctrl('u');
  ASSERT_TRUE(j.waitFor(2, 1, "palli ")) << j.screen();
  j.ctrl('o');
  ASSERT_TRUE(j.waitFor([&] { return j.row(1).find(" " + school + " ") != std::string::npos; }))
      << j.screen();
  j.type(number);
  ASSERT_TRUE(j.waitFor(2, 1, "paLLi ")) << j.screen();
  ASSERT_TRUE(j.editToView()) << j.screen();
  ASSERT_TRUE(j.waitFor([&] { return j.cells(1, 1, 4) == school; })) << j.screen();
  EXPECT_EQ(j.files().read("backup.doc"), "paLLi");
}

TEST(FileName, BeyondASCIIIsTheFileSystemsNameAndShowsAsTyped) {
  Journey j;
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("வணக்கம்.txt")) << j.screen();
  EXPECT_TRUE(j.files().exists("வணக்கம்.txt")) << "created under the name as typed";
  j.type("vaNakkam");
  ASSERT_TRUE(j.editToView()) << j.screen();
  ASSERT_TRUE(j.viewToMenu()) << j.screen();
  const std::string name = glyphs(codes("வணக்கம்.txt"));
  EXPECT_EQ(j.cells(8, 6, 28 + 11), "         FILE IN MEMORY IS <" + name + ">.") << j.screen();
  j.type("s");
  ASSERT_TRUE(j.atNotice()) << j.screen();
  EXPECT_EQ(j.files().read("வணக்கம்.txt"), "vaNakkam");
}

// A terminal sends CR for the line ends of what it pastes.
constexpr std::string_view kIndented = "def f():\r    if x:\r        return 1\r\r  done\r";

TEST(Paste, OfIndentedTextKeepsItsIndentationAndIsOneUndoStep) {
  Journey j;
  j.files().write("code.txt", "");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("code.txt")) << j.screen();
  EXPECT_NE(j.terminal().output().find("\x1b[?2004h"), std::string::npos) << "bracketed paste on";
  j.type("  ");
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(1, 3); })) << j.screen();
  j.terminal().paste(kIndented);
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(6, 1); })) << j.screen();
  EXPECT_TRUE(j.shows(3, 1, "    if x:   ")) << j.screen();
  EXPECT_TRUE(j.shows(4, 1, "        return 1")) << j.screen();
  EXPECT_TRUE(j.shows(6, 1, "  done ")) << j.screen();
  EXPECT_EQ(j.screen().find("Editor keys"), std::string::npos) << "no help opened";
  j.ctrl('u');
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(1, 3); })) << j.screen();
  j.terminal().paste(kIndented);
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(6, 1); })) << j.screen();
  ASSERT_TRUE(j.editToView()) << j.screen();
  EXPECT_EQ(j.files().read("backup.doc"),
            "  def f():\r\n    if x:\r\n        return 1\r\n\r\n  done\r\n");
  ASSERT_TRUE(j.viewToMenu()) << j.screen();
  j.type("q");
  ASSERT_TRUE(j.atNotice()) << j.screen();
  ASSERT_EQ(j.exitCode(), 0);
  const std::string& out = j.terminal().output();
  EXPECT_GT(out.rfind("\x1b[?2004l"), out.rfind("\x1b[?2004h")) << "off again at the end";
}

// A paste at the main menu (middle click, Shift-Insert) answers nothing: the
// bell, and the menu waits on for its key.
TEST(Paste, AtTheMainMenuIsNoKey) {
  Journey j;
  j.files().write("doc.txt", "naaL\r\n");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  ASSERT_TRUE(j.editToView()) << j.screen();
  ASSERT_TRUE(j.viewToMenu()) << j.screen();
  const auto bells = std::count(j.terminal().output().begin(), j.terminal().output().end(), '\a');
  j.terminal().paste("q");
  ASSERT_TRUE(j.waitFor([&] {
    return std::count(j.terminal().output().begin(), j.terminal().output().end(), '\a') > bells;
  })) << "no bell";
  EXPECT_FALSE(j.exitCode(std::chrono::milliseconds(300))) << j.screen();
  EXPECT_TRUE(j.shows(5, frames::kMainMenu.titleCol(), frames::kMainMenu.title)) << j.screen();
  j.type("q");
  ASSERT_TRUE(j.atNotice()) << j.screen();
  EXPECT_EQ(j.exitCode(), 0);
}

TEST(Paste, WithoutBracketedPasteBareLineFeedsAreLineBreaks) {
  Journey j{Journey::Options{.terminal = {"vt100", 0}}};
  j.files().write("doc.txt", "");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  j.terminal().paste("one\ntwo\nthree");
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(3, 6); })) << j.screen();
  EXPECT_EQ(j.screen().find("Editor keys"), std::string::npos) << "no help opened";
  ASSERT_TRUE(j.editToView()) << j.screen();
  EXPECT_EQ(j.files().read("backup.doc"), "one\r\ntwo\r\nthree");
}

TEST(EscKey, AnswersAtOnceWhereTheTerminalAnswersTheProbe) {
  // A minute of ESCDELAY: the Esc ends the edit long before, because the
  // terminal's answer to the status report says nothing more is coming.
  Journey j{Journey::Options{.env = {{"ESCDELAY", "60000"}}}};
  j.files().write("doc.txt", "naan\r\n");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  j.esc();
  ASSERT_TRUE(j.atTamilView()) << j.screen();
  EXPECT_NE(j.terminal().output().find(std::string(terminal::KeyDecoder::kProbe)),
            std::string::npos);
  j.esc();
  ASSERT_TRUE(j.atMainMenu()) << j.screen();
  EXPECT_EQ(j.screen().find("[0n"), std::string::npos) << "no answer shows as text";
}

TEST(EscKey, FollowedQuicklyByKeysIsThoseKeysAsTmuxPassesThemOn) {
  // tmux holds an Esc for its escape-time and passes it on with the key
  // typed next: Esc, Esc 200 ms apart come as one read, Esc and a letter as
  // their Alt form. Each key still acts on the screen it was typed for.
  Journey j;
  j.files().write("doc.txt", "naaL\r\n");
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.open("doc.txt")) << j.screen();
  j.type("x");
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(1, 2); })) << j.screen();
  j.terminal().sendBytes("\x1b\x1b");
  ASSERT_TRUE(j.atMainMenu()) << "the edit and the Tamil view ended" << j.screen();
  j.type("e");
  ASSERT_TRUE(j.inEditor()) << j.screen();
  j.type("y");
  ASSERT_TRUE(j.editToView()) << j.screen();
  j.terminal().sendBytes("\x1bs");
  ASSERT_TRUE(j.atNotice()) << "Esc left the view, s saved" << j.screen();
  EXPECT_EQ(j.exitCode(), 0);
  EXPECT_EQ(j.files().read("doc.txt"), "yxnaaL\r\n");
}

TEST(CLocale, AKeyBeyondAsciiIsRefusedWithTheBell) {
  // The C locale reads ASCII only. A UTF-8 terminal's ï and ß have no place
  // in it: each rings the bell where it is typed or pasted, and the name is
  // what the screen shows.
  Journey j{Journey::Options{.locale = "C"}};
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.atOpeningScreen()) << j.screen();
  auto bells = [&] {
    const std::string& out = j.terminal().output();
    return std::count(out.begin(), out.end(), '\a');
  };
  const auto before = bells();
  j.terminal().sendBytes("na\xc3\xafve");
  ASSERT_TRUE(j.waitFor([&] { return bells() == before + 1; })) << "ï";
  j.terminal().paste("-\xc3\x9f.txt");
  ASSERT_TRUE(j.waitFor([&] { return bells() == before + 2; })) << "ß";
  ASSERT_TRUE(j.waitFor(15, 6, "nave-.txt")) << j.screen();
  j.enter();
  ASSERT_TRUE(j.inEditor()) << j.screen();
  EXPECT_TRUE(j.files().exists("nave-.txt"));
  j.terminal().sendBytes("caf\xc3\xa9");
  ASSERT_TRUE(j.waitFor([&] { return bells() == before + 3; })) << "é in the editor";
}

// A Latin-1 locale of the test's own (LOCPATH), made from the i18n sources
// of Debian's locales package: no machine has one installed by default.
class Latin1Session : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static ScratchDir locales;
    const std::string made = "localedef -i en_US -f ISO-8859-1 '" +
                             (locales.path() / "en_US.ISO-8859-1").string() + "' 2>&1";
    const int status = std::system(made.c_str());
    ok_ = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    path_ = locales.path().string();
  }
  void SetUp() override {
    ASSERT_TRUE(ok_)
        << "localedef cannot make en_US.ISO-8859-1 (tools/install-deps installs locales)";
  }
  static Journey::Options options() {
    return Journey::Options{.env = {{"LOCPATH", path_}}, .locale = "en_US.ISO-8859-1"};
  }
  static inline bool ok_ = false;
  static inline std::string path_;
};

TEST_F(Latin1Session, ReadsWhatIsTypedInTheLocalesCharacterSet) {
  Journey j{options()};
  ASSERT_TRUE(j.start());
  ASSERT_TRUE(j.atOpeningScreen()) << j.screen();
  // A Latin-1 terminal sends é as one byte, and so on. (libvterm shows
  // the upper half of an 8-bit set only as its lower half, so what reaches
  // the screen is read from the bytes the program sent.)
  const std::size_t before = j.terminal().output().size();
  j.terminal().sendBytes("d\xe9j\xe0.txt");
  ASSERT_TRUE(j.waitFor([&] { return j.terminal().cursor().col == 6 + 8; })) << j.screen();
  const std::string echoed = j.terminal().output().substr(before);
  EXPECT_NE(echoed.find('\xe9'), std::string::npos) << "é shown as the locale's é";
  EXPECT_NE(echoed.find('\xe0'), std::string::npos);
  j.enter();
  ASSERT_TRUE(j.inEditor()) << j.screen();
  EXPECT_TRUE(j.files().exists("d\xe9j\xe0.txt")) << "the name in the locale's own bytes";
  j.terminal().sendBytes(
      "caf\xe9 \xfc"
      "ber");
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(1, 10); })) << j.screen();
  j.terminal().paste("na\xefve");
  ASSERT_TRUE(j.waitFor([&] { return j.editorPosition() == std::pair(1, 14); })) << j.screen();
  ASSERT_TRUE(j.editToView()) << j.screen();
  // é and ü are the PC's codes 130 and 129, which the Tamil font leaves
  // free; ï is not free, and is refused with the bell.
  EXPECT_EQ(j.files().read("backup.doc"),
            "caf\x82 \x81"
            "bernave");
}

}  // namespace
}  // namespace eluvir::journey
