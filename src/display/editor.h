#pragma once
// The full-screen editor: an edit of a text in the active window driven by
// cursor keys, function keys and the Ctrl-K and Ctrl-Q control-key
// families, with a status row, blocks, search and replace, help, undo, and
// other files edited or inserted through the program's own file services.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace eluvir::display {

class Display;

// The editor's memory rules. There is no DOS memory here: free working memory
// is always this much, and the byte limits follow from it.
/// Free working memory, as it is measured (never more than this).
inline constexpr std::size_t kFreeWorkingMemory = 65'376;
/// C0, the room before the working copy: free working memory less 1.
inline constexpr std::size_t kRoomBeforeCopy = kFreeWorkingMemory - 1;
/// A text of length L is taken only when L + kEditMargin < C0. (The other
/// rule, 5,000 bytes left free after the copy, always holds: measured after
/// the copy, free working memory is still at its cap.)
inline constexpr std::size_t kEditMargin = 20;
/// The longest text the editor takes: 65,354 bytes.
inline constexpr std::size_t kMaxEditText = kRoomBeforeCopy - kEditMargin - 1;
/// C, the capacity: the longest the working copy may grow. The memory rule
/// would let it reach 65,375 bytes, but a text that long could never be
/// opened again (nor a file saved from it): it grows to what the editor
/// takes, no more.
inline constexpr std::size_t kEditCapacity = kMaxEditText;

/// The key line shown on the message line while the editor runs.
inline constexpr const char* kEditorKeyLine =
    "F1:Help F3:Search F4:Subst F5:Copy F6:Move F7:Del F8:ExtEdit F9:ExtCopy F10:End";

/// A file edited whole with F8: its text, and whether its lines end in LF
/// alone on disk, so that it is written back the way it was.
struct OtherFile {
  std::string text;
  bool lfLines = false;
  /// The loader's own note of the file as it was read, handed back with the
  /// edit so that the save can tell whether another writer changed it.
  int stamp = -1;
};

/// What the name given to Ctrl-K W leads to.
enum class BlockTarget {
  none,         // nothing yet: the block makes a new file
  file,         // a file, which the block would replace
  beingEdited,  // a file being edited: the document, or one open with F8
};

/// What the editor needs of the file system for F8, F9 and Ctrl-K W; the state layer implements
/// it with the program's safe writing sequence. Each may fail (return nullopt/false): the editor
/// then says so in a one-line message and goes on editing.
class EditorFiles {
 public:
  virtual ~EditorFiles() = default;
  /// F9: the text as loadfiletext gives it.
  virtual std::optional<std::string> load(const std::string& name) = 0;
  /// F8: nullopt also when the file holds what its text would lose (a byte 0 or 26, a CR that
  /// ends no line), for the edit is written back over all of it. A file too large for the
  /// editor gives more text than the editor takes.
  virtual std::optional<OtherFile> loadOther(const std::string& name) = 0;
  /// Ctrl-K W: what `name` leads to; `editing` names the files open with F8.
  virtual BlockTarget blockTarget(const std::string& name,
                                  const std::vector<std::string>& editing) = 0;
  /// Ctrl-K W: a new text, lines ended in CR LF. Without `replace`, only
  /// where nothing stands yet: a file that came meanwhile is not replaced.
  [[nodiscard]] virtual bool save(const std::string& name, const std::string& text,
                                  bool replace) = 0;
  /// F8: the edited file back, with its own line ends.
  [[nodiscard]] virtual bool saveOther(const std::string& name, const OtherFile& file) = 0;
};

/// The window below the split screen's top edit, which can follow the
/// edit: after a pause in typing it shows the Tamil of the lines the edit
/// shows (by the hand-off's scheme) in place of the transliteration it was
/// given. Ctrl-K L switches it on and off; the choice stays for the next
/// edit that is handed the same one.
struct FollowingWindow {
  int number = 0;
  bool following = false;
};

/// How long typing must pause before the window below follows.
inline constexpr std::chrono::milliseconds kFollowPause{150};

/// True when a text of `length` bytes fits into the editor.
bool fitsEditor(std::size_t length);

/// Full-screen edit of `in` in the active window; returns the edited text. Never fails;
/// throws RunTimeError(2005) when `in` does not fit. `files` may be null (F8/F9 then say so).
/// `typedCodes`, when given, is set once codes above 127 were typed or pasted into the text
/// (Tamil in the font code), and left as it was otherwise. `below`, the split screen's lower
/// window, may be null (no window follows).
std::string edittext(Display& display, const std::string& in, EditorFiles* files,
                     bool* typedCodes = nullptr, FollowingWindow* below = nullptr);

}  // namespace eluvir::display
