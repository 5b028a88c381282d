#include "scrivex/cli.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "scrivex/engine.h"
#include "scrivex/stages.h"
#include "scrivex/table.h"
#include "support/privilege.h"
#include "support/scratch.h"
#include "tamil/font.h"

namespace eluvir::scrivex {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A scratch directory, and scrivex run in-process with its standard streams
// on files there.
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("scrivex-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path path(const char* name) const { return dir_ / name; }

  // Runs the command with standard input from `stdinText`; returns the exit
  // status and leaves standard output and error in out_ and err_.
  int run(const std::vector<std::string>& args, std::string_view stdinText = "",
          const char* schemeEnv = nullptr) {
    writeFile(path("stdin"), stdinText);
    return runOn(args, ::open(path("stdin").c_str(), O_RDONLY), schemeEnv);
  }

  // The same with standard input a stream of separate reads: one packet
  // for each stretch between the cut points.
  int runInPackets(const std::vector<std::string>& args, std::string_view text,
                   const std::vector<std::size_t>& cuts) {
    int sockets[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sockets), 0);
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
      const std::size_t to = i < cuts.size() ? cuts[i] : text.size();
      if (to > from) {
        EXPECT_EQ(::send(sockets[1], text.data() + from, to - from, 0),
                  static_cast<ssize_t>(to - from));
      }
      from = to;
    }
    ::close(sockets[1]);
    return runOn(args, sockets[0], nullptr);
  }

  // Runs the command on standard input `in`, which it closes.
  int runOn(const std::vector<std::string>& args, int in, const char* schemeEnv) {
    CommandIo io;
    io.in = in;
    io.out = ::open(path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    io.err = ::open(path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    io.schemeEnv = schemeEnv;
    io.inputEnv = inputEnv_;
    const int status = runCommand(args, io);
    ::close(io.in);
    ::close(io.out);
    ::close(io.err);
    out_ = readFile(path("stdout"));
    err_ = readFile(path("stderr"));
    return status;
  }

  fs::path dir_;
  std::string out_, err_;
  const char* inputEnv_ = nullptr;  // SCRIVEX_INPUT for the next runs
};

TEST_F(CommandTest, ConvertsAFileAsTheProgramCallsIt) {
  writeFile(path("backup.doc"), "naan\r\nvaNakkam ##Hello## \xE9\n");
  ASSERT_EQ(run({path("backup.doc"), path("backup.tam")}), 0) << err_;
  const std::string tam = readFile(path("backup.tam"));
  // A byte above 127 in the input stands unchanged in the output.
  EXPECT_EQ(tam, tamil::unicodeToCodes("நான்\r\nவணக்கம் Hello ") + "\xE9\r\n");
  EXPECT_TRUE(err_.empty());
  EXPECT_EQ(fs::status(path("backup.tam")).permissions() & fs::perms::owner_write,
            fs::perms::owner_write);
}

TEST_F(CommandTest, DashIsStandardInputAndOutput) {
  ASSERT_EQ(run({"-", "-"}, "thamizh\n"), 0);
  EXPECT_EQ(tamil::codesToNfc(out_), "தமிழ்\r\n");
  ASSERT_EQ(run({"--utf8", "-", "-"}, "thamizh\n"), 0);
  EXPECT_EQ(out_, "தமிழ்\n");
}

TEST_F(CommandTest, Utf8EqualsCodesThenDecodeOnAnyFontCodeInput) {
  std::mt19937 rng(7);
  const std::string alphabet = "aeiouAEIOUkgnNtdrRlLzhsSZjpbmyvwxqHf_^\\#\r\n .,1\x80\xE9\xFF";
  for (int round = 0; round < 40; ++round) {
    std::string text = "\xFF";  // no UTF-8: the bytes above 127 are codes
    const std::size_t n = rng() % 400;
    for (std::size_t i = 0; i < n; ++i) text += alphabet[rng() % alphabet.size()];
    for (const char* scheme : {"phonetic", "itrans"}) {
      ASSERT_EQ(run({"--scheme", scheme, "-", "-"}, text), 0);
      const std::string codes = out_;
      ASSERT_EQ(run({"--decode", "-", "-"}, codes), 0);
      const std::string decoded = out_;
      ASSERT_EQ(run({"--scheme", scheme, "--utf8", "-", "-"}, text), 0);
      ASSERT_EQ(out_, decoded) << scheme << " round " << round;
    }
  }
}

TEST_F(CommandTest, LargeInputStreamsToTheSameResult) {
  std::string text;
  while (text.size() < 300000) text += "vaNakkam thangam manjaL ##English, here## nandri\r\n";
  writeFile(path("big.doc"), text);
  ASSERT_EQ(run({path("big.doc"), path("big.tam")}), 0);
  EXPECT_EQ(readFile(path("big.tam")), transliterate(text, phoneticScheme()));
}

TEST_F(CommandTest, SchemeComesFromOptionThenEnvironment) {
  ASSERT_EQ(run({"-", "-"}, "naan", "itrans"), 0);
  EXPECT_EQ(tamil::codesToNfc(out_), "நாந்");
  ASSERT_EQ(run({"--scheme=phonetic", "-", "-"}, "naan", "itrans"), 0);
  EXPECT_EQ(tamil::codesToNfc(out_), "நான்");
  ASSERT_EQ(run({"-", "-"}, "naan", ""), 0);
  EXPECT_EQ(tamil::codesToNfc(out_), "நான்");
}

TEST_F(CommandTest, ErrorsGiveOneLineAndLeaveNoHalfFile) {
  writeFile(path("old.tam"), "earlier");
  writeFile(path("in.doc"), "naan");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{path("missing.doc"), path("old.tam")}, 1, "cannot open"},
      {{path(""), path("old.tam")}, 1, "cannot read"},  // a directory
      {{path("in.doc"), path("no/such/dir/out.tam")}, 1, "cannot write"},
      {{"--bogus", path("in.doc"), path("old.tam")}, 2, "unknown option '--bogus'"},
      {{"--scheme", "klingon", path("in.doc"), path("old.tam")}, 2, "unknown scheme"},
      {{"--scheme"}, 2, "needs a name"},
      {{path("in.doc")}, 2, "expected IN and OUT"},
      {{path("in.doc"), path("old.tam"), path("third")}, 2, "expected IN and OUT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), c.status) << c.message;
    EXPECT_EQ(err_.rfind("scrivex: ", 0), 0U) << err_;
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    EXPECT_EQ(readFile(path("old.tam")), "earlier") << c.message;
  }
  // Nothing but the files made here is left in the directory.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().string().find(".scrivex-"), std::string::npos) << entry.path();
  }
}

TEST_F(CommandTest, OutputsAreReplacedAsTheEditorSavesDocuments) {
  writeFile(path("in.doc"), "naan");
  // A read-only output is refused and kept.
  writeFile(path("ro.tam"), "kept");
  fs::permissions(path("ro.tam"), fs::perms::owner_read);
  EXPECT_EQ(run({path("in.doc"), path("ro.tam")}), 1);
  EXPECT_NE(err_.find("cannot write"), std::string::npos) << err_;
  EXPECT_EQ(readFile(path("ro.tam")), "kept");
  // A link is followed: the file it names gets the text, the link stays.
  writeFile(path("real.tam"), "old");
  fs::create_symlink(path("real.tam"), path("link.tam"));
  ASSERT_EQ(run({path("in.doc"), path("link.tam")}), 0);
  EXPECT_TRUE(fs::is_symlink(path("link.tam")));
  EXPECT_EQ(tamil::codesToNfc(readFile(path("real.tam"))), "நான்");
  // A file with another name is written in place, so both names see it.
  fs::create_hard_link(path("real.tam"), path("other.tam"));
  writeFile(path("in.doc"), "thamizh");
  ASSERT_EQ(run({path("in.doc"), path("real.tam")}), 0);
  EXPECT_EQ(tamil::codesToNfc(readFile(path("other.tam"))), "தமிழ்");
}

// The output beside a document may stand in a directory others write: a
// link put there by another user is not written through, and the output is
// no more readable than its input.
TEST_F(CommandTest, AnOutputIsNeverWrittenThroughAnotherUsersLinkNorWiderThanItsInput) {
  writeFile(path("in.doc"), "naan");
  ASSERT_EQ(::chmod(path("in.doc").c_str(), 0600), 0);
  writeFile(path("backup.tam"), "earlier, for all to read");
  ASSERT_EQ(::chmod(path("backup.tam").c_str(), 0644), 0);
  ASSERT_EQ(run({path("in.doc"), path("backup.tam")}), 0) << err_;
  struct stat st {};
  ASSERT_EQ(::stat(path("backup.tam").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(tamil::codesToNfc(readFile(path("backup.tam"))), "நான்");

  if (::geteuid() != 0) GTEST_SKIP() << "another user's link needs root to make";
  writeFile(path("victim"), "victim's");
  fs::create_symlink(path("victim"), path("planted.tam"));
  ASSERT_EQ(::lchown(path("planted.tam").c_str(), 65534, 65534), 0);
  EXPECT_EQ(run({path("in.doc"), path("planted.tam")}), 1);
  EXPECT_NE(err_.find("it is a symbolic link of another user's"), std::string::npos) << err_;
  EXPECT_EQ(readFile(path("victim")), "victim's");
  EXPECT_TRUE(fs::is_symlink(path("planted.tam")));
}

// `scrivex F F`: all of F is read before F is replaced, whether F is
// replaced by a new file or, where no new file can stand in for it (another
// name, a directory closed to new files), rewritten in place.
struct SameFileCase {
  std::string name;
  bool otherName;
  bool closedDirectory;
  bool throughLink;
};

class SameFile : public CommandTest, public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(SameFile, ReadsAllOfItBeforeReplacingIt) {
  const SameFileCase c = GetParam();
  std::string text;  // more than one piece of input
  while (text.size() < 300'000) text += "vaNakkam thangam ##Hello## nandri\r\n";
  fs::create_directories(path("docs"));
  writeFile(path("docs/f"), text);
  if (c.otherName) fs::create_hard_link(path("docs/f"), path("docs/g"));
  if (c.throughLink) fs::create_symlink("f", path("docs/link"));
  const std::vector<std::string> before = testing_support::namesIn(path("docs"));
  testing_support::OwnerPermissionsOnly asOwner;  // root too finds the directory closed
  if (c.closedDirectory)
    fs::permissions(path("docs"), fs::perms::owner_read | fs::perms::owner_exec);
  const int status =
      run({path("docs/f").string(), path(c.throughLink ? "docs/link" : "docs/f").string()});
  fs::permissions(path("docs"), fs::perms::owner_all);
  ASSERT_EQ(status, 0) << err_;
  const std::string expected = transliterate(text, phoneticScheme());
  EXPECT_EQ(readFile(path("docs/f")), expected);
  if (c.otherName) {
    EXPECT_EQ(readFile(path("docs/g")), expected);
  }
  EXPECT_EQ(testing_support::namesIn(path("docs")), before);
}

INSTANTIATE_TEST_SUITE_P(Command, SameFile,
                         ::testing::Values(SameFileCase{"Alone", false, false, false},
                                           SameFileCase{"OtherName", true, false, false},
                                           SameFileCase{"ClosedDirectory", false, true, false},
                                           SameFileCase{"ThroughALink", true, false, true}),
                         [](const ::testing::TestParamInfo<SameFileCase>& p) {
                           return p.param.name;
                         });

TEST_F(CommandTest, ABadSchemeSettingStopsOnlyWhatUsesAScheme) {
  writeFile(path("in.tam"), "\x86");
  EXPECT_EQ(run({"--version"}, "", "klingon"), 0);
  EXPECT_EQ(run({"--font-map"}, "", "klingon"), 0);
  EXPECT_EQ(run({"--decode", path("in.tam"), "-"}, "", "klingon"), 0);
  EXPECT_EQ(out_, "அ");
  EXPECT_EQ(run({"-", "-"}, "naan", "klingon"), 2);
  EXPECT_NE(err_.find("unknown scheme 'klingon'"), std::string::npos) << err_;
  EXPECT_EQ(run({"--table"}, "", "klingon"), 2);
}

TEST_F(CommandTest, TableDocumentsEveryRuleWithinTheWindow) {
  for (const Scheme* scheme : {&phoneticScheme(), &itransScheme()}) {
    ASSERT_EQ(run({"--scheme", std::string(scheme->name), "--table"}), 0);
    std::istringstream lines(out_);
    std::string line;
    while (std::getline(lines, line)) {
      ASSERT_FALSE(line.empty());
      ASSERT_EQ(line.back(), '\r');
      EXPECT_LE(line.size() - 1, kTableWidth) << line;
    }
    ASSERT_EQ(run({"--scheme", std::string(scheme->name), "--help"}), 0);
    const std::string help = out_;
    const std::string table = codesToUtf8Text(tableCodes(*scheme));
    EXPECT_NE(help.find(table), std::string::npos);
    for (const Rule& r : scheme->rules) {
      EXPECT_NE(table.find(std::string(r.latin)), std::string::npos)
          << scheme->name << " " << r.latin;
    }
    for (char c : scheme->lowerAtWordStart) EXPECT_NE(table.find(c), std::string::npos);
  }
}

TEST_F(CommandTest, TableShowsTheVowelSignsAsTheyReadInAWord) {
  // The signs' examples stand alone, where a word-final e would read long.
  for (const Scheme* scheme : {&phoneticScheme(), &tanglishScheme(), &itransScheme()}) {
    const std::string table = codesToUtf8Text(tableCodes(*scheme));
    EXPECT_NE(table.find("ke \u0B95\u0BC6 "), std::string::npos) << scheme->name << "\n" << table;
    EXPECT_NE(table.find("kE \u0B95\u0BC7 "), std::string::npos) << scheme->name;
    EXPECT_NE(table.find("kai \u0B95\u0BC8 "), std::string::npos) << scheme->name;
  }
}

TEST_F(CommandTest, VersionAndFontMap) {
  ASSERT_EQ(run({"--version"}), 0);
  EXPECT_EQ(out_.rfind("scrivex ", 0), 0U);
  ASSERT_EQ(run({"--font-map", path("font")}), 0);
  EXPECT_EQ(readFile(path("font")), tamil::fontMapText());
}

// The built tree: the program and its generated files side by side, where
// eluvir's hand-off and table viewer look for them.
TEST(BuiltTreeTest, ProgramTableAndFontMapSitTogether) {
  const char* build = std::getenv("ELUVIR_BUILD_DIR");
  if (build == nullptr) GTEST_SKIP() << "ELUVIR_BUILD_DIR not set";
  const fs::path dir(build);
  ASSERT_TRUE(fs::exists(dir / "scrivex"));
  EXPECT_EQ(readFile(dir / "table.tam"), tableCodes(*schemeNamed(kDefaultScheme)));
  EXPECT_EQ(readFile(dir / "table-phonetic.tam"), tableCodes(phoneticScheme()));
  EXPECT_EQ(readFile(dir / "tamil.font"), tamil::fontMapText());
  const fs::path work = fs::temp_directory_path() / ("scrivex-built-" + std::to_string(::getpid()));
  fs::create_directories(work);
  writeFile(work / "backup.doc", "vaNakkam\n");
  const std::string command = "cd '" + work.string() + "' && PATH='" + dir.string() +
                              "':\"$PATH\" scrivex backup.doc backup.tam";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(tamil::codesToNfc(readFile(work / "backup.tam")), "வணக்கம்\r\n");
  fs::remove_all(work);
}

// The built scrivex under a file size limit (ulimit -f) below its output:
// the write fails with EFBIG and scrivex says so and fails, where SIGXFSZ
// used to end it without a word; the earlier output stays.
TEST(BuiltProgramTest, AFileSizeLimitFailsTheOutputWithAMessage) {
  const char* build = std::getenv("ELUVIR_BUILD_DIR");
  if (build == nullptr) GTEST_SKIP() << "ELUVIR_BUILD_DIR not set";
  const std::string program = (fs::path(build) / "scrivex").string();
  testing_support::ScratchDir work("scrivex-limited");
  std::string input;
  for (int i = 0; i < 100; ++i) input += "O kO kO\r\n";  // two bytes more a line in the font code
  writeFile(work / "in.doc", input);
  writeFile(work / "out.tam", "earlier");
  int messages[2];
  ASSERT_EQ(::pipe(messages), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit limit{1000, 1000};
    ::dup2(messages[1], 2);
    ::close(messages[0]);
    ::close(messages[1]);
    if (::chdir(work.path().c_str()) == 0 && ::setrlimit(RLIMIT_FSIZE, &limit) == 0)
      ::execl(program.c_str(), "scrivex", "in.doc", "out.tam", nullptr);
    ::_exit(127);
  }
  ::close(messages[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = ::read(messages[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  ::close(messages[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(said, "scrivex: cannot write 'out.tam': File too large\n");
  EXPECT_EQ(testing_support::namesIn(work.path()), (std::vector<std::string>{"in.doc", "out.tam"}));
  EXPECT_EQ(readFile(work / "out.tam"), "earlier");
}

// The built scrivex killed in the middle of a conversion (its input is a
// pipe that has given 2 MB and stays open): the output is as it was, and no
// part of the new one is left beside it.
class KilledBuiltProgram : public ::testing::TestWithParam<int> {};

TEST_P(KilledBuiltProgram, LeavesNothingBehind) {
  const char* build = std::getenv("ELUVIR_BUILD_DIR");
  if (build == nullptr) GTEST_SKIP() << "ELUVIR_BUILD_DIR not set";
  const std::string program = (fs::path(build) / "scrivex").string();
  testing_support::ScratchDir work("scrivex-killed");
  writeFile(work / "out.tam", "earlier");
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(input[0], 0);
    ::close(input[0]);
    ::close(input[1]);
    if (::chdir(work.path().c_str()) == 0)
      ::execl(program.c_str(), "scrivex", "-", "out.tam", nullptr);
    ::_exit(127);
  }
  ::close(input[0]);
  // Should scrivex end early, the writes fail instead of ending the test.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  std::string piece;
  while (piece.size() < (1 << 16)) piece += "vaNakkam thangam manjaL nandri\r\n";
  std::size_t sent = 0;
  while (sent < (2u << 20)) {
    const ssize_t n = ::write(input[1], piece.data(), piece.size());
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::sigaction(SIGPIPE, &old, nullptr);
  ::kill(pid, GetParam());
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(input[1]);
  EXPECT_GE(sent, 2u << 20);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
  EXPECT_EQ(testing_support::namesIn(work.path()), std::vector<std::string>{"out.tam"});
  EXPECT_EQ(readFile(work / "out.tam"), "earlier");
}

INSTANTIATE_TEST_SUITE_P(Command, KilledBuiltProgram, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return std::string(p.param == SIGTERM  ? "Term"
                                              : p.param == SIGINT ? "Int"
                                                                  : "Hangup");
                         });

}  // namespace
}  // namespace eluvir::scrivex

namespace eluvir::scrivex {
namespace {

// The lexicon scheme is the default; the plain one is there by name.
TEST_F(CommandTest, TheLexiconSchemeByDefaultAndThePlainOneByOptionOrEnvironment) {
  const std::string text = "palligalukku vidumurai\n";
  ASSERT_EQ(run({"--utf8", "-", "-"}, text), 0) << err_;
  EXPECT_EQ(out_, "பள்ளிகளுக்கு விடுமுறை\n");
  ASSERT_EQ(run({"--scheme", "tanglish", "--utf8", "-", "-"}, text, "phonetic"), 0) << err_;
  EXPECT_EQ(out_, "பள்ளிகளுக்கு விடுமுறை\n");
  // The plain scheme never second-guesses the table.
  ASSERT_EQ(run({"--scheme", "phonetic", "--utf8", "-", "-"}, text), 0) << err_;
  EXPECT_EQ(out_, "பல்லிகலுக்கு விடுமுரை\n");
  ASSERT_EQ(run({"--utf8", "-", "-"}, text, "phonetic"), 0) << err_;
  EXPECT_EQ(out_, "பல்லிகலுக்கு விடுமுரை\n");
  EXPECT_EQ(run({"--scheme", "klingon", "-", "-"}, text), 2);
  EXPECT_NE(err_.find("(phonetic, tanglish or itrans)"), std::string::npos) << err_;
}

}  // namespace
}  // namespace eluvir::scrivex

namespace eluvir::scrivex {
namespace {

using tamil::unicodeToCodes;

// A text written in UTF-8 by another editor: with --utf8 every character
// comes out as it stood, Latin letters become Tamil around it; in the font
// code Tamil becomes its codes and what has no code is '?' and named.
TEST_F(CommandTest, Utf8InputPassesThroughOrBecomesItsCodes) {
  const struct {
    const char* in;
    const char* utf8;
    std::string codes;
    const char* missing;  // what standard error names, "" for nothing
  } cases[] = {
      {"##café – naïve##\n", "café – naïve\n", "caf\x82 - na?ve\r\n", "U+00EF (ï)"},
      {"வணக்கம் kaNNan\n", "வணக்கம் கண்ணன்\n", unicodeToCodes("வணக்கம் கண்ணன்\r\n"), ""},
      {"தமிழ்naadu, கொடு", "தமிழ்நாடு, கொடு", unicodeToCodes("தமிழ்நாடு, கொடு"), ""},
      // A consonant waiting for its vowel takes the pulli before a character.
      {"vaNakkam—nandri “sari”", "வணக்கம்—நன்றி “சரி”", unicodeToCodes("வணக்கம்-நன்றி \"சரி\""), ""},
      // Decomposed Tamil stays as it was typed, and makes the same codes.
      {"\u0B95\u0BC6\u0BBE ko", "\u0B95\u0BC6\u0BBE கொ", unicodeToCodes("கொ கொ"), ""},
      {"\\é ₹10 naan", "é ₹10 நான்", "\x82 ?10 " + unicodeToCodes("நான்"), "U+20B9 (₹)"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(run({"--utf8", "-", "-"}, c.in), 0) << err_;
    EXPECT_EQ(out_, c.utf8) << c.in;
    EXPECT_EQ(err_, "") << c.in;
    ASSERT_EQ(run({"-", "-"}, c.in), 0) << err_;
    EXPECT_EQ(out_, c.codes) << c.in;
    if (*c.missing == '\0') {
      EXPECT_EQ(err_, "") << c.in;
    } else {
      EXPECT_NE(err_.find(c.missing), std::string::npos) << err_;
    }
  }
  ASSERT_EQ(run({"--scheme", "tanglish", "--utf8", "-", "-"}, "palligalukku “vidumurai” தமிழ்"), 0);
  EXPECT_EQ(out_, "பள்ளிகளுக்கு “விடுமுறை” தமிழ்");
}

// eluvir's own hand-off is the font code, and keeps its meaning: text whose
// bytes above 127 are not UTF-8 throughout is codes, even where its first
// words would pass for UTF-8 (கீழ் is C5 B9, Ź).
TEST_F(CommandTest, FontCodeInputKeepsItsMeaning) {
  const struct {
    std::string in;
    const char* utf8;
  } cases[] = {
      {unicodeToCodes("கீழ் வீடு") + " naan\n", "கீழ் வீடு நான்\n"},
      {"##" + unicodeToCodes("கீழ்") + "## " + unicodeToCodes("பேர்") + " \xA9", "கீழ் பேர் க்"},
      // A text that is UTF-8 at first and then has a code is all codes.
      {"a\xC3\xA9 " + unicodeToCodes("வீடு"), "அஶ்க் வீடு"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(run({"--utf8", "-", "-"}, c.in), 0) << err_;
    EXPECT_EQ(out_, c.utf8) << c.in;
    ASSERT_EQ(run({"-", "-"}, c.in), 0) << err_;
    EXPECT_EQ(codesToUtf8Text(out_), c.utf8) << c.in;
    EXPECT_EQ(err_, "");
  }
  // Past the text that decides, a byte that begins no sequence is a code.
  std::string text = "é";
  while (text.size() < 100'000) text += "naan ";
  text += "\xA9";
  ASSERT_EQ(run({"--utf8", "-", "-"}, text), 0);
  EXPECT_TRUE(out_.starts_with("éநான் ")) << out_.substr(0, 20);
  EXPECT_TRUE(out_.ends_with("நான் க்")) << out_.substr(out_.size() - 20);
}

// A short Tamil text in the font code can be valid UTF-8 by chance (கெட is
// E2 B5 98); a caller that knows what it hands over says so.
TEST_F(CommandTest, TheCallerCanSayHowTheInputIsRead) {
  const std::string codes = unicodeToCodes("கெட");
  ASSERT_EQ(run({"--utf8", "-", "-"}, codes), 0);
  EXPECT_NE(out_, "கெட") << "undecided, the bytes pass for UTF-8";
  ASSERT_EQ(run({"--utf8", "--input=codes", "-", "-"}, codes), 0);
  EXPECT_EQ(out_, "கெட");
  inputEnv_ = "codes";
  ASSERT_EQ(run({"-", "-"}, codes), 0);
  EXPECT_EQ(out_, codes);
  // The option wins over the setting.
  ASSERT_EQ(run({"--utf8", "--input", "utf8", "-", "-"}, "##caf\xC3\xA9##"), 0);
  EXPECT_EQ(out_, "café");
  inputEnv_ = "latin1";
  EXPECT_EQ(run({"-", "-"}, "naan"), 2);
  EXPECT_EQ(err_, "scrivex: unknown input 'latin1' (auto, codes or utf8)\n");
  inputEnv_ = nullptr;
  EXPECT_EQ(run({"--input"}, ""), 2);
}

TEST_F(CommandTest, CharactersWithoutCodesAreNamedOnceWithTheirLine) {
  ASSERT_EQ(run({"-", path("out.tam")}, "naan\n₹5 thaan\n€ ₹ ₹\n"), 0);
  EXPECT_EQ(err_,
            "scrivex: standard input line 2: U+20B9 (₹) has no font code; written as '?'\n"
            "scrivex: standard input line 3: U+20AC (€) has no font code; written as '?'\n"
            "scrivex: standard input: 4 characters without a font code written as '?' in all\n");
  // The lines read before the input showed it is UTF-8 count too, whatever
  // the reads were.
  ASSERT_EQ(runInPackets({"-", "-"}, "one\ntwo three four ₹\n", {18}), 0);
  EXPECT_EQ(err_.substr(0, err_.find('\n')),
            "scrivex: standard input line 2: U+20B9 (₹) has no font code; written as '?'");
  // Many lines before it, in reads of their own (the count goes by blocks).
  std::string many;
  for (int line = 1; line < 700; ++line) many += line % 3 == 0 ? "\n" : "vaNakkam naan\n";
  many += "₹\n";
  ASSERT_EQ(runInPackets({"-", "-"}, many, {4000}), 0);
  EXPECT_EQ(err_.substr(0, err_.find('\n')),
            "scrivex: standard input line 700: U+20B9 (₹) has no font code; written as '?'");
  writeFile(path("in.txt"), "\xE2\x80\x8E");  // a direction mark: named, not shown
  ASSERT_EQ(run({path("in.txt"), "-"}), 0);
  EXPECT_EQ(out_, "?");
  EXPECT_EQ(err_, "scrivex: '" + path("in.txt").string() +
                      "' line 1: U+200E has no font code; written as '?'\n");
}

// The input comes in pieces as it is read, and a piece may end anywhere in
// a character: every cut gives the same bytes as the whole.
TEST_F(CommandTest, Utf8InPiecesGivesWhatTheWholeGives) {
  const std::string text = "naan தமிழ் ##café–naïve## kொ ₹\nவீடு";
  for (const char* mode : {"--utf8", "--scheme=phonetic", "--scheme=tanglish"}) {
    ASSERT_EQ(run({mode, "-", "-"}, text), 0);
    const std::string whole = out_, wholeErr = err_;
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
      ASSERT_EQ(runInPackets({mode, "-", "-"}, text, {cut}), 0) << err_;
      ASSERT_EQ(out_, whole) << mode << " cut at " << cut;
      ASSERT_EQ(err_, wholeErr) << mode << " cut at " << cut;
    }
  }
}

TEST_F(CommandTest, Utf8AcrossTheEnginesPieces) {
  // Characters across the reads of a file (131,072 bytes each), and a run of
  // Tamil longer than any piece, which is cut only between syllables.
  std::string latin;
  while (latin.size() < 131'070) latin += "naan ";
  std::string tamil;
  while (tamil.size() < 400'000) tamil += "கொக்ஷெ";
  const std::string text = latin + "தமிழ் " + tamil + " naan";
  writeFile(path("in.txt"), text);
  ASSERT_EQ(run({"--utf8", path("in.txt"), "-"}), 0);
  EXPECT_EQ(out_,
            codesToUtf8Text(transliterate(latin, phoneticScheme())) + "தமிழ் " + tamil + " நான்");
  ASSERT_EQ(run({path("in.txt"), "-"}), 0);
  EXPECT_EQ(out_,
            transliterate(latin, phoneticScheme()) + unicodeToCodes("தமிழ் " + tamil + " நான்"));
}

}  // namespace
}  // namespace eluvir::scrivex

namespace eluvir::scrivex {
namespace {

// Texts that `--romanize` then `--utf8` must give back byte for byte: prose,
// English among Tamil, digits, grantha letters, the aytham, Tamil digits,
// other scripts, the scheme's escape characters, LF line ends.
constexpr const char* kRomanizeTexts[] = {
    "வணக்கம், எப்படி இருக்கிறீர்கள்?\nநான் நன்றாக இருக்கிறேன்.\n",
    "இன்று office-க்கு bus-இல் போனேன்; meeting 10:30 மணிக்கு.\n",
    "ஸ்ரீ ராமஜெயம் - க்ஷேத்திரம், ஜன்னல், ஷண்முகம், ஹரிஷ்.\n",
    "அஃது ஃபேன் ௧௨௩ ரூபாய் 2027 #tag \\path ^caret _under ##hash\n",
    "Ελληνικά и русский, हिन्दी, 日本語 — “quotes” … தமிழ்\n\n",
    "சென்னை நன்றி தமிழ்",  // no line end at the end
};

// The command's round trip: IN romanized, then converted back to UTF-8.
class RomanizeTest : public CommandTest {
 protected:
  // Runs both ways through files; returns what came back.
  std::string roundTrip(std::string_view text, const std::string& scheme = "phonetic") {
    writeFile(path("tamil.txt"), text);
    EXPECT_EQ(run({"--scheme", scheme, "--romanize", path("tamil.txt"), path("latin.txt")}), 0)
        << err_;
    EXPECT_EQ(run({"--scheme", scheme, "--utf8", path("latin.txt"), path("back.txt")}), 0) << err_;
    return readFile(path("back.txt"));
  }
};

TEST_F(RomanizeTest, TextsComeBackByteForByte) {
  for (const char* text : kRomanizeTexts) {
    EXPECT_EQ(roundTrip(text), text) << readFile(path("latin.txt"));
    EXPECT_EQ(roundTrip(text, "tanglish"), text) << readFile(path("latin.txt"));
  }
  // Natural spellings, English between ## and ##.
  writeFile(path("tamil.txt"), "சென்னை நன்றி தமிழ் in English\n");
  ASSERT_EQ(run({"--romanize", path("tamil.txt"), "-"}), 0);
  EXPECT_EQ(out_, "chennai nanRi thamizh ##in English##\n");
}

// Every word of the word list, as one text, in both schemes: in the
// lexicon's, a word the lexicon would read as another word keeps its own.
TEST_F(RomanizeTest, EveryWordOfTheListComesBack) {
  const std::string words = readFile(SCRIVEX_LEXICON);
  ASSERT_GT(words.size(), 1'000'000u);
  for (const char* scheme : {"phonetic", "tanglish"}) {
    EXPECT_TRUE(roundTrip(words, scheme) == words) << scheme;
  }
}

// Read in pieces that end anywhere (in a word, in a character), the
// command spells what it spells from the whole; a stretch longer than a
// read with no blank in it is cut where it must be, and still comes back.
TEST_F(RomanizeTest, PiecesGiveWhatTheWholeGives) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += kRomanizeTexts[i % 5];
  writeFile(path("tamil.txt"), text);
  ASSERT_EQ(run({"--romanize", path("tamil.txt"), "-"}), 0);
  const std::string whole = out_;
  std::vector<std::size_t> cuts;
  for (std::size_t at = 1; at < text.size(); at += 1 + (at * 7919) % 2000) cuts.push_back(at);
  ASSERT_EQ(runInPackets({"--romanize", "-", "-"}, text, cuts), 0);
  EXPECT_TRUE(out_ == whole);
  std::string unbroken = text + std::string(3 * kPiece, 'x');
  while (unbroken.size() < 6 * kPiece) unbroken += "தமிழ்வணக்கம்";
  unbroken += "\n";
  EXPECT_TRUE(roundTrip(unbroken) == unbroken);
}

// Font-code input (backup.doc) romanizes to what its UTF-8 does; the plain
// command gives the codes back.
TEST_F(RomanizeTest, FontCodeInputComesBackAsItsCodes) {
  for (const char* text : kRomanizeTexts) {
    const std::string codes = tamil::unicodeToCodes(text);
    if (codes.find('?') != std::string::npos) continue;  // other scripts have no codes
    writeFile(path("backup.doc"), codes);
    ASSERT_EQ(run({"--romanize", "--input", "codes", path("backup.doc"), path("latin.txt")}), 0);
    ASSERT_EQ(run({path("latin.txt"), "-"}), 0);
    std::string lf;
    for (std::size_t i = 0; i < out_.size(); ++i) {
      if (!(out_[i] == '\r' && i + 1 < out_.size() && out_[i + 1] == '\n')) lf += out_[i];
    }
    EXPECT_EQ(lf, codes) << text;
  }
}

TEST_F(RomanizeTest, ModesAndSchemesItCannotWriteAreRefused) {
  EXPECT_EQ(run({"--romanize", "--utf8", "-", "-"}, "x"), 2);
  EXPECT_NE(err_.find("--romanize"), std::string::npos);
  EXPECT_EQ(run({"--romanize", "--scheme", "itrans", "-", "-"}, "x"), 2);
  EXPECT_NE(err_.find("itrans"), std::string::npos);
}

}  // namespace
}  // namespace eluvir::scrivex
