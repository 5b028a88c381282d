#pragma once
// The editor's working copy: one contiguous text that may grow up to a fixed
// capacity, the cursor, the marked block and the record of changes that the
// undo key walks back.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvir::display {

/// How many changes the undo key can take back.
inline constexpr std::size_t kUndoDepth = 100;

/// The marked block: its two ends as set by the user, and whether it is hidden.
struct Block {
  std::optional<std::size_t> begin, end;
  bool hidden = false;
  /// Both ends set, in order, and not hidden: the block is shown and the
  /// block keys act on it.
  bool shown() const { return begin && end && *begin < *end && !hidden; }
  friend bool operator==(const Block&, const Block&) = default;
};

/// The working copy with its cursor, block and undo record.
class EditBuffer {
 public:
  EditBuffer(std::string text, std::size_t capacity);

  const std::string& text() const { return text_; }
  std::size_t size() const { return text_.size(); }
  /// Bytes that may still be added before the copy is full.
  std::size_t room() const { return capacity_ - text_.size(); }

  std::size_t cursor() const { return cursor_; }
  void setCursor(std::size_t pos) { cursor_ = pos < text_.size() ? pos : text_.size(); }
  Block& block() { return block_; }
  const Block& block() const { return block_; }
  /// The text of the shown block, empty when none is.
  std::string_view blockText() const;

  /// Starts a new undo step holding every change until the next one. A
  /// typing step goes on collecting while the user keeps typing.
  void beginStep(bool typing = false);
  /// The user did something other than typing: the next typed character
  /// starts a step of its own.
  void breakTyping() { typing_ = false; }

  // Changes. Each goes into the open undo step and moves the cursor and the
  // block ends that stand behind it.
  /// Inserts `bytes` at `pos`; false, and nothing changes, when the copy
  /// would outgrow its capacity.
  [[nodiscard]] bool insert(std::size_t pos, std::string_view bytes);
  void erase(std::size_t pos, std::size_t count);
  /// Replaces `count` bytes at `pos`; false, and nothing changes, when the
  /// copy would outgrow its capacity.
  [[nodiscard]] bool replace(std::size_t pos, std::size_t count, std::string_view bytes);

  // Tamil a syllable at a time: the font code keeps a syllable in up to four
  // codes (கொ is e, க, aa), and a deletion of part of one leaves another
  // letter (கெ) or another word (காடு for கொடு).
  /// Del: erases the syllable at `pos`, all of it.
  void eraseSyllableAt(std::size_t pos);
  /// Backspace: erases the syllable before `pos`, all of it.
  void eraseSyllableBefore(std::size_t pos);

  /// Takes back the newest step: text, cursor and block as before it.
  /// False when there is nothing to take back.
  [[nodiscard]] bool undo();

 private:
  /// One primitive change: at `pos`, `removed` gave way to `inserted`.
  struct Change {
    std::size_t pos;
    std::string removed;
    std::string inserted;
  };
  /// What one undo takes back.
  struct Step {
    std::vector<Change> changes;
    std::size_t cursorBefore = 0;
    Block blockBefore;
  };
  void apply(std::size_t pos, std::size_t count, std::string_view bytes);
  Step& openStep();

  std::string text_;
  std::size_t capacity_;
  std::size_t cursor_ = 0;
  Block block_;
  std::deque<Step> steps_;
  bool typing_ = false;
  bool open_ = false;
};

}  // namespace eluvir::display
