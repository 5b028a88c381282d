#include "savefile/savefile.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/privilege.h"
#include "support/scratch.h"

namespace eluvir::savefile {
namespace {

namespace fs = std::filesystem;
using testing_support::namesIn;
using testing_support::readBytes;
using testing_support::writeBytes;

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
    const std::vector<std::string> before = namesIn(dir.path());
    struct stat was {};
    ::stat((dir / "doc").c_str(), &was);
    Writer w;
    if (!w.open((dir / "doc").string())) return 1;
    if (w.road() != c.road) return 2;
    const bool written = w.write(std::string(70'000, 'n')) && w.commit();
    if (written || errno != ENOSPC) return 3;
    if (readBytes(dir / "doc") != old) return 4;
    // Not even its time tells of the failed save.
    struct stat is {};
    ::stat((dir / "doc").c_str(), &is);
    if (is.st_mtim.tv_sec != was.st_mtim.tv_sec || is.st_mtim.tv_nsec != was.st_mtim.tv_nsec)
      return 8;
    if (c.otherName && readBytes(dir / "other") != old) return 5;
    if (namesIn(dir.path()) != before) return 6;
    // The room is still there for a text that fits.
    return writeFile(dir / "doc", "fits") && readBytes(dir / "doc") == "fits" ? 0 : 7;
  });
  if (!status) GTEST_SKIP() << "a file system of its own needs root and mount namespaces";
  EXPECT_EQ(*status, 0);
}

INSTANTIATE_TEST_SUITE_P(Writer, FullDisk,
                         testing::Values(FullDiskCase{"Replacing", false, Road::replace},
                                         FullDiskCase{"InPlace", true, Road::inPlace}),
                         [](const testing::TestParamInfo<FullDiskCase>& p) {
                           return p.param.name;
                         });

// A name near the longest a directory takes (80 Tamil letters and more) is
// saved on every road: the temporary beside it is named after it, cut to fit.
TEST(Writer, ANameNearTheLimitIsSavedOnEveryRoad) {
  testing_support::ScratchDir dir("long");
  std::string name;
  while (name.size() < 250) name += "\xe0\xae\x95";  // க
  for (const bool anonymous : {true, false}) {
    SCOPED_TRACE(anonymous ? "anonymous temporary" : "named temporary");
    useAnonymousTemporaries(anonymous);
    writeBytes(dir / name, "old");
    Road road = Road::none;
    EXPECT_TRUE(writeFile(dir / name, "new", &road)) << std::strerror(errno);
    EXPECT_EQ(road, Road::replace);
    EXPECT_EQ(readBytes(dir / name), "new");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name});
  }
  useAnonymousTemporaries(true);
  EXPECT_EQ(fittingName("", "abc", 7), "abc");
  const std::string cut = fittingName("", name, 16);
  EXPECT_LE(cut.size() + 16, 255u);
  EXPECT_EQ(cut.size() % 3, 0u) << "a character was cut";
}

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
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"doc", "other", "single"}));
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
  for (const Case& c :
       {Case{dir / "sub", EISDIR}, Case{dir / "ro", EACCES}, Case{dir / "no" / "x", ENOENT},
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

// --- Names others may change under the writer ----------------------------------

constexpr uid_t kOtherUser = 65534;

// A symbolic link at `link` to `to`, owned by another user (root is needed
// to give it away).
bool plantLink(const fs::path& to, const fs::path& link) {
  fs::create_symlink(to, link);
  return ::lchown(link.c_str(), kOtherUser, kOtherUser) == 0;
}

mode_t modeOf(const fs::path& file) {
  struct stat st {};
  ::lstat(file.c_str(), &st);
  return st.st_mode & 07777;
}

// A link another user put at the name never leads the write to the file it
// names: it is refused, or replaced itself; the user's own link is followed.
TEST(Writer, ALinkOfAnotherUserIsRefusedOrReplacedNeverFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's link needs root to make";
  struct Case {
    Links links;
    bool opens;
  };
  for (const Case c : {Case{Links::refuseForeign, false}, Case{Links::replaceForeign, true}}) {
    testing_support::ScratchDir dir("links");
    writeBytes(dir / "victim", "victim's");
    ASSERT_TRUE(plantLink(dir / "victim", dir / "backup.doc"));
    Options rules;
    rules.links = c.links;
    Writer w;
    const bool opened = w.open((dir / "backup.doc").string(), rules);
    EXPECT_EQ(opened, c.opens);
    if (!opened) {
      EXPECT_EQ(errno, ELOOP);
    }
    if (opened) {
      EXPECT_TRUE(w.write("text") && w.commit());
      EXPECT_FALSE(fs::is_symlink(dir / "backup.doc"));
      EXPECT_EQ(readBytes(dir / "backup.doc"), "text");
    }
    EXPECT_EQ(readBytes(dir / "victim"), "victim's");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"backup.doc", "victim"}));
  }
  // The user's own link is theirs to point anywhere.
  testing_support::ScratchDir dir("ownlink");
  writeBytes(dir / "real", "old");
  fs::create_symlink(dir / "real", dir / "link");
  Options rules;
  rules.links = Links::refuseForeign;
  Writer w;
  ASSERT_TRUE(w.open((dir / "link").string(), rules));
  ASSERT_TRUE(w.write("new") && w.commit());
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(readBytes(dir / "real"), "new");
}

// ownMode: the file written is the user's own with exactly that mode,
// whatever stood there; a hard link put there keeps what it had.
TEST(Writer, AnOwnModeFileIsTheUsersOwnWithThatMode) {
  struct Case {
    const char* name;
    bool otherUsers;  // the old file belongs to another user
    bool otherName;   // the old file has a second name
    bool singleName;
    Road road;
  };
  const Case cases[] = {
      {"new", false, false, false, Road::replace},
      {"own", false, false, false, Road::replace},
      {"another user's", true, false, false, Road::replace},
      {"hard-linked, single name", false, true, true, Road::replace},
      {"hard-linked, own", false, true, false, Road::inPlace},
  };
  for (const Case& c : cases) {
    if (c.otherUsers && ::geteuid() != 0) continue;
    testing_support::ScratchDir dir("ownmode");
    const fs::path file = dir / "out";
    if (std::string(c.name) != "new") {
      writeBytes(file, "old");
      ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
      if (c.otherUsers) {
        ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherUser), 0);
      }
      if (c.otherName) fs::create_hard_link(file, dir / "elsewhere");
    }
    Options rules;
    rules.ownMode = 0600;
    rules.singleName = c.singleName;
    Writer w;
    ASSERT_TRUE(w.open(file.string(), rules)) << c.name;
    EXPECT_EQ(w.road(), c.road) << c.name;
    ASSERT_TRUE(w.write("new") && w.commit()) << c.name;
    struct stat st {};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(readBytes(file), "new") << c.name;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << c.name;
    EXPECT_EQ(st.st_uid, ::geteuid()) << c.name;
    if (c.otherName) {
      EXPECT_EQ(readBytes(dir / "elsewhere"), c.singleName ? "old" : "new") << c.name;
    }
  }
  // Another user's file that must be written in place is refused.
  if (::geteuid() != 0) return;
  testing_support::ScratchDir dir("ownmode-refused");
  writeBytes(dir / "out", "old");
  fs::create_hard_link(dir / "out", dir / "elsewhere");
  ASSERT_EQ(::chown((dir / "out").c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(::chmod((dir / "out").c_str(), 0666), 0);
  Options rules;
  rules.ownMode = 0600;
  Writer w;
  EXPECT_FALSE(w.open((dir / "out").string(), rules));
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(readBytes(dir / "out"), "old");
  EXPECT_EQ(modeOf(dir / "out"), 0666u);
}

// expect and createOnly hold at the open and again at the commit: what came
// in between is never replaced.
TEST(Writer, TheExpectedFileAndANewFileAreCheckedAtTheOpenAndTheCommit) {
  testing_support::ScratchDir dir("expect");
  const fs::path doc = dir / "doc";
  writeBytes(doc, "loaded");
  struct stat st {};
  ::stat(doc.c_str(), &st);
  const FileId loaded{st.st_dev, st.st_ino};
  Options expect;
  expect.expect = loaded;
  Options create;
  create.createOnly = true;

  {  // Still the file loaded: written.
    Writer w;
    ASSERT_TRUE(w.open(doc.string(), expect));
    ASSERT_TRUE(w.write("saved") && w.commit());
    EXPECT_EQ(readBytes(doc), "saved");
  }
  ::stat(doc.c_str(), &st);
  expect.expect = FileId{st.st_dev, st.st_ino};
  {  // Another file put in its place before the save.
    writeBytes(dir / "other", "other's");
    fs::rename(dir / "other", doc);
    Writer w;
    EXPECT_FALSE(w.open(doc.string(), expect));
    EXPECT_EQ(errno, ESTALE);
    EXPECT_EQ(readBytes(doc), "other's");
  }
  ::stat(doc.c_str(), &st);
  expect.expect = FileId{st.st_dev, st.st_ino};
  {  // ... and during it.
    Writer w;
    ASSERT_TRUE(w.open(doc.string(), expect));
    ASSERT_TRUE(w.write("mine"));
    writeBytes(dir / "other", "swapped in");
    fs::rename(dir / "other", doc);
    EXPECT_FALSE(w.commit());
    EXPECT_EQ(errno, ESTALE);
    EXPECT_EQ(readBytes(doc), "swapped in");
  }
  {  // A new file only where there is none, at the open and at the commit.
    Writer w;
    EXPECT_FALSE(w.open(doc.string(), create));
    EXPECT_EQ(errno, EEXIST);
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    EXPECT_FALSE(w.open((dir / "dangling").string(), create));
    EXPECT_EQ(errno, EEXIST);
    ASSERT_TRUE(w.open((dir / "new").string(), create));
    ASSERT_TRUE(w.write("mine"));
    writeBytes(dir / "new", "came meanwhile");
    EXPECT_FALSE(w.commit());
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readBytes(dir / "new"), "came meanwhile");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
  }
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"dangling", "doc", "new"}));
}

#ifdef __linux__
std::optional<std::string> attribute(const fs::path& file, const char* name) {
  char value[256];
  const ssize_t n = ::getxattr(file.c_str(), name, value, sizeof value);
  if (n < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(n));
}

// An access ACL as the kernel stores it: user rw, the named user 1234 r,
// group r, mask r, others nothing (mode 0640).
std::string accessAcl() {
  std::string acl;
  auto put = [&acl](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) acl.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  put(2, 4);  // version
  const std::uint32_t none = 0xffffffff;
  for (auto [tag, perm, id] :
       {std::tuple{0x01u, 6u, none}, std::tuple{0x02u, 4u, 1234u}, std::tuple{0x04u, 4u, none},
        std::tuple{0x10u, 4u, none}, std::tuple{0x20u, 0u, none}}) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return acl;
}

// A replacing write gives the new file the old one's extended attributes:
// a user attribute, and the access ACL with the mode it goes with.
TEST(Writer, ReplacingKeepsExtendedAttributesAndTheAcl) {
  testing_support::ScratchDir dir("xattr");
  writeBytes(dir / "doc", "old");
  if (::setxattr((dir / "doc").c_str(), "user.origin", "typed", 5, 0) != 0) {
    GTEST_SKIP() << "no user attributes on this file system";
  }
  const std::string acl = accessAcl();
  const bool withAcl =
      ::setxattr((dir / "doc").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  const fs::perms mode = fs::status(dir / "doc").permissions();
  struct stat before {};
  ::stat((dir / "doc").c_str(), &before);
  Road road = Road::none;
  ASSERT_TRUE(writeFile(dir / "doc", "new", &road));
  EXPECT_EQ(road, Road::replace);
  struct stat after {};
  ::stat((dir / "doc").c_str(), &after);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file took its place
  EXPECT_EQ(readBytes(dir / "doc"), "new");
  EXPECT_EQ(attribute(dir / "doc", "user.origin"), "typed");
  if (withAcl) {
    EXPECT_EQ(attribute(dir / "doc", "system.posix_acl_access"), acl);
  }
  EXPECT_EQ(fs::status(dir / "doc").permissions(), mode);
}
#endif

// Another user's file keeps its owner, group and mode. Root gives them to
// the new file; a saver who cannot (here root without its powers over
// owners) writes the file in place instead, also in a sticky directory,
// where another user's file cannot be renamed over at all.
struct OwnerCase {
  std::string name;
  bool ownerPowers;
  bool stickyDirectory;
  Road road;
};

class OtherUsersFile : public testing::TestWithParam<OwnerCase> {};

TEST_P(OtherUsersFile, KeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
  const OwnerCase c = GetParam();
  testing_support::ScratchDir scratch("owner");
  const fs::path dir = scratch / "shared";
  fs::create_directories(dir);
  constexpr uid_t kOther = 65534;
  if (c.stickyDirectory) {
    ASSERT_EQ(::chown(dir.c_str(), kOther, kOther), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
  }
  writeBytes(dir / "doc", "old");
  ASSERT_EQ(::chown((dir / "doc").c_str(), kOther, kOther), 0);
  ASSERT_EQ(::chmod((dir / "doc").c_str(), 0666), 0);
  struct stat before {};
  ::stat((dir / "doc").c_str(), &before);
  Road road = Road::none;
  {
    std::optional<testing_support::OwnerPermissionsOnly> asOwner;
    if (!c.ownerPowers) asOwner.emplace();
    ASSERT_TRUE(writeFile(dir / "doc", "new", &road));
  }
  EXPECT_EQ(road, c.road);
  struct stat after {};
  ::stat((dir / "doc").c_str(), &after);
  EXPECT_EQ(readBytes(dir / "doc"), "new");
  EXPECT_EQ(after.st_uid, kOther);
  EXPECT_EQ(after.st_gid, kOther);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_EQ(after.st_ino == before.st_ino, c.road == Road::inPlace);
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"doc"});
}

INSTANTIATE_TEST_SUITE_P(
    Writer, OtherUsersFile,
    testing::Values(OwnerCase{"Root", true, false, Road::replace},
                    OwnerCase{"RootInAStickyDirectory", true, true, Road::replace},
                    OwnerCase{"AnotherUser", false, false, Road::inPlace},
                    OwnerCase{"AnotherUserInAStickyDirectory", false, true, Road::inPlace}),
    [](const testing::TestParamInfo<OwnerCase>& p) { return p.param.name; });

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
    if (w.open((dir / "doc").string()) && w.write(std::string(100'000, 'n')))
      (void)!::write(ready[1], "r", 1);
    for (;;) ::pause();
  }
  char r = 0;
  ASSERT_EQ(::read(ready[0], &r, 1), 1);
  const std::size_t namesWhileWriting = namesIn(dir.path()).size();
  ::kill(pid, c.signal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  if (c.anonymous && namesWhileWriting != 1) GTEST_SKIP() << "no anonymous files on this system";
  EXPECT_EQ(namesWhileWriting, c.anonymous ? 1u : 2u);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"doc"});
  EXPECT_EQ(readBytes(dir / "doc"), "old");
}

INSTANTIATE_TEST_SUITE_P(Writer, Killed,
                         testing::Values(KilledCase{"AnonymousBySigkill", true, SIGKILL},
                                         KilledCase{"NamedBySigterm", false, SIGTERM},
                                         KilledCase{"NamedBySighup", false, SIGHUP}),
                         [](const testing::TestParamInfo<KilledCase>& p) { return p.param.name; });

// A kill at the worst moment of a commit leaves the document whole and a
// file a later run finds: killed as the in-place rewrite begins, the copy of
// the old bytes; killed before the rename, the new bytes under their name.
struct CutShortCase {
  std::string name;
  Stage stage;
};

class CutShort : public testing::TestWithParam<CutShortCase> {};

Stage killAt = Stage::rewriting;

// Writes 60,000 bytes over `doc` in a child process that is killed when its
// commit reaches `stage`; the child's wait status.
int writeKilledAt(const fs::path& doc, Stage stage) {
  killAt = stage;
  const pid_t pid = ::fork();
  if (pid == 0) {
    Options options;
    options.reached = [](Stage reached) {
      if (reached == killAt) ::raise(SIGKILL);
    };
    Writer w;
    if (w.open(doc.string(), options) && w.write(std::string(60'000, 'n'))) (void)w.commit();
    ::_exit(0);
  }
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  return status;
}

TEST_P(CutShort, LeavesTheDocumentWholeAndALeftoverForALaterRun) {
  const CutShortCase c = GetParam();
  testing_support::ScratchDir dir("cutshort");
  const std::string old(50'000, 'o');
  writeBytes(dir / "doc", old);
  // A second name sends the write down the in-place road.
  if (c.stage == Stage::rewriting) fs::create_hard_link(dir / "doc", dir / "other");
  const int status = writeKilledAt(dir / "doc", c.stage);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(readBytes(dir / "doc"), old);
  const std::vector<Leftover> found = leftovers((dir / "doc").string());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].oldBytes, c.stage == Stage::rewriting);
  EXPECT_EQ(readBytes(found[0].path), c.stage == Stage::rewriting ? old : std::string(60'000, 'n'));
  EXPECT_EQ(fs::path(found[0].path).parent_path(), dir.path());
}

INSTANTIATE_TEST_SUITE_P(Writer, CutShort,
                         testing::Values(CutShortCase{"InPlace", Stage::rewriting},
                                         CutShortCase{"Replacing", Stage::renaming}),
                         [](const testing::TestParamInfo<CutShortCase>& p) {
                           return p.param.name;
                         });

// Killed while the copy of the old bytes is being made, an in-place write
// has not touched the document, and what it had of the copy is no leftover
// (a later run would offer it as the whole old text): it goes at the next look.
TEST(CutShortCopy, LeavesNoLeftoverAndTheDocumentAsItWas) {
  testing_support::ScratchDir dir("cutshortcopy");
  const std::string old(50'000, 'o');
  writeBytes(dir / "doc", old);
  fs::create_hard_link(dir / "doc", dir / "other");
  const int status = writeKilledAt(dir / "doc", Stage::copying);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(readBytes(dir / "doc"), old);
  EXPECT_EQ(namesIn(dir.path()).size(), 3u);  // doc, other and the copy cut short
  EXPECT_TRUE(leftovers((dir / "doc").string()).empty());
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"doc", "other"}));
}

// What a writer still holds is no leftover, and a file of another name
// pattern never is.
TEST(Leftovers, AreOnlyFilesNoWriterHolds) {
  testing_support::ScratchDir dir("leftovers");
  writeBytes(dir / "doc", "text");
  writeBytes(dir / ".doc.eluvir-old-abcdef", "old");
  writeBytes(dir / ".doc.eluvir-new-abc", "too short a name");
  writeBytes(dir / ".other.eluvir-new-abcdef", "another file's");
  writeBytes(dir / "doc.eluvir-rescue-1", "an emergency file");
  std::vector<Leftover> found = leftovers((dir / "doc").string());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, (dir / ".doc.eluvir-old-abcdef").string());
  EXPECT_TRUE(found[0].oldBytes);

  // A save under way holds its new file.
  useAnonymousTemporaries(false);
  Writer w;
  ASSERT_TRUE(w.open((dir / "doc").string()));
  ASSERT_TRUE(w.write("new"));
  EXPECT_EQ(leftovers((dir / "doc").string()).size(), 1u);
  w.abandon();
  useAnonymousTemporaries(true);

  // The directory of copies names its files by device and inode.
  struct stat st {};
  ASSERT_EQ(::stat((dir / "doc").c_str(), &st), 0);
  fs::create_directory(dir / "keep");
  const std::string copy = (dir / "keep").string() + "/" + std::to_string(st.st_dev) + "-" +
                           std::to_string(st.st_ino) + ".eluvir-old-XYZ123";
  writeBytes(copy, "old");
  found = leftovers((dir / "doc").string(), (dir / "keep").string());
  ASSERT_EQ(found.size(), 2u);
}

// A kill while a new file with a name is being written (where the system
// has no anonymous files) leaves nothing that a later run would take for a
// whole new text: the part written is removed, the document is as it was.
TEST(Leftovers, ANewFileCutShortIsNoText) {
  testing_support::ScratchDir dir("cutnew");
  writeBytes(dir / "doc", "old");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    useAnonymousTemporaries(false);
    Writer w;
    if (w.open((dir / "doc").string()) && w.write(std::string(100'000, 'n'))) {
      (void)!::write(ready[1], "r", 1);
    }
    for (;;) ::pause();
  }
  char r = 0;
  ASSERT_EQ(::read(ready[0], &r, 1), 1);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(namesIn(dir.path()).size(), 2u) << "the part written is there after the kill";
  EXPECT_TRUE(leftovers((dir / "doc").string()).empty());
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"doc"});
  EXPECT_EQ(readBytes(dir / "doc"), "old");
}

}  // namespace
}  // namespace eluvir::savefile
