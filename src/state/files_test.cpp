#include "state/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "display/display.h"
#include "display/errors.h"
#include "os/devices.h"
#include "support/privilege.h"
#include "support/scratch.h"
#include "terminal/scripted_console.h"

namespace eluvir::state {
namespace {

namespace fs = std::filesystem;
using testing_support::namesIn;
using testing_support::readBytes;
using testing_support::writeBytes;

// A printer and serial port that keep what they were sent.
class FakeDevices : public os::DeviceOpener {
 public:
  struct Sink : os::Device {
    std::string* into;
    explicit Sink(std::string* s) : into(s) {}
    bool write(std::string_view b) override {
      into->append(b);
      return true;
    }
    bool close() override { return true; }
  };
  std::unique_ptr<os::Device> openPrinter() override {
    if (!printerWorks) return nullptr;
    return std::make_unique<Sink>(&printed);
  }
  std::unique_ptr<os::Device> openSerial() override { return std::make_unique<Sink>(&serial); }
  std::string printed, serial;
  bool printerWorks = true;
};

class FilesTest : public testing::Test {
 protected:
  void SetUp() override { display.screensetup(); }
  std::string path(const std::string& name) const { return (dir / name).string(); }

  testing_support::ScratchDir dir{"files"};
  terminal::ScriptedConsole console;
  display::Display display{console};
  FakeDevices devices;
  Files files{display, &devices};
};

struct LoadCase {
  std::string name;
  std::string bytes;
  std::string text;
};

class LoadFileText : public FilesTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadFileText, ByteRules) {
  writeBytes(path("in"), GetParam().bytes);
  EXPECT_EQ(loadfiletext(path("in")), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadFileText,
    testing::Values(LoadCase{"Empty", "", ""}, LoadCase{"CrLfPairs", "a\r\nb\r\n", "a\nb\n"},
                    LoadCase{"LoneCrDropped", "a\rb", "ab"},
                    LoadCase{"CutAtCtrlZ",
                             "abc\x1a"
                             "def",
                             "abc"},
                    LoadCase{"CutAtZero", std::string("abc\0def", 7), "abc"},
                    LoadCase{"HighBytes", "\x80\xff\xb3\n", "\x80\xff\xb3\n"},
                    LoadCase{"LimitCountsAfterCrsGo", std::string(70'000, 'x'),
                             std::string(kMaxFileText, 'x')},
                    LoadCase{"CrsDoNotCountTowardsTheLimit",
                             [] {
                               std::string s;
                               for (int i = 0; i < 40'000; ++i) s += "y\r";
                               return s;
                             }(),
                             std::string(40'000, 'y')},
                    // A read that brings only CRs keeps nothing, but the file goes on.
                    LoadCase{"ReadOfOnlyCrsIsNoEnd", std::string(70'000, '\r') + "abc", "abc"},
                    LoadCase{"CrsAfterAFullFirstRead",
                             std::string(65'000, 'x') + std::string(1'000, '\r') + "end",
                             std::string(65'000, 'x') + "end"}),
    [](const testing::TestParamInfo<LoadCase>& p) { return p.param.name; });

// A stamp taken at the load tells a later save whether another writer
// changed the file: by its bytes even when size and time were kept.
TEST_F(FilesTest, AStampTellsWhatBecameOfTheFileSinceItWasRead) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> meanwhile;
    Since since;
  };
  const auto keepTime = [](const fs::path& file, const std::string& bytes) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    writeBytes(file, bytes);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  };
  const Case cases[] = {
      {"left alone", [](const fs::path&) {}, Since::unchanged},
      {"read again", [](const fs::path& f) { (void)loadfiletext(f.string()); }, Since::unchanged},
      {"rewritten", [](const fs::path& f) { writeBytes(f, "abc\r\nmore\r\n"); }, Since::changed},
      {"rewritten, same size and time", [&](const fs::path& f) { keepTime(f, "xyz\r\n"); },
       Since::changed},
      {"replaced by a rename",
       [](const fs::path& f) {
         writeBytes(f.string() + ".new", "abc\r\n");
         fs::rename(f.string() + ".new", f);
       },
       Since::changed},
      {"a link to another file",
       [](const fs::path& f) {
         writeBytes(f.string() + ".other", "abc\r\n");
         fs::remove(f);
         fs::create_symlink(f.string() + ".other", f);
       },
       Since::changed},
      {"a pipe",
       [](const fs::path& f) {
         fs::remove(f);
         ::mkfifo(f.c_str(), 0600);
       },
       Since::changed},
      {"removed", [](const fs::path& f) { fs::remove(f); }, Since::gone},
  };
  for (const Case& c : cases) {
    const fs::path file = dir / "doc.txt";
    std::error_code ec;
    fs::remove(file, ec);
    writeBytes(file, "abc\r\n");
    FileStamp stamp;
    ASSERT_EQ(loadfiletext(file.string(), &stamp), "abc\n");
    EXPECT_TRUE(stamp.file);
    c.meanwhile(file);
    EXPECT_EQ(changedSince(file.string(), stamp), c.since) << c.name;
    // A stamp taken after a save is as good as one taken at the load.
    if (c.since == Since::unchanged) {
      EXPECT_EQ(changedSince(file.string(), stampOf(file.string())), Since::unchanged) << c.name;
    }
  }
  // A device name has no file to change.
  FileStamp device;
  ASSERT_TRUE(loadfiletext("prn", &device));
  EXPECT_FALSE(device.file);
  EXPECT_EQ(changedSince("prn", device), Since::unchanged);
}

TEST_F(FilesTest, DeviceNamesReadAsEmptyTextsEvenOverAFile) {
  for (const char* name : {"prn", "LPT1", "Com1", "con"}) {
    EXPECT_TRUE(canOpenForReading(name)) << name;
    EXPECT_EQ(loadfiletext(name), "") << name;
  }
  testing_support::ScratchDir here("devices", true);
  writeBytes("prn", "a file named like the printer");
  EXPECT_EQ(loadfiletext("prn"), "");
}

// Only a regular file is a document. Nothing else is opened to wait on: a
// pipe would wait for a writer and a terminal for keys, for ever.
TEST_F(FilesTest, OnlyRegularFilesAreLoaded) {
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  fs::create_directories(dir / "sub");
  testing_support::QuietTerminal terminal;
  ASSERT_FALSE(terminal.name().empty());
  for (const std::string& name : {path("pipe"), path("sub"), terminal.name(),
                                  std::string("/dev/null"), path("missing"), std::string()}) {
    EXPECT_FALSE(canOpenForReading(name)) << name;
    EXPECT_EQ(loadfiletext(name), std::nullopt) << name;
  }
  // There all the same: the opening screen does not create them.
  EXPECT_TRUE(exists(path("pipe")));
  EXPECT_TRUE(exists(terminal.name()));
}

// Reading a file for an edit that writes it back over all of it (F8): taken
// only when nothing of it would be lost, and with its line ends.
struct WholeCase {
  std::string name;
  std::string bytes;
  std::optional<WholeText> whole;
  std::string lost = {};  // what a refused file would lose, and where
};

class LoadWholeText : public FilesTest, public testing::WithParamInterface<WholeCase> {};

TEST_P(LoadWholeText, TakesOnlyWhatComesBackAsItWas) {
  writeBytes(path("in"), GetParam().bytes);
  std::string lost;
  const std::optional<WholeText> got = loadwholetext(path("in"), nullptr, &lost);
  ASSERT_EQ(got.has_value(), GetParam().whole.has_value());
  EXPECT_EQ(lost, GetParam().lost);
  if (!got) return;
  EXPECT_EQ(got->text, GetParam().whole->text);
  EXPECT_EQ(got->ends, GetParam().whole->ends);
  // Written back unchanged, the file is what it was.
  ASSERT_TRUE(files.writeTextFile(path("in"), got->text, got->ends));
  EXPECT_EQ(readBytes(path("in")), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadWholeText,
    testing::Values(
        WholeCase{"CrLf", "a\r\nb\r\n", WholeText{"a\nb\n", LineEnds::crlf}},
        WholeCase{"LfAlone", "a\nb\n\nc", WholeText{"a\nb\n\nc", LineEnds::lf}},
        WholeCase{"NoLineEnd", "abc", WholeText{"abc", LineEnds::crlf}},
        WholeCase{"Empty", "", WholeText{"", LineEnds::crlf}},
        WholeCase{"HighBytes", "\x86\xe4\n\xff", WholeText{"\x86\xe4\n\xff", LineEnds::lf}},
        WholeCase{"ZeroByte", std::string("abc\0def", 7), std::nullopt,
                  "it holds a byte 0 at byte 4, where its text would end"},
        WholeCase{"CtrlZ",
                  "abc\x1a"
                  "def",
                  std::nullopt, "it holds a Ctrl-Z (byte 26) at byte 4, where its text would end"},
        WholeCase{"CtrlZAtTheEnd", "abc\r\n\x1a", std::nullopt,
                  "it holds a Ctrl-Z (byte 26) at byte 6, where its text would end"},
        WholeCase{"LoneCr", "a\rb\r\n", std::nullopt,
                  "it holds a CR without a line feed at byte 2, which its text would "
                  "drop"},
        WholeCase{"CrAtTheEnd", "a\r\nb\r", std::nullopt,
                  "it holds a CR without a line feed at byte 5, which its text would "
                  "drop"}),
    [](const testing::TestParamInfo<WholeCase>& p) { return p.param.name; });

TEST_F(FilesTest, LoadWholeTextOfALargeFileIsMoreThanAnEditTakes) {
  writeBytes(path("big"), std::string(70'000, 'x'));
  const std::optional<WholeText> got = loadwholetext(path("big"));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->text.size(), kMaxFileText + 1);
  // Mixed line ends are all written as CR LF; nothing else changes.
  writeBytes(path("mixed"), "a\r\nb\nc");
  EXPECT_EQ(loadwholetext(path("mixed"))->ends, LineEnds::crlf);
  EXPECT_EQ(loadwholetext(path("missing")), std::nullopt);
  EXPECT_EQ(loadwholetext("PRN")->text, "");
}

struct WriteCase {
  std::string name;
  std::string text;
  std::string bytes;
};

class WriteTextFile : public FilesTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(WriteTextFile, ByteFormatAndRoundTrip) {
  ASSERT_TRUE(files.writeTextFile(path("out"), GetParam().text));
  EXPECT_EQ(readBytes(path("out")), GetParam().bytes);
  EXPECT_FALSE(files.isOpen());
  EXPECT_EQ(files.current(), Output::screen);
  EXPECT_EQ(loadfiletext(path("out")), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WriteTextFile,
    testing::Values(WriteCase{"LinesEndInCrLf", "one\ntwo\n", "one\r\ntwo\r\n"},
                    WriteCase{"NoLineBreakAdded", "one\ntwo", "one\r\ntwo"},
                    WriteCase{"Empty", "", ""},
                    WriteCase{"HighBytesUnchanged", "\x86\xe4\x93\n\xff", "\x86\xe4\x93\r\n\xff"},
                    WriteCase{"LongerThanTheBuffer",
                              std::string(3000, 'a') + "\n" + std::string(2000, 'b'),
                              std::string(3000, 'a') + "\r\n" + std::string(2000, 'b')}),
    [](const testing::TestParamInfo<WriteCase>& p) { return p.param.name; });

TEST_F(FilesTest, WhatIsNoDocumentIsNotWritten) {
  // A pipe, with a reader or without one, a terminal and the devices that
  // would take the text and keep nothing (or fail) are refused at once, as
  // a directory is; nothing later goes to them.
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(path("read-pipe").c_str(), 0600), 0);
  const int reader = ::open(path("read-pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  testing_support::QuietTerminal terminal;
  fs::create_directories(dir / "sub");
  for (const std::string& name :
       {path("pipe"), path("read-pipe"), terminal.name(), std::string("/dev/null"),
        std::string("/dev/full"), path("sub"), path("nodir/x"), path("a*b")}) {
    EXPECT_FALSE(files.writeTextFile(name, std::string(5000, 'x'))) << name;
    EXPECT_FALSE(files.isOpen());
    EXPECT_EQ(files.current(), Output::screen);
  }
  char byte;
  EXPECT_LE(::read(reader, &byte, 1), 0);  // nothing arrived
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
  EXPECT_FALSE(fs::exists(dir / "a*b"));
}

TEST_F(FilesTest, AWriteThatRunsOutOfRoomNeverReplacesTheDocument) {
  // A disk that fills in the middle of the text: the first buffers are
  // taken, then a write fails. The document keeps every byte it had.
  const std::string old(42'400, 'o');
  writeBytes(path("doc"), old);
  {
    testing_support::FileSizeLimit limit(20'000);
    EXPECT_FALSE(files.writeTextFile(path("doc"), std::string(42'401, 'n')));
    EXPECT_FALSE(files.writeTextFile(path("new-file"), std::string(30'000, 'n')));
  }
  EXPECT_EQ(readBytes(path("doc")), old);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"doc"});
  EXPECT_FALSE(files.isOpen());
  EXPECT_EQ(files.current(), Output::screen);
}

TEST_F(FilesTest, AFailedWriteFailsEveryLaterWriteAndTheClose) {
  writeBytes(path("doc"), "original");
  testing_support::FileSizeLimit limit(2'000);
  ASSERT_TRUE(files.createfile(path("doc")));
  files.selectoutput(Output::files);
  EXPECT_FALSE(files.writetext(std::string(4'000, 'n')));
  // Later text would fit, but the file would have a hole in the middle.
  EXPECT_FALSE(files.writetext("tail"));
  EXPECT_FALSE(files.closefilehandle());
  EXPECT_EQ(readBytes(path("doc")), "original");
  EXPECT_EQ(files.current(), Output::screen);
}

TEST_F(FilesTest, ReadOnlyFilesAreRefusedAndKept) {
  writeBytes(path("ro"), "old");
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_FALSE(files.writeTextFile(path("ro"), "new"));
  EXPECT_EQ(readBytes(path("ro")), "old");
  EXPECT_EQ(loadfiletext(path("ro")), "old");  // still loads
}

TEST_F(FilesTest, ReplacingKeepsTheModeAndFollowsLinks) {
  writeBytes(path("doc"), "old");
  fs::permissions(dir / "doc",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  fs::create_symlink(dir / "doc", dir / "link");
  ASSERT_TRUE(files.writeTextFile(path("link"), "new\n"));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(readBytes(path("doc")), "new\r\n");
  EXPECT_EQ(fs::status(dir / "doc").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  // No temporary file stays behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2);
}

// Where no new file can stand in for the document, it is written in place:
// it has another name (a hard link), or its directory takes no new file.
struct InPlaceCase {
  std::string name;
  bool otherName;
  bool closedDirectory;
};

class InPlace : public FilesTest, public testing::WithParamInterface<InPlaceCase> {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    fs::create_directories(dir / "docs");
    for (std::size_t i = 0; old.size() < 42'400; ++i)
      old += "line " + std::to_string(i) + " of the old text\r\n";
    old.resize(42'400);
    writeBytes(dir / "docs" / "doc", old);
    if (GetParam().otherName)
      fs::create_hard_link(dir / "docs" / "doc", dir / "docs" / "other-name");
    before = namesIn(dir / "docs");
    inode = inodeOf("doc");
    if (GetParam().closedDirectory) {
      fs::permissions(dir / "docs", fs::perms::owner_read | fs::perms::owner_exec);
    }
  }
  void TearDown() override { fs::permissions(dir / "docs", fs::perms::owner_all); }
  ino_t inodeOf(const std::string& name) const {
    struct stat st {};
    return ::stat((dir / "docs" / name).c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Every name the document has, with what it holds.
  void expectEveryNameHolds(const std::string& bytes) const {
    EXPECT_EQ(readBytes(dir / "docs" / "doc"), bytes);
    if (GetParam().otherName) {
      EXPECT_EQ(readBytes(dir / "docs" / "other-name"), bytes);
    }
    EXPECT_EQ(inodeOf("doc"), inode);
    EXPECT_EQ(namesIn(dir / "docs"), before);  // no temporary file stays
  }
  std::string doc() const { return path("docs/doc"); }

  std::string old;
  std::vector<std::string> before;
  ino_t inode = 0;
  testing_support::OwnerPermissionsOnly asOwner;  // root too finds the directory closed
};

TEST_P(InPlace, TheWholeTextIsWrittenOverTheFile) {
  ASSERT_TRUE(files.writeTextFile(doc(), "new\n"));
  expectEveryNameHolds("new\r\n");
}

TEST_P(InPlace, AWriteThatRunsOutOfRoomKeepsEveryByte) {
  // Room for the old text but not for the new one: the new text is cut at
  // the limit, and the old one is put back.
  {
    testing_support::FileSizeLimit limit(45'000);
    EXPECT_FALSE(files.writeTextFile(doc(), std::string(50'000, 'n')));
  }
  expectEveryNameHolds(old);
  EXPECT_FALSE(files.isOpen());
  EXPECT_EQ(files.current(), Output::screen);
}

INSTANTIATE_TEST_SUITE_P(Files, InPlace,
                         testing::Values(InPlaceCase{"OtherName", true, false},
                                         InPlaceCase{"ClosedDirectory", false, true},
                                         InPlaceCase{"Both", true, true}),
                         [](const testing::TestParamInfo<InPlaceCase>& p) { return p.param.name; });

TEST_F(FilesTest, ALinkThatLeadsNowhereIsCreatedThrough) {
  fs::create_symlink("target.txt", dir / "link");
  EXPECT_FALSE(exists(path("link")));
  ASSERT_TRUE(files.writeTextFile(path("link"), "x\n"));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(readBytes(dir / "target.txt"), "x\r\n");
  EXPECT_TRUE(exists(path("link")));
}

TEST_F(FilesTest, TheOriginalStaysUntilTheWholeTextIsWritten) {
  writeBytes(path("doc"), "original");
  ASSERT_TRUE(files.createfile(path("doc")));
  files.selectoutput(Output::files);
  ASSERT_TRUE(files.writetext(std::string(4000, 'n')));
  EXPECT_EQ(readBytes(path("doc")), "original");
  files.closeAll();  // the run ends in the middle of a save
  EXPECT_EQ(readBytes(path("doc")), "original");
  EXPECT_EQ(files.current(), Output::screen);
}

TEST_F(FilesTest, DeviceNames) {
  ASSERT_TRUE(files.writeTextFile("PrN", "page\n"));
  EXPECT_EQ(devices.printed, "page\r\n");
  ASSERT_TRUE(files.writeTextFile("lpt1", "x"));
  EXPECT_EQ(devices.printed, "page\r\nx");
  ASSERT_TRUE(files.writeTextFile("COM1", "serial"));
  EXPECT_EQ(devices.serial, "serial");
  EXPECT_FALSE(fs::exists("PrN"));
  devices.printerWorks = false;
  EXPECT_FALSE(files.writeTextFile("prn", "x"));
  // "con" is the active window.
  ASSERT_TRUE(files.writeTextFile("con", "on screen\n"));
  EXPECT_EQ(display.cell(0, 0).code, 'o');
  EXPECT_EQ(display.cell(0, 8).code, 'n');
  EXPECT_EQ(display.outputRow(), 1);
}

TEST_F(FilesTest, HandleErrors) {
  EXPECT_THROW(files.selectoutput(Output::files), display::RunTimeError);
  ASSERT_TRUE(files.createfile(path("a")));
  try {
    (void)files.createfile(path("b"));
    FAIL() << "a second create must be error 1010";
  } catch (const display::RunTimeError& e) {
    EXPECT_EQ(e.number(), 1010);
  }
  EXPECT_TRUE(files.closefilehandle());
  try {
    files.selectoutput(Output::files);
    FAIL();
  } catch (const display::RunTimeError& e) {
    EXPECT_EQ(e.number(), 1012);
  }
}

TEST_F(FilesTest, ScreenOutputGoesToTheWindow) {
  ASSERT_TRUE(files.writetext("hi"));
  ASSERT_TRUE(files.newline());
  EXPECT_EQ(display.cell(0, 1).code, 'i');
  EXPECT_EQ(display.outputRow(), 1);
}

}  // namespace
}  // namespace eluvir::state
