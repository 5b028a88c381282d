#include "state/files.h"
#include "state/rescue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include "base/fd_io.h"
#include "display/display.h"
#include "display/errors.h"
#include "os/break_signal.h"
#include "os/devices.h"
#include "savefile/savefile.h"

namespace eluvir::state {

namespace {

std::string lowered(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// DOS refused names with wildcard characters; so does this program, rather
// than create a file that a shell would take for a pattern. Control
// characters (a tab, a line end typed into the name) are refused the same
// way: no listing would show such a name as it is.
bool hasWildcard(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return name.find_first_of("*?") != std::string_view::npos;
}

// Opens a file to read as a document: a regular file only. A terminal (the
// one the program runs on among them), a pipe or another device would hold
// the open or the first read until someone typed or wrote, so none of them
// is waited for; like a directory, it is not a file to load. -1 when it
// cannot be had.
int openFileForReading(const std::string& name) {
  if (name.empty()) return -1;
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// FNV-1a, 64 bits: enough to tell another writer's bytes from the ones read.
constexpr std::uint64_t kHashStart = 14'695'981'039'346'656'037ULL;
std::uint64_t hashOn(std::uint64_t hash, std::string_view bytes) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1'099'511'628'211ULL;
  }
  return hash;
}

// The stamp of an open file, before its bytes are hashed.
FileStamp stampOpen(int fd) {
  FileStamp stamp;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return stamp;
  stamp.file = true;
  stamp.id = savefile::FileId{st.st_dev, st.st_ino};
  stamp.size = st.st_size;
#ifdef __APPLE__
  stamp.modifiedSec = st.st_mtimespec.tv_sec;
  stamp.modifiedNsec = st.st_mtimespec.tv_nsec;
#else
  stamp.modifiedSec = st.st_mtim.tv_sec;
  stamp.modifiedNsec = st.st_mtim.tv_nsec;
#endif
  stamp.mode = st.st_mode & 0777;
  return stamp;
}

// The most a stamp taken after a save hashes: all a document can hold.
constexpr std::size_t kMostHashed = 2 * (kMaxFileText + 1);

}  // namespace

// The DOS device names win over a file of the same name, as on DOS.
bool isDeviceName(std::string_view name) {
  const std::string n = lowered(name);
  return n == "con" || n == "prn" || n == "lpt1" || n == "com1";
}

namespace {

// The stamp of the file at `name`, its first `limit` bytes hashed.
FileStamp stampReading(const std::string& name, std::size_t limit) {
  if (isDeviceName(name)) return FileStamp{};
  const int fd = openFileForReading(name);
  if (fd < 0) return FileStamp{};
  FileStamp stamp = stampOpen(fd);
  std::string bytes;
  if (!base::readAll(fd, bytes, limit, os::breakSignalled)) stamp.file = false;
  ::close(fd);
  stamp.hash = hashOn(kHashStart, bytes);
  stamp.hashed = bytes.size();
  return stamp;
}

}  // namespace

FileStamp stampOf(const std::string& name) {
  return stampReading(name, kMostHashed);
}

Since changedSince(const std::string& name, const FileStamp& stamp) {
  if (!stamp.file) return Since::unchanged;
  struct stat here {};
  if (::lstat(name.c_str(), &here) != 0) return errno == ENOENT ? Since::gone : Since::changed;
  // The same file, unless its bytes say otherwise: a writer within the same
  // tick of the clock, or one that set the time back, leaves time and size.
  const FileStamp now = stampReading(name, stamp.hashed);
  const bool same = now.file && now.id == stamp.id && now.size == stamp.size &&
                    now.modifiedSec == stamp.modifiedSec &&
                    now.modifiedNsec == stamp.modifiedNsec && now.hashed == stamp.hashed &&
                    now.hash == stamp.hash;
  return same ? Since::unchanged : Since::changed;
}

bool canOpenForReading(const std::string& name) {
  if (isDeviceName(name)) return true;
  const int fd = openFileForReading(name);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool exists(const std::string& name) {
  if (isDeviceName(name)) return true;
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

std::optional<std::string> loadfiletext(const std::string& name, FileStamp* stamp) {
  // A device opens for reading and has nothing to read here: the printer and
  // the serial port give nothing back, and the console's keys belong to the
  // screens.
  if (stamp != nullptr) *stamp = FileStamp{};
  if (isDeviceName(name)) return std::string();
  const int fd = openFileForReading(name);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  FileStamp read = stampOpen(fd);
  read.hash = kHashStart;
  std::string text;
  text.reserve(std::min<std::size_t>(kMaxFileText,
                                     st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0));
  std::vector<char> chunk(kMaxFileText);
  bool failed = false;
  while (text.size() < kMaxFileText) {
    // Ask for no more than may still be taken, as the limit is counted in
    // kept bytes.
    const std::size_t room = kMaxFileText - text.size();
    // A break ends the reading; it is acted on at the next check.
    const ssize_t n = base::readSome(fd, chunk.data(), room, os::breakSignalled);
    if (n < 0) {
      failed = true;
      break;
    }
    // Only a read of nothing is the end: a read of nothing but CRs keeps
    // nothing, and the text goes on after it.
    if (n == 0) break;
    read.hash = hashOn(read.hash, std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    read.hashed += static_cast<std::size_t>(n);
    for (ssize_t i = 0; i < n; ++i) {
      if (chunk[static_cast<std::size_t>(i)] != '\r')
        text.push_back(chunk[static_cast<std::size_t>(i)]);
    }
  }
  ::close(fd);
  if (failed) return std::nullopt;
  if (stamp != nullptr) *stamp = read;
  const std::size_t cut = text.find_first_of(std::string_view("\x1a\0", 2));
  if (cut != std::string::npos) text.resize(cut);
  return text;
}

std::optional<WholeText> loadwholetext(const std::string& name, FileStamp* stamp,
                                       std::string* lost) {
  if (stamp != nullptr) *stamp = FileStamp{};
  if (isDeviceName(name)) return WholeText{};
  const int fd = openFileForReading(name);
  if (fd < 0) return std::nullopt;
  // Room for the most text taken, and one byte more, even if every line
  // ended in CR LF.
  std::string bytes;
  const std::size_t limit = kMostHashed;
  FileStamp taken = stampOpen(fd);
  // A break ends the reading; it is acted on at the next check.
  const bool read = base::readAll(fd, bytes, limit, os::breakSignalled);
  ::close(fd);
  if (!read) return std::nullopt;
  taken.hash = hashOn(kHashStart, bytes);
  taken.hashed = bytes.size();
  WholeText whole;
  bool crlf = false;
  bool lf = false;
  const auto refuse = [&](std::size_t at, const char* what, const char* loss) {
    if (lost != nullptr) {
      *lost = std::string("it holds ") + what + " at byte " + std::to_string(at + 1) + ", " + loss;
    }
    return std::nullopt;
  };
  for (std::size_t i = 0; i < bytes.size() && whole.text.size() <= kMaxFileText; ++i) {
    const char c = bytes[i];
    if (c == '\0') return refuse(i, "a byte 0", "where its text would end");
    if (c == '\x1a') return refuse(i, "a Ctrl-Z (byte 26)", "where its text would end");
    if (c == '\r') {
      if (i + 1 == bytes.size() && bytes.size() == limit) break;  // cut by the limit
      if (i + 1 == bytes.size() || bytes[i + 1] != '\n')
        return refuse(i, "a CR without a line feed", "which its text would drop");
      crlf = true;
      continue;
    }
    if (c == '\n' && (i == 0 || bytes[i - 1] != '\r')) lf = true;
    whole.text.push_back(c);
  }
  whole.ends = lf && !crlf ? LineEnds::lf : LineEnds::crlf;
  if (stamp != nullptr) *stamp = taken;
  return whole;
}

// What `files` is writing to, and how its bytes get there.
struct Files::OpenFile {
  enum class Kind { window, device, file } kind = Kind::file;
  std::unique_ptr<os::Device> device;
  savefile::Writer writer;
  std::string buffer;
  bool crlf = true;  // each byte 10 goes out as 13 10
  // A write that failed stays failed: the rest of the text is not written,
  // and the close reports it.
  bool failed = false;
};

Files::Files(display::Display& display, os::DeviceOpener* devices)
    : display_(display), devices_(devices) {}

Files::~Files() = default;

bool Files::createfile(const std::string& name, savefile::Options rules) {
  if (open_) throw display::RunTimeError(1010);
  auto file = std::make_unique<OpenFile>();
  const std::string device = lowered(name);
  if (device == "con") {
    file->kind = OpenFile::Kind::window;
  } else if (device == "prn" || device == "lpt1" || device == "com1") {
    if (devices_ == nullptr) return false;
    file->device = device == "com1" ? devices_->openSerial() : devices_->openPrinter();
    if (!file->device) return false;
    file->kind = OpenFile::Kind::device;
  } else {
    if (name.empty() || hasWildcard(name)) return false;
    // Only a regular file is a document: a terminal, a pipe or another device
    // (/dev/null, which would take the text and keep nothing, among them) is
    // refused as a directory is, and nothing waits for a reader.
    rules.interrupted = os::breakSignalled;
    rules.keepDir = rescueDirectory();
    if (!file->writer.open(name, rules)) return false;
    file->kind = OpenFile::Kind::file;
  }
  open_ = std::move(file);
  return true;
}

void Files::selectoutput(Output output) {
  if (output == Output::files && !open_) throw display::RunTimeError(1012);
  output_ = output;
}

bool Files::flush() {
  OpenFile& f = *open_;
  if (f.failed) return false;
  if (f.buffer.empty()) return true;
  std::string out;
  out.reserve(f.buffer.size() + f.buffer.size() / 8);
  for (char c : f.buffer) {
    if (c == '\n' && f.crlf) out.push_back('\r');
    out.push_back(c);
  }
  f.buffer.clear();
  bool ok = false;
  switch (f.kind) {
    case OpenFile::Kind::window:
      display_.writetext(out);
      ok = true;
      break;
    case OpenFile::Kind::device:
      ok = f.device->write(out);
      break;
    case OpenFile::Kind::file:
      ok = f.writer.write(out);
      break;
  }
  if (!ok) f.failed = true;
  return ok;
}

bool Files::writetext(std::string_view text) {
  if (output_ == Output::screen) {
    display_.writetext(text);
    return true;
  }
  OpenFile& f = *open_;
  if (f.failed) return false;
  for (char c : text) {
    if (c == '\0') break;  // texts end at byte 0
    f.buffer.push_back(c);
    if (f.buffer.size() == kFileBuffer && !flush()) return false;
  }
  return true;
}

bool Files::closefilehandle() {
  if (!open_) return true;
  bool ok = flush();
  std::unique_ptr<OpenFile> file = std::move(open_);
  if (output_ == Output::files) output_ = Output::screen;
  switch (file->kind) {
    case OpenFile::Kind::window:
      break;
    case OpenFile::Kind::device:
      ok = file->device->close() && ok;
      break;
    case OpenFile::Kind::file:
      // Nothing reaches the target unless all of it was written.
      ok = file->writer.commit() && ok;
      break;
  }
  return ok;
}

bool Files::writeTextFile(const std::string& name, std::string_view text, LineEnds ends,
                          savefile::Options rules) {
  if (!createfile(name, std::move(rules))) return false;
  open_->crlf = ends == LineEnds::crlf;
  selectoutput(Output::files);
  const bool written = writetext(text);
  const bool closed = closefilehandle();
  selectoutput(Output::screen);
  return written && closed;
}

void Files::closeAll() {
  // A file write cut short by the end of the run is abandoned: the target
  // keeps its old content instead of a part of the new one. Devices get
  // their buffered rest, as they would have.
  if (open_ && open_->kind == OpenFile::Kind::file) open_.reset();
  if (open_) (void)closefilehandle();
  output_ = Output::screen;
}

}  // namespace eluvir::state
