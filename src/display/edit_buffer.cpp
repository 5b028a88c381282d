#include "display/edit_buffer.h"

#include <algorithm>
#include <utility>

#include "tamil/font.h"

namespace eluvir::display {

EditBuffer::EditBuffer(std::string text, std::size_t capacity)
    : text_(std::move(text)), capacity_(capacity) {}

std::string_view EditBuffer::blockText() const {
  if (!block_.shown()) return {};
  return std::string_view(text_).substr(*block_.begin, *block_.end - *block_.begin);
}

void EditBuffer::beginStep(bool typing) {
  if (typing && typing_ && open_ && !steps_.empty()) return;
  typing_ = typing;
  // A step that changed nothing would make the undo key seem to do nothing.
  if (open_ && !steps_.empty() && steps_.back().changes.empty()) steps_.pop_back();
  steps_.push_back(Step{{}, cursor_, block_});
  if (steps_.size() > kUndoDepth) steps_.pop_front();
  open_ = true;
}

EditBuffer::Step& EditBuffer::openStep() {
  if (!open_ || steps_.empty()) beginStep();
  return steps_.back();
}

// Moves a position that stands behind a change at `pos`. `movesOn` says
// whether text inserted right at the position goes before it.
namespace {
std::size_t shifted(std::size_t mark, std::size_t pos, std::size_t removed, std::size_t inserted,
                    bool movesOn) {
  if (mark < pos || (mark == pos && !movesOn)) return mark;
  if (mark <= pos + removed)
    return removed == 0 ? mark + inserted : pos + (mark == pos ? 0 : inserted);
  return mark - removed + inserted;
}
}  // namespace

void EditBuffer::apply(std::size_t pos, std::size_t count, std::string_view bytes) {
  text_.replace(pos, count, bytes);
  // Text inserted at the block's beginning stays outside it, text inserted at
  // its end joins it: both ends move on over it. The cursor stays before it.
  if (block_.begin) *block_.begin = shifted(*block_.begin, pos, count, bytes.size(), true);
  if (block_.end) *block_.end = shifted(*block_.end, pos, count, bytes.size(), true);
  cursor_ = shifted(cursor_, pos, count, bytes.size(), false);
  if (cursor_ > text_.size()) cursor_ = text_.size();
}

bool EditBuffer::insert(std::size_t pos, std::string_view bytes) {
  return replace(pos, 0, bytes);
}

void EditBuffer::erase(std::size_t pos, std::size_t count) {
  if (pos >= text_.size() || count == 0) return;
  if (count > text_.size() - pos) count = text_.size() - pos;
  (void)replace(pos, count, {});
}

bool EditBuffer::replace(std::size_t pos, std::size_t count, std::string_view bytes) {
  if (pos > text_.size()) pos = text_.size();
  if (count > text_.size() - pos) count = text_.size() - pos;
  if (text_.size() - count + bytes.size() > capacity_) return false;
  if (count == 0 && bytes.empty()) return true;
  Step& step = openStep();
  step.changes.push_back(Change{pos, text_.substr(pos, count), std::string(bytes)});
  apply(pos, count, bytes);
  return true;
}

void EditBuffer::eraseSyllableAt(std::size_t pos) {
  if (pos >= text_.size()) return;
  const std::size_t start = tamil::syllableStart(text_, pos);
  erase(start, tamil::syllableLength(text_, start));
}

void EditBuffer::eraseSyllableBefore(std::size_t pos) {
  if (pos == 0) return;
  const std::size_t start = tamil::syllableStart(text_, std::min(pos, text_.size()) - 1);
  erase(start, tamil::syllableLength(text_, start));
}

bool EditBuffer::undo() {
  while (!steps_.empty() && steps_.back().changes.empty()) steps_.pop_back();
  if (steps_.empty()) return false;
  const Step step = std::move(steps_.back());
  steps_.pop_back();
  for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it) {
    text_.replace(it->pos, it->inserted.size(), it->removed);
  }
  cursor_ = step.cursorBefore;
  block_ = step.blockBefore;
  open_ = false;
  typing_ = false;
  return true;
}

}  // namespace eluvir::display
