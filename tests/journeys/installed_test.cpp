// The program as `cmake --install` leaves it: eluvir and scrivex in one
// bin/, table.tam in share/eluvir/, run from a directory that has neither,
// with no setting that points at them.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "journey.h"

namespace eluvir::journey {
namespace {

namespace fs = std::filesystem;

// An unset variable gives an empty path, which SetUp takes as the sign to skip.
fs::path prefix() {
  const char* value = std::getenv("ELUVIR_INSTALLED_PREFIX");
  return value != nullptr ? fs::path(value) : fs::path();
}

// A command's standard output and exit code.
std::pair<std::string, int> run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {"", -1};
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // pclose waits for the command and returns its wait status, so a command ended by a signal gives
  // -1 here, as a failed popen does.
  const int status = ::pclose(pipe);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

class Installed : public testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so the check below and the test body do not run without a
    // prefix.
    if (prefix().empty()) GTEST_SKIP() << "ELUVIR_INSTALLED_PREFIX names no installed copy";
    ASSERT_TRUE(fs::exists(prefix() / "bin" / "eluvir"));
  }
};

TEST_F(Installed, ProgramsAnswerHelpAndVersion) {
  for (const char* program : {"eluvir", "scrivex"}) {
    const std::string path = (prefix() / "bin" / program).string();
    const auto [version, versionCode] = run(path + " --version");
    EXPECT_EQ(versionCode, 0);
    // rfind with position 0 matches only at the start: the output must begin with "eluvir " or
    // "scrivex ", blank included.
    EXPECT_EQ(version.rfind(std::string(program) + " ", 0), 0u) << version;
    const auto [help, helpCode] = run(path + " --help");
    EXPECT_EQ(helpCode, 0);
    EXPECT_NE(help.find("Usage: "), std::string::npos) << help;
  }
}

TEST_F(Installed, FindsItsTransliteratorAndItsTableFromAnotherDirectory) {
  Journey j;
  j.files().write("letter.txt", "vaNakkam\r\n");
  // The run starts in this scratch directory, so the table shown later cannot have come from
  // there.
  ASSERT_FALSE(j.files().exists("table.tam"));
  ASSERT_TRUE(j.start((prefix() / "bin" / "eluvir").string()));
  ASSERT_TRUE(j.open("letter.txt")) << j.screen();
  ASSERT_TRUE(j.editToView()) << j.screen();
  // Six cells hold five Tamil letters and a blank, since each pulli shares its consonant's cell.
  EXPECT_EQ(j.cells(1, 1, 6), "வணக்கம் ") << "scrivex from beside the program ran" << j.screen();
  ASSERT_TRUE(j.viewToMenu()) << j.screen();
  j.type("t");
  ASSERT_TRUE(
      j.arrived([&] { return j.shows(1, 1, " SCRIVEX: Latin letters to Tamil"); }, frames::kHelp))
      << "table.tam from share/eluvir" << j.screen();
  j.esc();
  ASSERT_TRUE(j.atMainMenu()) << j.screen();
  j.type("s");
  ASSERT_TRUE(j.atNotice()) << j.screen();
  EXPECT_EQ(j.exitCode(), 0);
  // Passing through the editor and leaving with "s" must keep the bytes, CR LF included.
  EXPECT_EQ(j.files().read("letter.txt"), "vaNakkam\r\n");
}

}  // namespace
}  // namespace eluvir::journey
