#pragma once
// The text files the document lives in: reading a whole file into a text, the
// one write handle `files` with its 1024-byte buffer, the current output
// (`screen` or `files`), and the device names "con", "prn", "lpt1", "com1".
//
// Writing a regular file never leaves it damaged (savefile::Writer): the
// text replaces the file, or is written over it, only when all of it could
// be written, and a failure leaves the file as it was. A read-only target is
// refused, as a DOS read-only file is.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "savefile/savefile.h"

namespace eluvir::display {
class Display;
}
namespace eluvir::os {
class Device;
class DeviceOpener;
}  // namespace eluvir::os

namespace eluvir::state {

/// The most text loadfiletext takes, counted after the CR bytes are dropped.
inline constexpr std::size_t kMaxFileText = 65'373;
/// The write buffer of the handle `files`.
inline constexpr std::size_t kFileBuffer = 1024;

/// The hand-off's fixed files in the current directory: the copy of the
/// document handed to the transliterator, and the Tamil it writes.
inline constexpr char kBackupDoc[] = "backup.doc";
inline constexpr char kBackupTam[] = "backup.tam";

/// Where writetext and newline go.
enum class Output { screen, files };

/// How the lines of a file end on disk: CR LF, as the program writes
/// documents, or LF alone.
enum class LineEnds { crlf, lf };

/// A file read whole for an edit that writes it back, and how its lines end.
struct WholeText {
  std::string text;
  LineEnds ends = LineEnds::crlf;
};

/// A file as it was read or written: which file it was, its size, time and
/// mode, and a hash of its bytes, so that a later save can tell whether
/// another program (or a second run) changed it meanwhile.
struct FileStamp {
  bool file = false;  // a regular file was read; false for a device name or none
  savefile::FileId id;
  std::int64_t size = 0;
  std::int64_t modifiedSec = 0;
  std::int64_t modifiedNsec = 0;
  std::uint32_t mode = 0;  // the permission bits
  std::uint64_t hash = 0;  // of the first `hashed` bytes
  std::size_t hashed = 0;
};

/// What became of a file since its stamp was taken.
enum class Since {
  unchanged,  // the same file with the same bytes (or no file was stamped)
  changed,    // other bytes, another file, a link or something else in its place
  gone,       // nothing stands at the name any more
};

/// Compares the file at `name` with `stamp`, reading it again.
Since changedSince(const std::string& name, const FileStamp& stamp);

/// The stamp of the file at `name` as it is now; `file` is false when no
/// regular file can be read there.
FileStamp stampOf(const std::string& name);

/// Reads a whole file the way the document is read: every byte 13 dropped,
/// cut at the first byte 26 and at the first byte 0, at most kMaxFileText
/// bytes. nullopt when it cannot be opened, is not a regular file (a
/// directory, a terminal, a pipe, another device), or a read fails or is
/// broken off. The DOS device names read as the empty text. `stamp`, when
/// given, gets the stamp of the file read.
std::optional<std::string> loadfiletext(const std::string& name, FileStamp* stamp = nullptr);

/// Reads a file for an edit that may write it back over the whole file: only
/// one that such an edit gives back as it was. nullopt when it cannot be
/// opened (as for loadfiletext) or holds what the text would lose: a byte 0,
/// a byte 26, or a CR that does not end a line; then `lost`, when given, says
/// which and where ("it holds a byte 0 at byte 12, where its text would
/// end"; bytes counted from 1). A file with more than kMaxFileText bytes of
/// text gives only its first kMaxFileText + 1 bytes, more than any edit
/// takes. `ends` is LineEnds::lf when every line ends in LF alone, else CR
/// LF. The DOS device names read as the empty text. `stamp`, when given,
/// gets the stamp of the file read.
std::optional<WholeText> loadwholetext(const std::string& name, FileStamp* stamp = nullptr,
                                       std::string* lost = nullptr);

/// True when `name` is one of the DOS device names, in any letter case.
bool isDeviceName(std::string_view name);

/// True when `name` names a regular file that can be opened for reading, or
/// is one of the DOS device names; a directory, a terminal, a pipe and any
/// other device cannot, and nothing waits to find it out.
bool canOpenForReading(const std::string& name);

/// True when something of that name is there: a file of any kind, readable or
/// not, or a symbolic link that leads to one. A link that leads nowhere is not
/// there: creating it creates the file it names.
bool exists(const std::string& name);

/// The handle `files` and the current output.
class Files {
 public:
  Files(display::Display& display, os::DeviceOpener* devices);
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  /// Opens `name` for writing under `files`. Fails when it cannot be created
  /// (bad name, missing directory, read-only file, no printer, something
  /// there that is not a regular file nor a DOS device name, or what
  /// `rules` refuse); run-time error 1010 when `files` is already open.
  [[nodiscard]] bool createfile(const std::string& name, savefile::Options rules = {});
  /// Makes `files` or `screen` the current output; run-time error 1012 when
  /// `files` is not open.
  void selectoutput(Output output);
  /// Writes the buffered rest and closes `files`; the output returns to
  /// `screen` if it was `files`. Fails when writing the rest fails (the
  /// handle is closed all the same and the target is left as it was).
  [[nodiscard]] bool closefilehandle();
  /// writetext and newline to the current output.
  [[nodiscard]] bool writetext(std::string_view text);
  [[nodiscard]] bool newline() { return writetext("\n"); }

  /// The fixed writing sequence of the program: createfile, selectoutput
  /// files, writetext, closefilehandle, selectoutput screen. When a step
  /// fails, `files` is closed and the output is `screen` again. Lines end in
  /// CR LF, or in LF alone for a file that had them so. `rules` say what
  /// may stand at the name and whose file the result is (savefile::Options).
  [[nodiscard]] bool writeTextFile(const std::string& name, std::string_view text,
                                   LineEnds ends = LineEnds::crlf, savefile::Options rules = {});

  /// The end of a run: whatever `files` still holds is written out and closed.
  void closeAll();

  bool isOpen() const { return open_ != nullptr; }
  Output current() const { return output_; }

 private:
  struct OpenFile;
  [[nodiscard]] bool flush();

  display::Display& display_;
  os::DeviceOpener* devices_;
  std::unique_ptr<OpenFile> open_;
  Output output_ = Output::screen;
};

}  // namespace eluvir::state
