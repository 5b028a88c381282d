#include "state/rescue.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "support/scratch.h"

namespace eluvir::state {
namespace {

namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::writeBytes;

class Rescue : public testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // What the directory holds besides the names given.
  std::vector<std::string> others(const fs::path& in,
                                  std::initializer_list<std::string> known) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(in)) {
      const std::string name = entry.path().filename().string();
      if (std::find(known.begin(), known.end(), name) == known.end()) found.push_back(name);
    }
    return found;
  }

  // The current directory is the last place a text may go: the scratch one.
  testing_support::ScratchDir dir{"rescue", true};
  std::string state = (dir / "state" / "eluvir").string();
};

TEST_F(Rescue, KeepsTheTextBesideTheDocumentAsTheSaveWouldWriteIt) {
  writeBytes(dir / "doc.txt", "old");
  const Kept kept = keepText(path("doc.txt"), "one\ntwo\n\xe4 three", state);
  ASSERT_EQ(kept.path, path("doc.txt.eluvir-rescue-1")) << kept.error;
  EXPECT_EQ(readBytes(kept.path), "one\r\ntwo\r\n\xe4 three");
  EXPECT_EQ(readBytes(dir / "doc.txt"), "old");
  struct stat st {};
  ASSERT_EQ(::stat(kept.path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the text may be private";
  EXPECT_FALSE(fs::exists(state)) << "the state directory is made only when needed";

  // A name without a directory part is kept in the current directory.
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  const Kept here = keepText("doc.txt", "again", state);
  fs::current_path(before);
  EXPECT_EQ(here.path, "doc.txt.eluvir-rescue-2");
  EXPECT_EQ(readBytes(dir / "doc.txt.eluvir-rescue-2"), "again");
}

TEST_F(Rescue, NeverReplacesWhatIsThere) {
  writeBytes(dir / "doc.txt.eluvir-rescue-1", "earlier rescue");
  writeBytes(dir / "victim", "keep me");
  fs::create_symlink(dir / "victim", dir / "doc.txt.eluvir-rescue-2");
  fs::create_symlink(dir / "nowhere", dir / "doc.txt.eluvir-rescue-3");
  const Kept kept = keepText(path("doc.txt"), "new text", state);
  EXPECT_EQ(kept.path, path("doc.txt.eluvir-rescue-4")) << kept.error;
  EXPECT_EQ(readBytes(kept.path), "new text");
  EXPECT_EQ(readBytes(dir / "doc.txt.eluvir-rescue-1"), "earlier rescue");
  EXPECT_EQ(readBytes(dir / "victim"), "keep me");
  EXPECT_FALSE(fs::exists(dir / "nowhere")) << "a dangling link is not followed";
}

TEST_F(Rescue, FallsBackToTheStateDirectory) {
  // The document's directory is gone (or is no directory at all).
  writeBytes(dir / "plain", "a file");
  for (const std::string& document : {path("gone/doc.txt"), path("plain/doc.txt")}) {
    SCOPED_TRACE(document);
    const Kept kept = keepText(document, "text\n", state);
    ASSERT_FALSE(kept.path.empty()) << kept.error;
    EXPECT_EQ(fs::path(kept.path).parent_path(), fs::path(state));
    EXPECT_EQ(readBytes(kept.path), "text\r\n");
  }
  EXPECT_TRUE(fs::exists(state + "/doc.txt.eluvir-rescue-1"));
  EXPECT_TRUE(fs::exists(state + "/doc.txt.eluvir-rescue-2"));
  struct stat st {};
  ASSERT_EQ(::stat(state.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Rescue, SaysWhyWhenNoPlaceTakesTheText) {
  writeBytes(dir / "plain", "a file");
  // A current directory that was removed takes no file either.
  fs::create_directory(dir / "cwd");
  testing_support::CurrentDir removed(dir / "cwd");
  fs::remove(dir / "cwd");
  const Kept nowhere = keepText(path("gone/doc.txt"), "text", path("plain/state"));
  EXPECT_TRUE(nowhere.path.empty());
  EXPECT_NE(nowhere.error.find("beside the document: No such file or directory"), std::string::npos)
      << nowhere.error;
  EXPECT_NE(nowhere.error.find("in " + path("plain/state") + ": Not a directory"),
            std::string::npos)
      << nowhere.error;
  EXPECT_NE(nowhere.error.find("in the current directory: No such file or directory"),
            std::string::npos)
      << nowhere.error;

  const Kept homeless = keepText(path("gone/doc.txt"), "text", "");
  EXPECT_TRUE(homeless.path.empty());
  EXPECT_NE(homeless.error.find("HOME"), std::string::npos) << homeless.error;
}

// Where the document's directory and the state directory both fail (a full
// file system, HOME unset), the directory the user started in still takes
// the text; and where no place takes it, the hand-off's copy is named when
// it holds the text.
TEST_F(Rescue, TheCurrentDirectoryAndTheHandOffCopyAreTheLastPlaces) {
  writeBytes(dir / "plain", "a file");
  const Kept kept = keepText(path("gone/doc.txt"), "text\n", "");
  ASSERT_EQ(kept.path, "doc.txt.eluvir-rescue-1") << kept.error;
  EXPECT_EQ(readBytes(dir / "doc.txt.eluvir-rescue-1"), "text\r\n");

  {
    fs::create_directory(dir / "cwd");
    testing_support::CurrentDir removed(dir / "cwd");
    fs::remove(dir / "cwd");
    const Loss lost =
        keepUnsaved("doc.txt was not saved (File too large)", path("gone/doc.txt"), "one\ntwo", "");
    EXPECT_FALSE(lost.inHandOffCopy);
    EXPECT_NE(describe(lost).find("is lost"), std::string::npos) << describe(lost);
  }
  {
    fs::create_directory(dir / "cwd2");
    testing_support::CurrentDir full(dir / "cwd2");
    writeBytes(dir / "cwd2" / "backup.doc", "one\r\ntwo");
    {
      testing_support::FileSizeLimit limit(0);
      const Loss inCopy =
          keepUnsaved("doc.txt was not saved (File too large)", path("doc.txt"), "one\ntwo", state);
      EXPECT_TRUE(inCopy.inHandOffCopy);
      const std::string report = describe(inCopy);
      EXPECT_EQ(report.find("is lost"), std::string::npos) << report;
      EXPECT_NE(report.find("the text of " + path("doc.txt") +
                            " is in backup.doc until the next run replaces it"),
                std::string::npos)
          << report;
    }
  }
}

// A name as long as the prompt takes (80 Tamil letters, 240 bytes) still
// leaves room for an emergency file: the name is cut between characters.
TEST_F(Rescue, ALongNameIsCutToFitWithoutSplittingACharacter) {
  std::string name;
  while (name.size() < 246) name += "\xe0\xae\x95";  // க
  name += ".txt";
  const Kept kept = keepText(path(name), "text", state);
  ASSERT_FALSE(kept.path.empty()) << kept.error;
  const std::string file = fs::path(kept.path).filename().string();
  EXPECT_LE(file.size(), 255u);
  EXPECT_EQ(file.rfind(".eluvir-rescue-1"), file.size() - 16);
  const std::string base = file.substr(0, file.size() - 16);
  EXPECT_EQ(base.size() % 3, 0u) << "a character was cut";
  EXPECT_EQ(name.rfind(base, 0), 0u);
  EXPECT_EQ(readBytes(kept.path), "text");
  const Kept second = keepText(path(name), "more", state);
  EXPECT_EQ(fs::path(second.path).filename().string(), base + ".eluvir-rescue-2");
}

// A file whose lines end in LF alone (an F8 file) is kept with LF alone, so
// that moving the emergency file over it gives the file the edit would have.
TEST_F(Rescue, KeepsTheLineEndsOfItsFile) {
  const Kept kept = keepText(path("notes.txt"), "a\nb\n", state, LineEnds::lf);
  ASSERT_FALSE(kept.path.empty()) << kept.error;
  EXPECT_EQ(readBytes(kept.path), "a\nb\n");
}

TEST_F(Rescue, AWriteThatFailsLeavesNoPartOfTheTextBehind) {
  writeBytes(dir / "doc.txt", "old");
  Kept kept;
  {
    // The limit holds for every place: the text is kept nowhere, and
    // neither place keeps a cut copy.
    testing_support::FileSizeLimit limit(4096);
    kept = keepText(path("doc.txt"), std::string(10'000, 'x'), state);
  }
  EXPECT_TRUE(kept.path.empty());
  EXPECT_NE(kept.error.find(std::strerror(EFBIG)), std::string::npos) << kept.error;
  EXPECT_EQ(others(dir.path(), {"doc.txt", "state"}), std::vector<std::string>{});
  EXPECT_EQ(others(state, {}), std::vector<std::string>{});
}

TEST_F(Rescue, UnsavedTextIsKeptOnlyWhenTheDocumentDoesNotHoldIt) {
  writeBytes(dir / "doc.txt", "one\r\ntwo");
  const Loss same =
      keepUnsaved("doc.txt could not be written (read-only)", path("doc.txt"), "one\ntwo", state);
  EXPECT_TRUE(same.unchanged);
  EXPECT_FALSE(same.textNotInItsFile());
  EXPECT_EQ(describe(same), "doc.txt could not be written (read-only); nothing was lost: " +
                                path("doc.txt") + " already holds the text");
  EXPECT_FALSE(fs::exists(dir / "doc.txt.eluvir-rescue-1"));

  const Loss changed = keepUnsaved("the terminal hung up", path("doc.txt"), "one\ntwo!", state);
  EXPECT_FALSE(changed.unchanged);
  EXPECT_TRUE(changed.textNotInItsFile());
  EXPECT_EQ(describe(changed), "the terminal hung up; the text of " + path("doc.txt") + " is in " +
                                   path("doc.txt.eluvir-rescue-1"));
  EXPECT_EQ(readBytes(dir / "doc.txt.eluvir-rescue-1"), "one\r\ntwo!");

  // A document that went away meanwhile cannot hold the text.
  const Loss gone = keepUnsaved("lost", path("removed.txt"), "abc", state);
  EXPECT_FALSE(gone.unchanged);
  EXPECT_EQ(readBytes(gone.kept.path), "abc");

  const Loss lost{"the terminal hung up", "doc.txt", false, Kept{{}, "no room"}};
  EXPECT_EQ(describe(lost),
            "the terminal hung up; the text of doc.txt is lost: no emergency file could be "
            "written (no room)");
}

// A save cut short by a kill leaves a file beside the document; the next
// run that opens the document removes it where the document holds the same
// bytes, and otherwise keeps it as an emergency file and says what it holds.
TEST_F(Rescue, ACopyLeftByASaveCutShortIsKeptOrRemoved) {
  writeBytes(dir / "doc.txt", "whole\r\n");
  writeBytes(dir / ".doc.txt.eluvir-old-aaaaaa", "whole\r\n");
  std::vector<Loss> losses;
  recoverInterruptedSaves(path("doc.txt"), losses, state);
  EXPECT_TRUE(losses.empty());
  EXPECT_EQ(others(dir.path(), {"doc.txt"}), std::vector<std::string>{});

  // The document was cut in the middle of its rewrite: the old text is kept.
  writeBytes(dir / "doc.txt", "newnewne");
  writeBytes(dir / ".doc.txt.eluvir-old-bbbbbb", "old text\r\n");
  // The new text of a replacing save that never took the document's place.
  writeBytes(dir / ".doc.txt.eluvir-new-cccccc", "new text\r\n");
  recoverInterruptedSaves(path("doc.txt"), losses, state);
  ASSERT_EQ(losses.size(), 2u);
  std::vector<std::string> reports;
  reports.reserve(losses.size());
  for (const Loss& loss : losses) reports.push_back(describe(loss));
  std::sort(reports.begin(), reports.end());
  const std::string one = path("doc.txt.eluvir-rescue-1");
  const std::string two = path("doc.txt.eluvir-rescue-2");
  const std::string oldIn = readBytes(one) == "old text\r\n" ? one : two;
  const std::string newIn = oldIn == one ? two : one;
  EXPECT_EQ(readBytes(newIn), "new text\r\n");
  EXPECT_EQ(reports, (std::vector<std::string>{
                         "a save of " + path("doc.txt") +
                             " was cut short; the text it held before that save is in " + oldIn,
                         "a save of " + path("doc.txt") +
                             " was cut short; the text that save was writing is in " + newIn,
                     }));
  EXPECT_EQ(readBytes(dir / "doc.txt"), "newnewne");
  std::vector<std::string> left = others(dir.path(), {"doc.txt"});
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"doc.txt.eluvir-rescue-1", "doc.txt.eluvir-rescue-2"}));
}

TEST_F(Rescue, StateDirectoryFollowsTheEnvironment) {
  testing_support::EnvVar xdg("XDG_STATE_HOME");
  testing_support::EnvVar home("HOME", "/home/someone");
  xdg.set("/var/state");
  EXPECT_EQ(rescueDirectory(), "/var/state/eluvir");
  xdg.set("relative/state");
  EXPECT_EQ(rescueDirectory(), "/home/someone/.local/state/eluvir")
      << "a relative setting is ignored";
  xdg.unset();
  EXPECT_EQ(rescueDirectory(), "/home/someone/.local/state/eluvir");
  home.unset();
  EXPECT_EQ(rescueDirectory(), "");
}

TEST_F(Rescue, SaysWhyASaveFailed) {
  writeBytes(dir / "ro.txt", "x");
  fs::permissions(dir / "ro.txt", fs::perms::owner_read);
  writeBytes(dir / "rw.txt", "x");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  const struct {
    std::string name;
    int err;
    std::string why;
  } cases[] = {
      {path("ro.txt"), 0, "read-only"},
      {path("ro.txt"), ENOSPC, "read-only"},
      {path("rw.txt"), ENOSPC, std::strerror(ENOSPC)},
      {path("new.txt"), EACCES, std::strerror(EACCES)},
      {path("rw.txt"), 0, "it could not be written"},
      {path("folder"), EISDIR, "it is a directory"},
      {path("pipe"), EOPNOTSUPP, "it is not a regular file"},
      {"PRN", 0, "no printer"},
      {"lpt1", EPIPE, "no printer"},
      {"Com1", 0, "no serial port"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(whyNotSaved(c.name, c.err), c.why) << c.name << " " << c.err;
}

}  // namespace
}  // namespace eluvir::state
