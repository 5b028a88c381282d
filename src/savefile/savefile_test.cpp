#include "savefile/savefile.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/privilege.h"
#include "support/scratch.h"

namespace eluvir::savefile {
namespace {

namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::writeBytes;

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Writes `bytes` to `name` in one go: open, write, commit.
bool writeFile(const fs::path& name, const std::string& bytes, Road* road = nullptr) {
  Writer w;
  if (!w.open(name.string())) return false;
  if (road != nullptr) *road = w.road();
  return w.write(bytes) && w.commit();
}

// A disk that is really full: a 64 KiB file system holding a 42,400-byte
// document, and a text that does not fit beside it. On either road the
// document keeps every byte and nothing else is left.
struct FullDiskCase {
  std::string name;
  bool otherName;
  Road road;
};

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, TheDocumentKeepsEveryByte) {
  testing_support::ScratchDir dir("full");
  const FullDiskCase c = GetParam();
  const std::optional<int> status = testing_support::onSmallFileSystem(dir.path(), "size=64k", [&] {
    const std::string old(42'400, 'o');
    writeBytes(dir / "doc", old);
    if (c.otherName) fs::create_hard_link(dir / "doc", dir / "other");
    const std::vector<std::string> before = entries(dir.path());
    Writer w;
    if (!w.open((dir / "doc").string())) return 1;
    if (w.road() != c.road) return 2;
    const bool written = w.write(std::string(70'000, 'n')) && w.commit();
    if (written || errno != ENOSPC) return 3;
    if (readBytes(dir / "doc") != old) return 4;
    if (c.otherName && readBytes(dir / "other") != old) return 5;
    if (entries(dir.path()) != before) return 6;
    // The room is still there for a text that fits.
    return writeFile(dir / "doc", "fits") && readBytes(dir / "doc") == "fits" ? 0 : 7;
  });
  if (!status) GTEST_SKIP() << "a file system of its own needs root and mount namespaces";
  EXPECT_EQ(*status, 0);
}

INSTANTIATE_TEST_SUITE_P(Writer, FullDisk,
                         testing::Values(FullDiskCase{"Replacing", false, Road::replace},
                                         FullDiskCase{"InPlace", true, Road::inPlace}),
                         [](const testing::TestParamInfo<FullDiskCase>& p) { return p.param.name; });

TEST(Writer, NothingReachesTheTargetBeforeTheCommit) {
  testing_support::ScratchDir dir("commit");
  writeBytes(dir / "doc", "old");
  fs::create_hard_link(dir / "doc", dir / "other");
  writeBytes(dir / "single", "old");
  for (const char* name : {"doc", "single"}) {
    Writer w;
    ASSERT_TRUE(w.open((dir / name).string()));
    ASSERT_TRUE(w.write(std::string(100'000, 'n')));
    EXPECT_EQ(readBytes(dir / name), "old") << name;
    w.abandon();
    EXPECT_EQ(readBytes(dir / name), "old") << name;
  }
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"doc", "other", "single"}));
}

TEST(Writer, RefusesWhatItMayNotWrite) {
  testing_support::ScratchDir dir("refuse");
  fs::create_directories(dir / "sub");
  writeBytes(dir / "ro", "old");
  fs::permissions(dir / "ro", fs::perms::owner_read);
  struct Case {
    fs::path name;
    int error;
  };
  for (const Case& c : {Case{dir / "sub", EISDIR}, Case{dir / "ro", EACCES}, Case{dir / "no" / "x", ENOENT},
                        Case{"/dev/null", ENOTSUP}, Case{"", ENOENT}}) {
    Writer w;
    EXPECT_FALSE(w.open(c.name.string())) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
    EXPECT_FALSE(w.isOpen());
  }
  EXPECT_EQ(readBytes(dir / "ro"), "old");
  // Devices are written only when the caller allows it.
  Writer w;
  Options direct;
  direct.direct = true;
  ASSERT_TRUE(w.open("/dev/null", direct));
  EXPECT_EQ(w.road(), Road::direct);
  EXPECT_TRUE(w.write("x") && w.commit());
}

// A process killed in the middle of a write leaves the target as it was and
// no new file beside it: an anonymous new file goes with the process, even
// on SIGKILL; a named one is removed by the handler of a signal that ends it.
struct KilledCase {
  std::string name;
  bool anonymous;
  int signal;
};

class Killed : public testing::TestWithParam<KilledCase> {};

TEST_P(Killed, LeavesNothingBehind) {
  const KilledCase c = GetParam();
  testing_support::ScratchDir dir("killed");
  writeBytes(dir / "doc", "old");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    useAnonymousTemporaries(c.anonymous);
    removeTemporariesOnSignals();
    Writer w;
    if (w.open((dir / "doc").string()) && w.write(std::string(100'000, 'n'))) (void)!::write(ready[1], "r", 1);
    for (;;) ::pause();
  }
  char r = 0;
  ASSERT_EQ(::read(ready[0], &r, 1), 1);
  const std::size_t namesWhileWriting = entries(dir.path()).size();
  ::kill(pid, c.signal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  if (c.anonymous && namesWhileWriting != 1) GTEST_SKIP() << "no anonymous files on this system";
  EXPECT_EQ(namesWhileWriting, c.anonymous ? 1u : 2u);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"doc"});
  EXPECT_EQ(readBytes(dir / "doc"), "old");
}

INSTANTIATE_TEST_SUITE_P(Writer, Killed,
                         testing::Values(KilledCase{"AnonymousBySigkill", true, SIGKILL},
                                         KilledCase{"NamedBySigterm", false, SIGTERM},
                                         KilledCase{"NamedBySighup", false, SIGHUP}),
                         [](const testing::TestParamInfo<KilledCase>& p) { return p.param.name; });

}  // namespace
}  // namespace eluvir::savefile
