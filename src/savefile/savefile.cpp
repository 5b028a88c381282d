#include "savefile/savefile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "base/fd_io.h"

namespace eluvir::savefile {

namespace {

bool anonymousTemporaries = true;

// A new file is on disk before it takes the target's place. Written out
// only at the commit, a large one (scrivex writes hundreds of megabytes)
// would keep the commit waiting for all of it; started on its way each time
// this much more is written, the writing to disk goes on beside the work
// that makes the bytes, and the commit waits only for the last of them.
constexpr std::size_t kWriteOutEvery = std::size_t{8} << 20;

void startWriteOut(int fd, std::size_t from, std::size_t to) {
#ifdef SYNC_FILE_RANGE_WRITE
  // Only a head start: the commit's fsync is what makes the bytes safe.
  (void)::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(to - from),
                          SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
  (void)from;
  (void)to;
#endif
}

// The named temporary files now open, for a signal handler to remove: a
// slot's name is written before the slot is marked used, and the mark is
// taken away before the name changes.
struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
constexpr int kSlots = 8;
Slot slots[kSlots];

int keepName(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (slots[i].used.load()) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].used.store(true);
    return i;
  }
  return -1;  // more writers than slots: this name is not removed on a signal
}

void forgetName(int& slot) {
  if (slot >= 0) slots[slot].used.store(false);
  slot = -1;
}

void endBySignal(int sig) {
  removeTemporaries();
  // SA_RESETHAND has put the default action back, and the signal is held
  // while this runs: raised again, it ends the process as soon as this
  // returns.
  ::raise(sig);
}

// The signals that end a run, held back while a file is being swapped or
// rewritten, so that no one of them can stop it half way (the `saving`
// state of eluvir's signal table, os/signals.cpp).
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// A file descriptor closed with the object.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Where a chain of symbolic links ends, for a name whose file is missing:
// the path a create through the links makes.
std::string linkDestination(const std::string& name) {
  std::string path = name;
  for (int hops = 0; hops < 16; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
    if (n <= 0) break;
    std::string next(link, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (next.front() != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    path = next;
  }
  return path;
}

// The directory part of a path with its slash ("" for a bare name), and
// the directory itself ("." for a bare name).
std::string prefixOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
std::string directoryOf(const std::string& path) {
  const std::string prefix = prefixOf(path);
  return prefix.empty() ? "." : prefix;
}
std::string baseOf(const std::string& path) {
  return path.substr(prefixOf(path).size());
}

// The names a writer makes beside its target: its new file while that has a
// name, and the copy of the old bytes that an in-place write keeps until the
// new ones are on disk; six random characters follow the mark. The process
// that made one holds a lock on it for as long as it may need it, so that a
// later run can tell one left by a process that died (a kill, a power loss)
// from one in use. The copy, and a new file that has a name while it is
// written, are made under a mark of their own and take theirs only once all
// of it is written: a kill before leaves no file a later run would take for
// a whole text (the target is not touched before then either).
constexpr char kNewMark[] = ".eluvir-new-";
constexpr char kOldMark[] = ".eluvir-old-";
constexpr char kCopyingMark[] = ".eluvir-cpy-";
static_assert(sizeof kCopyingMark == sizeof kOldMark && sizeof kCopyingMark == sizeof kNewMark);
constexpr std::size_t kRandomLength = 6;

// "<dir>.<base><mark>", the base cut so that six more characters fit.
std::string besideName(const std::string& target, const char* mark) {
  const std::string prefix = prefixOf(target);
  return prefix + "." + fittingName(prefix, baseOf(target), 1 + std::strlen(mark) + kRandomLength) +
         mark;
}

// The name of the copy of the old bytes in a directory of copies (not the
// target's own): it says which file it belongs to by device and inode.
std::string copyNameIn(const std::string& dir, const struct stat& target) {
  return dir + "/" + std::to_string(target.st_dev) + "-" + std::to_string(target.st_ino) + kOldMark;
}

// A new file named `pattern` + six random characters, locked, owner only.
int createLocked(std::string& pattern) {
  pattern += std::string(kRandomLength, 'X');
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return -1;
  (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
  (void)::flock(fd, LOCK_EX);
  return fd;
}

std::string randomSuffix() {
  static std::minstd_rand random(static_cast<std::minstd_rand::result_type>(
      std::random_device{}() ^ static_cast<unsigned>(::getpid()) ^
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())));
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(6, ' ');
  for (char& c : s) c = kLetters[random() % (sizeof kLetters - 1)];
  return s;
}

// Reads the whole of a file from its start; EFBIG past the in-place limit.
[[nodiscard]] bool readWhole(int fd, std::string& out) {
  out.clear();
  if (!base::readAllAt(fd, 0, out, kInPlaceLimit + 1)) return false;
  if (out.size() <= kInPlaceLimit) return true;
  errno = EFBIG;
  return false;
}

// Makes sure the file system has the room for `size` bytes of the file
// before any of it is overwritten. Where it cannot promise room, the copy
// the caller keeps is the only protection, and the write goes ahead.
[[nodiscard]] bool reserve(int fd, off_t oldSize, off_t size) {
  if (size == 0) return true;
#ifdef __linux__
  // The size stays as it is, so a failure here has changed nothing visible.
  const int error = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0 ? 0 : errno;
#else
  const int error = ::posix_fallocate(fd, 0, size);
#endif
  if (error == 0 || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL) return true;
  (void)::ftruncate(fd, oldSize);  // gives back the room got before it failed
  errno = error;
  return false;
}

bool sameModificationTime(const struct stat& a, const struct stat& b) {
#ifdef __APPLE__
  return a.st_mtimespec.tv_sec == b.st_mtimespec.tv_sec &&
         a.st_mtimespec.tv_nsec == b.st_mtimespec.tv_nsec;
#else
  return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
#endif
}

#ifdef __linux__
std::vector<std::string> namesIn(const std::string& list) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find('\0', at);
    if (end == std::string::npos) end = list.size();
    if (end > at) names.emplace_back(list, at, end - at);
    at = end + 1;
  }
  return names;
}

// A list or value of extended attributes whose size is learnt by asking:
// `get` is a listxattr or getxattr call given a buffer and its size.
template <class Get>
[[nodiscard]] bool readSized(Get get, std::string& out) {
  for (int tries = 0; tries < 8; ++tries) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return false;
    out.resize(static_cast<std::size_t>(size));
    if (size == 0) return true;
    const ssize_t n = get(out.data(), out.size());
    if (n >= 0) {
      out.resize(static_cast<std::size_t>(n));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: it grew meanwhile
  }
  return false;
}

// Gives the new file exactly the extended attributes of the old one (the
// access ACL is one of them); false when that cannot be done.
[[nodiscard]] bool copyAttributes(const std::string& from, int to) {
  std::string list;
  if (!readSized([&](char* b, std::size_t s) { return ::listxattr(from.c_str(), b, s); }, list)) {
    return errno == ENOTSUP;  // a file system without them has none to keep
  }
  const std::vector<std::string> wanted = namesIn(list);
  std::string present;
  if (readSized([&](char* b, std::size_t s) { return ::flistxattr(to, b, s); }, present)) {
    // What the new file got from its directory (a default ACL) and the old
    // one did not have.
    for (const std::string& name : namesIn(present)) {
      if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
          ::fremovexattr(to, name.c_str()) != 0) {
        return false;
      }
    }
  }
  for (const std::string& name : wanted) {
    std::string value;
    std::string current;
    if (!readSized(
            [&](char* b, std::size_t s) { return ::getxattr(from.c_str(), name.c_str(), b, s); },
            value)) {
      return false;
    }
    if (readSized([&](char* b, std::size_t s) { return ::fgetxattr(to, name.c_str(), b, s); },
                  current) &&
        current == value) {
      continue;
    }
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}
#else
[[nodiscard]] bool copyAttributes(const std::string&, int) {
  return true;
}
#endif

// Gives the new file the old one's owner, group, extended attributes and
// mode; false when any of them cannot be given (a user saving another
// user's file), and the file must then be written in place.
[[nodiscard]] bool takeOver(const std::string& from, const struct stat& old, int to) {
  struct stat now {};
  if (::fstat(to, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      ::fchown(to, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  if (!copyAttributes(from, to)) return false;
  // Last: a change of owner clears the set-id bits, and the mode sets the
  // ACL's mask as the old file had it.
  return ::fchmod(to, old.st_mode & 07777) == 0;
}

}  // namespace

Writer::~Writer() {
  abandon();
}

bool Writer::fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
  errno = error_;
  return false;
}

bool Writer::open(const std::string& name, const Options& options) {
  abandon();
  error_ = 0;
  options_ = options;
  if (name.empty()) {
    errno = ENOENT;
    return false;
  }
  struct stat here {};
  const bool standing = ::lstat(name.c_str(), &here) == 0;
  if (options.createOnly && standing) {
    errno = EEXIST;
    return false;
  }
  // A link someone else put at the name leads where they chose: it is
  // refused, or replaced itself, but never followed.
  replacesLink_ = options.links != Links::follow && standing && S_ISLNK(here.st_mode) &&
                  here.st_uid != ::geteuid();
  if (replacesLink_ && options.links == Links::refuseForeign) {
    errno = ELOOP;
    return false;
  }
  struct stat st {};
  const bool found = !replacesLink_ && ::stat(name.c_str(), &st) == 0;
  if (!found && !replacesLink_ && errno != ENOENT) return false;
  if (options.expect && (!found || FileId{st.st_dev, st.st_ino} != *options.expect)) {
    errno = ESTALE;
    return false;
  }
  target_ = name;
  char resolved[PATH_MAX];
  if (found && ::realpath(name.c_str(), resolved) != nullptr) target_ = resolved;
  if (!found && !replacesLink_) target_ = linkDestination(name);
  if (found && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (found && !S_ISREG(st.st_mode)) {
    if (!options.direct) {
      errno = ENOTSUP;
      return false;
    }
    fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return false;
    road_ = Road::direct;
    return true;
  }
  // A read-only file is refused as on DOS, also when running as root.
  if (found && ((st.st_mode & S_IWUSR) == 0 || ::access(target_.c_str(), W_OK) != 0)) {
    errno = EACCES;
    return false;
  }
  if (found && options.ownMode) {
    // The file must end up the user's own: another user's file is replaced,
    // never rewritten, and so is one with other names where they may not
    // keep it.
    const bool own = st.st_uid == ::geteuid();
    if (st.st_nlink > 1 && !options.singleName) {
      if (own) return openInPlace();
      errno = EPERM;
      return false;
    }
    if (openReplacing(nullptr)) return true;
    if (!own || st.st_nlink > 1) return false;
    return openInPlace();
  }
  // A file with other names keeps them only when written in place.
  if (found && st.st_nlink > 1) return openInPlace();
  if (openReplacing(found ? &st : nullptr)) return true;
  if (!found) return false;
  // No new file can stand in for it here: a directory closed to new files,
  // or another user's file whose owner a new file cannot be given.
  return openInPlace();
}

bool Writer::openReplacing(const struct stat* old) {
  const std::string prefix = prefixOf(target_);
#ifdef O_TMPFILE
  // Linked into the directory only at the commit; /proc names it for linkat.
  if (anonymousTemporaries && ::access("/proc/self/fd", X_OK) == 0) {
    fd_ = ::open(directoryOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                 old != nullptr ? 0600 : 0666);
    anonymous_ = fd_ >= 0;
    // Held from the start: the name it gets at the commit is locked with it.
    if (anonymous_) (void)::flock(fd_, LOCK_EX);
  }
#endif
  if (fd_ < 0) {
    std::string pattern = besideName(target_, kCopyingMark);
    fd_ = createLocked(pattern);
    if (fd_ < 0) return false;
    temporary_ = pattern;
    slot_ = keepName(temporary_);
    if (old == nullptr) {
      // A new file gets the permissions any new file would get.
      const mode_t mask = ::umask(0);
      ::umask(mask);
      (void)::fchmod(fd_, 0666 & ~mask);
    }
  }
  if (options_.ownMode ? ::fchmod(fd_, *options_.ownMode & 07777) != 0
                       : old != nullptr && !takeOver(target_, *old, fd_)) {
    abandon();
    return false;
  }
  road_ = Road::replace;
  return true;
}

bool Writer::openInPlace() {
  // Without waiting: what stands there now may have become a pipe. The
  // target is where the links were followed to; a link put there since is
  // not followed where the caller guards against links.
  const int noFollow = options_.links != Links::follow ? O_NOFOLLOW : 0;
  fd_ = ::open(target_.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow);
  if (fd_ < 0) return false;
  struct stat st {};
  const int flags = ::fcntl(fd_, F_GETFL);
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = S_ISREG(st.st_mode) ? errno : ENOTSUP;
    abandon();
    errno = error;
    return false;
  }
  // What was checked by name holds for the file opened.
  int error = 0;
  if (options_.expect && FileId{st.st_dev, st.st_ino} != *options_.expect) {
    error = ESTALE;
  } else if (options_.ownMode &&
             (st.st_uid != ::geteuid() || (options_.singleName && st.st_nlink > 1))) {
    error = EPERM;
  } else if (options_.ownMode && ::fchmod(fd_, *options_.ownMode & 07777) != 0) {
    error = errno;
  }
  if (error != 0) {
    abandon();
    errno = error;
    return false;
  }
  road_ = Road::inPlace;
  return true;
}

bool Writer::write(std::string_view bytes) {
  if (road_ == Road::none) return fail(EBADF);
  if (error_ != 0) return fail(error_);
  if (road_ == Road::inPlace) {
    if (bytes.size() > kInPlaceLimit - staged_.size()) return fail(EFBIG);
    staged_.append(bytes);
    return true;
  }
  if (!base::writeAll(fd_, bytes, options_.interrupted)) {
    const int error = errno;
    // What was written is of no use now; its room goes back at once.
    if (road_ == Road::replace) release();
    return fail(error);
  }
  if (road_ == Road::replace && options_.durable) {
    written_ += bytes.size();
    if (written_ - writtenOut_ >= kWriteOutEvery) {
      startWriteOut(fd_, writtenOut_, written_);
      writtenOut_ = written_;
    }
  }
  return true;
}

bool Writer::commit() {
  if (road_ == Road::none) return fail(EBADF);
  bool ok = error_ == 0;
  if (ok) {
    switch (road_) {
      case Road::direct:
        ok = ::close(fd_) == 0 || fail(errno);
        fd_ = -1;
        break;
      case Road::replace:
        ok = commitReplacing();
        break;
      case Road::inPlace:
        ok = commitInPlace();
        break;
      case Road::none:
        break;
    }
  }
  abandon();
  if (!ok) errno = error_;
  return ok;
}

bool Writer::commitReplacing() {
  if (options_.durable && ::fsync(fd_) != 0) return fail(errno);
  // Between naming the new file and the rename, a signal would leave the
  // name behind.
  SignalsHeld held;
  if (anonymous_) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    const std::string prefix = besideName(target_, kNewMark);
    for (int tries = 0; temporary_.empty(); ++tries) {
      const std::string name = prefix + randomSuffix();
      if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temporary_ = name;
        slot_ = keepName(temporary_);
      } else if (errno != EEXIST || tries == 100) {
        return fail(errno);
      }
    }
  }
  if (!anonymous_) {
    // All of it is written (and on disk, when durable): it takes the mark
    // of a whole new text.
    const std::string whole =
        temporary_.substr(0, temporary_.size() - kRandomLength - std::strlen(kCopyingMark)) +
        kNewMark + temporary_.substr(temporary_.size() - kRandomLength);
    if (::rename(temporary_.c_str(), whole.c_str()) != 0) return fail(errno);
    forgetName(slot_);
    temporary_ = whole;
    slot_ = keepName(temporary_);
  }
  const int fd = fd_;
  fd_ = -1;
  // The lock stays on the named file until it has taken the target's place.
  const UniqueFd lock(::dup(fd));
  if (::close(fd) != 0) return fail(errno);
  if (!stillTheTarget()) return fail(errno);
  if (options_.reached != nullptr) options_.reached(Stage::renaming);
  if (options_.createOnly) {
    // A second name, made only where there is none: nothing that came
    // meanwhile is replaced.
    if (::link(temporary_.c_str(), target_.c_str()) != 0) return fail(errno);
    ::unlink(temporary_.c_str());
  } else if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    return fail(errno);
  }
  forgetName(slot_);
  temporary_.clear();
  if (options_.durable) syncDirectory(directoryOf(target_));
  return true;
}

namespace {

// The old bytes of a file about to be rewritten in place, on disk under a
// name of their own until the new bytes are: a kill or a power loss in the
// middle of the rewrite leaves the whole old text there for a later run.
class OldBytesCopy {
 public:
  OldBytesCopy(const std::string& target, const struct stat& st, std::string_view old,
               const std::string& keepDir, void (*reached)(Stage)) {
    if (!tryAt(besideName(target, kOldMark), prefixOf(target), old, reached) && !keepDir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(keepDir).parent_path(), ec);
      (void)::mkdir(keepDir.c_str(), 0700);
      (void)tryAt(copyNameIn(keepDir, st), keepDir, old, reached);
    }
  }
  ~OldBytesCopy() {
    // Called only once the target holds a whole text again, old or new.
    if (!path_.empty()) ::unlink(path_.c_str());
    if (fd_ >= 0) ::close(fd_);
  }
  OldBytesCopy(const OldBytesCopy&) = delete;
  OldBytesCopy& operator=(const OldBytesCopy&) = delete;

 private:
  // `pattern` ends in the old mark; the bytes go to a file of the copying
  // mark first, which gets its final name once they are on disk.
  bool tryAt(const std::string& pattern, const std::string& dir, std::string_view old,
             void (*reached)(Stage)) {
    std::string copying = pattern.substr(0, pattern.size() - std::strlen(kOldMark)) + kCopyingMark;
    const int fd = createLocked(copying);
    if (fd < 0) return false;
    if (reached != nullptr) reached(Stage::copying);
    std::string name;
    if (base::writeAllAt(fd, old, 0) && ::fsync(fd) == 0) {
      for (int tries = 0; name.empty() && tries < 100; ++tries) {
        const std::string candidate = pattern + randomSuffix();
        // A link never replaces a file of that name; where the file system
        // has no links, a rename (its name being random) does as well.
        if (::link(copying.c_str(), candidate.c_str()) == 0) {
          ::unlink(copying.c_str());
          name = candidate;
        } else if (errno != EEXIST && ::rename(copying.c_str(), candidate.c_str()) == 0) {
          name = candidate;
        } else if (errno != EEXIST) {
          break;
        }
      }
    }
    if (name.empty()) {
      ::unlink(copying.c_str());
      ::close(fd);
      return false;
    }
    syncDirectory(dir);
    fd_ = fd;
    path_ = name;
    return true;
  }

  std::string path_;
  int fd_ = -1;
};

}  // namespace

// Whatever now stands at the target must still be a file to replace, and
// the one expected; false with errno set when not.
bool Writer::stillTheTarget() {
  struct stat st {};
  // A link being replaced is looked at, not followed.
  const bool there =
      (replacesLink_ ? ::lstat(target_.c_str(), &st) : ::stat(target_.c_str(), &st)) == 0;
  if (!there && errno != ENOENT) return false;
  if (options_.expect && (!there || FileId{st.st_dev, st.st_ino} != *options_.expect)) {
    errno = ESTALE;
    return false;
  }
  if (there && !(S_ISREG(st.st_mode) || (replacesLink_ && S_ISLNK(st.st_mode)))) {
    errno = EEXIST;
    return false;
  }
  return true;
}

bool Writer::commitInPlace() {
  // Reading the old content, rewriting and perhaps restoring go through to
  // the end whatever signal comes.
  SignalsHeld held;
  struct stat before {};
  if (::fstat(fd_, &before) != 0) return fail(errno);
  if (static_cast<std::size_t>(before.st_size) > kInPlaceLimit) return fail(EFBIG);
  std::string old;
  if (!readWhole(fd_, old)) return fail(errno);
  struct stat after {};
  if (::fstat(fd_, &after) != 0) return fail(errno);
  // The copy is good only if it is all of the file as it stands.
  if (old.size() != static_cast<std::size_t>(before.st_size) || after.st_size != before.st_size ||
      !sameModificationTime(before, after)) {
    return fail(EAGAIN);
  }
  const auto oldSize = static_cast<off_t>(old.size());
  const auto newSize = static_cast<off_t>(staged_.size());
  // Where no place takes the copy the rewrite goes ahead as before: the
  // copy guards against a kill, and refusing the save would lose more.
  const OldBytesCopy copy(target_, before, old, options_.keepDir, options_.reached);
  if (options_.reached != nullptr) options_.reached(Stage::rewriting);
  // A failed save leaves no trace, not even in the file's time, which a
  // backup or make would act on.
  const auto restoreTime = [&] {
#ifdef __APPLE__
    const struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtimespec};
#else
    const struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
#endif
    (void)::futimens(fd_, times);
  };
  if (!reserve(fd_, oldSize, newSize)) {
    const int error = errno;
    restoreTime();
    return fail(error);
  }
  if (base::writeAllAt(fd_, staged_, 0) && ::ftruncate(fd_, newSize) == 0 && ::fsync(fd_) == 0)
    return true;
  const int error = errno;
  // The old content goes back over what was written: its own blocks are
  // still there, so this needs no new room.
  if (base::writeAllAt(fd_, old, 0) && ::ftruncate(fd_, oldSize) == 0) {
    restoreTime();
    (void)::fsync(fd_);
  }
  return fail(error);
}

void Writer::dropTemporary() {
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  forgetName(slot_);
  temporary_.clear();
}

void Writer::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  dropTemporary();
  std::string().swap(staged_);
  anonymous_ = false;
  written_ = writtenOut_ = 0;
}

void Writer::abandon() {
  release();
  road_ = Road::none;
}

std::vector<Leftover> leftovers(const std::string& target, const std::string& keepDir) {
  std::string path = target;
  char resolved[PATH_MAX];
  if (::realpath(target.c_str(), resolved) != nullptr) path = resolved;
  std::vector<std::string> candidates;
  const auto gather = [&](const std::string& dir, const std::string& start) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.size() == start.size() + kRandomLength && name.starts_with(start)) {
        candidates.push_back(entry.path().string());
      }
    }
  };
  for (const char* mark : {kNewMark, kOldMark, kCopyingMark}) {
    const std::string beside = besideName(path, mark);
    gather(directoryOf(path), beside.substr(prefixOf(path).size()));
  }
  struct stat st {};
  if (!keepDir.empty() && ::stat(path.c_str(), &st) == 0) {
    const std::string name = copyNameIn(keepDir, st);
    gather(keepDir, name.substr(keepDir.size() + 1));
    const std::string copying = name.substr(0, name.size() - std::strlen(kOldMark)) + kCopyingMark;
    gather(keepDir, copying.substr(keepDir.size() + 1));
  }
  std::vector<Leftover> found;
  for (const std::string& candidate : candidates) {
    const UniqueFd fd(::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat cst {};
    if (fd.get() < 0 || ::fstat(fd.get(), &cst) != 0 || !S_ISREG(cst.st_mode)) continue;
    // A writer still at work holds its lock.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // A copy cut short before it was whole: the target was not touched yet.
    if (candidate.find(kCopyingMark) != std::string::npos) {
      ::unlink(candidate.c_str());
      continue;
    }
    const bool oldBytes = candidate.find(kOldMark) != std::string::npos;
    found.push_back(Leftover{candidate, oldBytes});
  }
  return found;
}

void syncDirectory(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);  // a file system that cannot sync a directory has no more to give
  ::close(fd);
}

std::string fittingName(const std::string& dir, std::string base, std::size_t suffixLength) {
  long max = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  if (max <= 0) max = NAME_MAX;
  const auto longest = static_cast<std::size_t>(max);
  const std::size_t room = longest > suffixLength ? longest - suffixLength : 1;
  if (base.size() <= room) return base;
  std::size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
  base.resize(cut);
  return base;
}

bool isForeignLink(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid != ::geteuid();
}

void removeTemporaries() noexcept {
  for (Slot& slot : slots) {
    if (slot.used.load()) ::unlink(slot.path);
  }
}

void removeTemporariesOnSignals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction old {};
    // An ignored signal stays ignored (a command run in the background or
    // under nohup).
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = endBySignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(sig, &action, nullptr);
  }
}

void useAnonymousTemporaries(bool use) {
  anonymousTemporaries = use;
}

}  // namespace eluvir::savefile
