#pragma once
// Writing a file so that a failure never damages what was there. The editor
// saves its documents through this, and scrivex writes its output through it.
//
// A regular file is written on one of two roads:
// - replace: the bytes go to a new file in the target's directory (an
//   anonymous one where the system has them, so that nothing is left behind
//   when the process dies), which takes the target's place by a rename once
//   all of it is on disk, carrying the target's mode, owner, group and
//   extended attributes (ACLs among them);
// - in place, where no new file can stand in for the target: it has other
//   hard links, its directory takes no new file, or the new file cannot be
//   given the target's owner, group or attributes. The new bytes are held
//   until the commit; then the old content is read and kept, the room for
//   the new size is reserved, and the target is rewritten. Any failure puts
//   the old content back and fails the write.
// A file its owner may not write is refused, also for root.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace eluvir::savefile {

/// How the bytes of a Writer reach its target.
enum class Road { none, replace, inPlace, direct };

/// The most an in-place write holds in memory: of the new bytes, and again
/// of the old ones it keeps to put back. A larger file is refused.
inline constexpr std::size_t kInPlaceLimit = std::size_t{64} << 20;

/// The moments of a commit that Options::reached tells of.
enum class Stage { rewriting, renaming };

/// What the caller allows.
struct Options {
  /// Devices, pipes and other files that are not regular files are opened
  /// and written directly when set, and refused when not.
  bool direct = false;
  /// A new file that takes the target's place is on disk first (fsync, and
  /// the directory after the rename), so that not even a crash of the system
  /// can leave the target damaged. Off: a file that can be made again (a
  /// conversion's output) takes the target's place as soon as all of it is
  /// written, which no process can see half done either, without waiting
  /// for the disk.
  bool durable = true;
  /// Asked when a write is interrupted by a signal; true ends the write,
  /// which then fails with EINTR. Null: the write goes on.
  bool (*interrupted)() = nullptr;
  /// Where an in-place write keeps its copy of the old bytes when the
  /// target's own directory takes no new file (empty: only beside it).
  std::string keepDir;
  /// Told at the two moments a kill leaves something behind (tests stop a
  /// process there): the old bytes of an in-place write are safe and the
  /// rewrite begins; a replacing write's new file has a name and the rename
  /// comes next.
  void (*reached)(Stage) = nullptr;
};

/// One write of a whole file: open, write the bytes, commit. Until the
/// commit has succeeded the target is as it was; a Writer dropped without
/// a commit leaves it so.
class Writer {
 public:
  Writer() = default;
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  /// Gets ready to write `name` (a symbolic link is followed: the file it
  /// names is written, or created when it leads nowhere yet). False, with
  /// errno set, when refused: a directory, a file that may not be written,
  /// a missing directory, or a file that is not regular without
  /// Options::direct.
  [[nodiscard]] bool open(const std::string& name, Options options = {});
  /// Adds bytes. A failure is kept: every later write and the commit fail.
  [[nodiscard]] bool write(std::string_view bytes);
  /// Puts what was written in place of the target. False, with errno set,
  /// when anything failed since the open; the target is then as it was.
  [[nodiscard]] bool commit();
  /// Lets go of what was written; the target stays as it was.
  void abandon();

  bool isOpen() const { return road_ != Road::none; }
  Road road() const { return road_; }
  /// The errno of the first failure, 0 while there was none.
  int error() const { return error_; }

 private:
  [[nodiscard]] bool fail(int error);
  [[nodiscard]] bool openReplacing(const struct stat* old);
  [[nodiscard]] bool openInPlace();
  [[nodiscard]] bool commitReplacing();
  [[nodiscard]] bool commitInPlace();
  void dropTemporary();
  void release();  // lets go of the file descriptor and any new file

  Road road_ = Road::none;
  Options options_;
  int fd_ = -1;
  int error_ = 0;
  std::string target_;          // the file written: the name, or where its links lead
  std::string temporary_;       // a named new file beside it, while there is one
  int slot_ = -1;               // its place among the names removed on a signal
  bool anonymous_ = false;      // the new file has no name until the commit
  std::string staged_;          // the new bytes of an in-place write
  std::size_t written_ = 0;     // bytes of a new file so far
  std::size_t writtenOut_ = 0;  // how many of them are on their way to disk
};

/// A file that a write cut short by a kill or a power loss left beside its
/// target (or in the directory of copies): the new bytes of a replacing
/// write that never took the target's place, or the copy of the old bytes
/// of an in-place write. No process holds it any more.
struct Leftover {
  std::string path;
  bool oldBytes = false;  // the copy of the old bytes; else the new ones
};

/// The leftovers of `target`: beside it, and in `keepDir` (see
/// Options::keepDir). What a writer still at work holds is not among them.
std::vector<Leftover> leftovers(const std::string& target, const std::string& keepDir = {});

/// Makes the entries of directory `dir` ("" for the current one) durable:
/// a file just made or renamed there keeps its name after a crash of the
/// system. Best effort: a rename or a new file is safe without it.
void syncDirectory(const std::string& dir);

/// `base` (a file name without directory) cut so that a name made of it and
/// `suffixLength` more bytes fits the longest name the directory `dir` takes
/// ("" for the current one): cut between UTF-8 characters, never inside one.
/// The names a program makes beside a file (its temporary, its emergency
/// copy) must exist also for a file whose own name is near that limit.
std::string fittingName(const std::string& dir, std::string base, std::size_t suffixLength);

/// Removes the named temporary files of the writers still open. Safe in a
/// signal handler: for a signal that ends the process.
void removeTemporaries() noexcept;

/// For a command whose SIGINT, SIGTERM, SIGHUP and SIGQUIT end it: those
/// that are not ignored remove the temporary files first, then end the
/// process as they would have.
void removeTemporariesOnSignals();

/// Whether anonymous new files are used where the system has them (they are
/// unless told otherwise); tests turn them off to try the named road.
void useAnonymousTemporaries(bool use);

}  // namespace eluvir::savefile
