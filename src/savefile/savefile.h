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
//
// A name that others may change under the writer (a fixed name in a shared
// directory, a document a link was put in place of) is written with the
// rules of Options: whose links are followed, whose file the result is and
// with which mode, and which file the name must still lead to.

#include <sys/types.h>

#include <cstddef>
#include <optional>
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
enum class Stage { copying, rewriting, renaming };

/// Which file a name leads to: the device and inode number of a file.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

/// What a symbolic link at the name is to the writer.
enum class Links {
  /// The file it names is written (or created, when it leads nowhere yet).
  follow,
  /// Followed only when it is the user's own (the effective user owns the
  /// link); a link of another user is refused with ELOOP.
  refuseForeign,
  /// Followed only when it is the user's own; a link of another user is
  /// itself replaced by the new file, and what it names is never touched.
  replaceForeign,
};

/// True when `name` is a symbolic link that another user than the effective
/// one owns: one put there by someone else.
bool isForeignLink(const std::string& name);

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
  /// Told at the moments a kill leaves something behind (tests stop a
  /// process there): the copy of an in-place write's old bytes has a file
  /// but not all of them yet; the old bytes are safe and the rewrite begins;
  /// a replacing write's new file has a name and the rename comes next.
  void (*reached)(Stage) = nullptr;

  /// How a symbolic link at the name is taken.
  Links links = Links::follow;
  /// Set to permission bits, for a copy of a text whose permissions it must
  /// not widen: the file written is the user's own with exactly these bits.
  /// An existing file is replaced without taking over its owner, group or
  /// attributes, and written in place (where it must be: other names, a
  /// directory closed to new files) only when it is the user's own; else
  /// the open fails.
  std::optional<mode_t> ownMode;
  /// With ownMode: a file with other names is replaced too, never written in
  /// place, and its other names keep the old content. For a fixed name in a
  /// shared directory, where a hard link put there leads to someone's file.
  bool singleName = false;
  /// Set: the file written must be this one (the file a document was read
  /// from). When the name leads to another file, or to none, at the open or
  /// just before the commit, the write fails with ESTALE and nothing is
  /// touched.
  std::optional<FileId> expect;
  /// Only a new file is made: when anything stands at the name (a link that
  /// leads nowhere among them), at the open or at the commit, the write fails
  /// with EEXIST and it is left alone.
  bool createOnly = false;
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

  /// Gets ready to write `name` (a symbolic link is taken as Options::links
  /// says). False, with errno set, when refused: a directory, a file that
  /// may not be written, a missing directory, a file that is not regular
  /// without Options::direct, or what the other options refuse.
  [[nodiscard]] bool open(const std::string& name, const Options& options = {});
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
  [[nodiscard]] bool stillTheTarget();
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
  bool replacesLink_ = false;   // target_ is a link of another user's, replaced itself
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
