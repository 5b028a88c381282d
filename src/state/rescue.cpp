#include "state/rescue.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "base/fd_io.h"
#include "savefile/savefile.h"
#include "state/files.h"

namespace eluvir::state {

namespace {

// The text in the byte format of its file: each LF as CR LF (or LF alone for
// a file that had them so), and nothing from a byte 0 on, as a save writes it.
std::string onDisk(std::string_view text, LineEnds ends) {
  text = text.substr(0, text.find('\0'));
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n' && ends == LineEnds::crlf) out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// The suffix an emergency file's name adds to its document's, at its longest.
const std::string kRescueSuffix = ".eluvir-rescue-" + std::to_string(kMaxRescueFiles);

// Makes a new file at `path`, fills it with `fill` (false when a write
// fails) and makes sure its bytes are on disk. The file is created
// exclusively, so nothing there before is touched; a file made here that
// cannot be written whole is removed again. nullopt on success, else the
// errno of the failure (EEXIST when the name is taken).
std::optional<int> writeNew(const std::string& path, const std::function<bool(std::FILE*)>& fill) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return errno;
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return err;
  }
  int err = 0;
  errno = 0;
  if (!fill(file) || std::fflush(file) != 0 || ::fsync(fd) != 0) {
    err = errno != 0 ? errno : EIO;
  }
  if (std::fclose(file) != 0 && err == 0) err = errno != 0 ? errno : EIO;
  if (err == 0) return std::nullopt;
  ::unlink(path.c_str());
  return err;
}

bool put(std::FILE* file, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Tries the names "<base><tag><n>" in `dir` (ending in '/', or empty for the
// current directory); the path written, or the errno of the first failure
// that is not a taken name.
std::string tryDirectory(const std::string& dir, const std::string& base, const std::string& tag,
                         const std::function<bool(std::FILE*)>& fill, int& err) {
  // A long document name (80 Tamil letters are 240 bytes) is cut to leave room.
  const std::string longest = tag + std::to_string(kMaxRescueFiles);
  const std::string name = savefile::fittingName(dir, base, longest.size());
  for (int n = 1; n <= kMaxRescueFiles; ++n) {
    std::string path = dir + name + tag + std::to_string(n);
    const std::optional<int> failed = writeNew(path, fill);
    if (!failed) {
      savefile::syncDirectory(dir);
      return path;
    }
    if (*failed != EEXIST) {
      err = *failed;
      return {};
    }
  }
  err = EEXIST;
  return {};
}

std::string tryDirectory(const std::string& dir, const std::string& base, const std::string& bytes,
                         int& err) {
  return tryDirectory(
      dir, base, ".eluvir-rescue-", [&](std::FILE* file) { return put(file, bytes); }, err);
}

bool sameName(const std::string& name, const char* device) {
  return ::strcasecmp(name.c_str(), device) == 0;
}

}  // namespace

std::string rescueDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative setting counts as none, by the XDG base directory rules.
  if (state != nullptr && state[0] == '/') return std::string(state) + "/eluvir";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state/eluvir";
  return {};
}

Kept keepText(const std::string& document, std::string_view text, const std::string& fallbackDir,
              LineEnds ends) {
  const std::string bytes = onDisk(text, ends);
  const std::size_t slash = document.rfind('/');
  std::string base = slash == std::string::npos ? document : document.substr(slash + 1);
  if (base.empty()) base = "document";
  const std::string beside =
      slash == std::string::npos ? std::string() : document.substr(0, slash + 1);

  int err = 0;
  std::string path = tryDirectory(beside, base, bytes, err);
  if (!path.empty()) return Kept{path, {}};
  std::string why = "beside the document: " + std::string(std::strerror(err));
  if (fallbackDir.empty()) {
    why += "; no state directory (HOME is not set)";
  } else {
    // The state directory holds texts of every directory: it is its owner's alone.
    std::error_code ec;
    const std::filesystem::path dir(fallbackDir);
    if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
    if (::mkdir(fallbackDir.c_str(), 0700) != 0 && errno != EEXIST) {
      why += "; in " + fallbackDir + ": " + std::strerror(errno);
    } else {
      path = tryDirectory(fallbackDir + "/", base, bytes, err);
      if (!path.empty()) return Kept{path, {}};
      why += "; in " + fallbackDir + ": " + std::strerror(err);
    }
  }
  // Last, the directory the user started in, where the document is not: it
  // may well have room when the document's file system is full.
  if (!beside.empty()) {
    path = tryDirectory({}, base, bytes, err);
    if (!path.empty()) return Kept{path, {}};
    why += "; in the current directory: " + std::string(std::strerror(err));
  }
  return Kept{{}, why};
}

Kept keepOtherVersion(const std::string& document) {
  const int from = ::open(document.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  if (from < 0 || ::fstat(from, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno;
    if (from >= 0) ::close(from);
    if (from < 0 && err == ENOENT) return Kept{};  // nothing, or a link to nothing
    return Kept{{}, from < 0 ? std::strerror(err) : "it is not a regular file"};
  }
  const std::size_t slash = document.rfind('/');
  const std::string base = slash == std::string::npos ? document : document.substr(slash + 1);
  const std::string beside =
      slash == std::string::npos ? std::string() : document.substr(0, slash + 1);
  const auto copy = [&](std::FILE* to) {
    for (off_t at = 0;;) {
      std::string chunk;
      if (!base::readAllAt(from, at, chunk, std::size_t{1} << 16)) return false;
      if (chunk.empty()) return true;
      if (!put(to, chunk)) return false;
      at += static_cast<off_t>(chunk.size());
    }
  };
  int err = 0;
  std::string path = tryDirectory(beside, base, ".eluvir-other-", copy, err);
  ::close(from);
  if (path.empty()) return Kept{{}, std::strerror(err)};
  return Kept{path, {}};
}

Loss keepUnsaved(std::string event, const std::string& document, std::string_view text,
                 const std::string& fallbackDir, LineEnds ends) {
  Loss loss{std::move(event), document, false, {}};
  const std::string_view kept = text.substr(0, text.find('\0'));
  // A device reads back as nothing: only an empty text is safe there.
  if (const std::optional<std::string> there = loadfiletext(document); there && *there == kept) {
    loss.unchanged = true;
    return loss;
  }
  loss.kept = keepText(document, text, fallbackDir, ends);
  if (loss.kept.path.empty()) {
    // The hand-off's copy may be the one place that still has the text.
    if (const std::optional<std::string> copy = loadfiletext(kBackupDoc); copy && *copy == kept) {
      loss.inHandOffCopy = true;
    }
  }
  return loss;
}

namespace {

// The raw bytes of a file; nullopt when it cannot be read.
std::optional<std::string> rawBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  const bool read = base::readAll(fd, bytes);
  ::close(fd);
  if (!read) return std::nullopt;
  return bytes;
}

// Gives `path` the next free emergency name of `document` in its own
// directory, without ever replacing a file: the new name, or `path` itself
// when no name can be given.
std::string renameToRescue(const std::string& path, const std::string& document) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::size_t docSlash = document.rfind('/');
  const std::string base = docSlash == std::string::npos ? document : document.substr(docSlash + 1);
  const std::string name = savefile::fittingName(dir, base, kRescueSuffix.size());
  for (int n = 1; n <= kMaxRescueFiles; ++n) {
    std::string target = dir + name + ".eluvir-rescue-" + std::to_string(n);
    if (::link(path.c_str(), target.c_str()) == 0) {
      ::unlink(path.c_str());
      savefile::syncDirectory(dir);
      return target;
    }
    if (errno != EEXIST) break;
  }
  return path;
}

}  // namespace

void recoverInterruptedSaves(const std::string& document, std::vector<Loss>& losses,
                             const std::string& fallbackDir) {
  const std::vector<savefile::Leftover> found = savefile::leftovers(document, fallbackDir);
  if (found.empty()) return;
  const std::optional<std::string> now = rawBytes(document);
  for (const savefile::Leftover& leftover : found) {
    const std::optional<std::string> bytes = rawBytes(leftover.path);
    if (!bytes) continue;
    if (now && *bytes == *now) {
      ::unlink(leftover.path.c_str());
      continue;
    }
    Loss notice{};
    notice.document = document;
    notice.noticeOnly = true;
    notice.kept.path = renameToRescue(leftover.path, document);
    notice.event = "a save of " + document + " was cut short; " +
                   (leftover.oldBytes ? "the text it held before that save is in "
                                      : "the text that save was writing is in ") +
                   notice.kept.path;
    losses.push_back(std::move(notice));
  }
}

std::string describe(const Loss& loss) {
  if (loss.noticeOnly) return loss.event;
  if (loss.unchanged) {
    return loss.event + "; nothing was lost: " + loss.document + " already holds the text";
  }
  if (loss.kept.path.empty() && loss.inHandOffCopy) {
    return loss.event + "; no emergency file could be written (" + loss.kept.error +
           "); the text of " + loss.document + " is in " + kBackupDoc +
           " until the next run replaces it";
  }
  if (loss.kept.path.empty()) {
    return loss.event + "; the text of " + loss.document +
           " is lost: no emergency file could be written (" + loss.kept.error + ")";
  }
  return loss.event + "; the text of " + loss.document + " is in " + loss.kept.path;
}

std::string whyNotSaved(const std::string& name, int savedErrno) {
  if (sameName(name, "prn") || sameName(name, "lpt1")) return "no printer";
  if (sameName(name, "com1")) return "no serial port";
  if (savefile::isForeignLink(name)) return "it is a symbolic link of another user's";
  if (savedErrno == ESTALE) return "it was replaced during the save";
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "it is a directory";
    // Only regular files are documents (a pipe or a device put in its place).
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    // A file its owner may not write is refused, as on DOS, also for root.
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return "read-only";
    if (S_ISREG(st.st_mode) && ::access(name.c_str(), W_OK) != 0) {
      // A file system mounted read-only is not the file's own mode.
      return errno == EROFS ? std::strerror(EROFS) : "read-only";
    }
  }
  if (savedErrno != 0) return std::strerror(savedErrno);
  return "it could not be written";
}

}  // namespace eluvir::state
