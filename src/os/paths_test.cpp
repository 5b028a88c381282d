/*
 * Checks which file findDataFile picks when several places could hold it, and that
 * programDirectory gives a resolved path. Each lookup test gets its own temp tree, with work as
 * the current directory and prefix/bin as the program directory. Tests create just the files they
 * need, so a place left empty makes the lookup fall through to the next one.
 */
#include "os/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace eluvir::os {
namespace {

namespace fs = std::filesystem;

/// A fresh directory tree for one test, entered as the current directory and
/// removed afterwards.
class DataFileLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "eluvir-paths-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = fs::canonical(pattern);
    oldCwd_ = fs::current_path();
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "prefix" / "bin");
    fs::current_path(root_ / "work");
  }
  void TearDown() override {
    // The old directory comes back first: the current one lies inside the tree about to be
    // deleted, and the next SetUp asks for it again.
    fs::current_path(oldCwd_);
    fs::remove_all(root_);
  }
  static void touch(const fs::path& p) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream(p) << "data\n";
  }
  std::string programDir() const { return (root_ / "prefix" / "bin").string(); }
  fs::path installed(const char* name) const {
    return root_ / "prefix" / "share" / "eluvir" / name;
  }
  fs::path beside(const char* name) const { return root_ / "prefix" / "bin" / name; }

  fs::path root_;
  fs::path oldCwd_;
};

TEST_F(DataFileLookup, CurrentDirectoryComesFirst) {
  touch("table.tam");
  touch(installed("table.tam"));
  touch(beside("table.tam"));
  EXPECT_EQ(findDataFile("table.tam", programDir()), "table.tam");
}

TEST_F(DataFileLookup, InstalledDataDirectoryComesBeforeTheProgramDirectory) {
  touch(installed("table.tam"));
  touch(beside("table.tam"));
  EXPECT_EQ(findDataFile("table.tam", programDir()), installed("table.tam").string());
}

TEST_F(DataFileLookup, BuildTreeKeepsDataBesideTheProgram) {
  touch(beside("tamil.font"));
  EXPECT_EQ(findDataFile("tamil.font", programDir()), beside("tamil.font").string());
}

TEST_F(DataFileLookup, MissingEverywhereGivesTheNameUnchanged) {
  EXPECT_EQ(findDataFile("table.tam", programDir()), "table.tam");
  // An empty program directory ends the search after the current directory.
  EXPECT_EQ(findDataFile("table.tam", ""), "table.tam");
}

TEST_F(DataFileLookup, DirectoryOfThatNameIsNoDataFile) {
  fs::create_directory("table.tam");
  touch(beside("table.tam"));
  // work/table.tam exists here but is a directory, so the lookup goes past it.
  EXPECT_EQ(findDataFile("table.tam", programDir()), beside("table.tam").string());
}

TEST_F(DataFileLookup, NameWithADirectoryIsTakenAsItStands) {
  touch(beside("fonts/my.font"));
  // prefix/bin/fonts/my.font exists, yet the name comes back relative, since its directory part
  // ends the search.
  EXPECT_EQ(findDataFile("fonts/my.font", programDir()), "fonts/my.font");
  touch("fonts/my.font");
  EXPECT_EQ(findDataFile("fonts/my.font", programDir()), "fonts/my.font");
}

TEST(ProgramDirectory, IsTheResolvedDirectoryOfThisTestProgram) {
  const std::string dir = programDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(fs::path(dir).is_absolute());
  EXPECT_EQ(fs::canonical(dir).string(), dir);
  // This needs an entry called os_tests beside the running program, so renaming the test binary
  // means changing the name here.
  EXPECT_TRUE(fs::exists(fs::path(dir) / "os_tests"));
}

}  // namespace
}  // namespace eluvir::os
