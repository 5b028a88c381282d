#pragma once
// A console for tests: the keys come from a script, the grid goes into memory.

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "terminal/console.h"

namespace eluvir::terminal {

/// Thrown when the program waits for a key the script does not have; a test
/// that runs out of keys ends instead of hanging.
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("the key script is exhausted") {}
};

/// Console driven by a key script. Keys queued with type() are pressed only
/// when the program waits for a key, one per wait, as a person answers a
/// screen; keys queued with typeAhead() are already in the keyboard when the
/// program next looks, so a bell throws them away.
class ScriptedConsole : public Console {
 public:
  ScriptedConsole& type(Key key);
  ScriptedConsole& type(const std::string& bytes);  // one key per byte
  /// UTF-8 text as the terminal delivers what an input method sends.
  ScriptedConsole& typeText(const std::string& utf8);
  /// UTF-8 text as a paste arrives.
  ScriptedConsole& paste(const std::string& utf8);
  ScriptedConsole& typeAhead(Key key);
  ScriptedConsole& typeAhead(const std::string& bytes);
  ScriptedConsole& pressBreak();  // a break signal noted at that wait
  /// The terminal hanging up, or a termination, noted at that wait.
  ScriptedConsole& hangUp();
  ScriptedConsole& terminate();
  /// Runs `action` when a wait reaches this point of the script (a file
  /// removed while the program waits, say), then goes on with the next key.
  ScriptedConsole& then(std::function<void()> action);
  /// A pause in typing: a wait with a time limit (readInputWithin) that
  /// reaches it runs out; a wait without one, and a look at what is ready,
  /// pass over it as over nothing.
  ScriptedConsole& pause();

  void present(const CellGrid& grid, Cursor cursor) override;
  std::optional<Input> readInput(bool wait) override;
  std::optional<Input> readInputWithin(std::chrono::milliseconds limit) override;
  /// The Tamil font in a UTF-8 locale.
  const tamil::GlyphMap& glyphMap() const override { return map_; }
  const std::string& codeset() const override { return codeset_; }
  bool breakPending() override { return cause_ != os::BreakCause::none; }
  os::BreakCause breakCause() override { return cause_; }
  void bell() override { ++bells_; }
  void suspend() override;
  void resume() override;
  void finish(Cursor cursor) override;

  /// What the program showed last.
  const CellGrid& grid() const { return grid_; }
  Cursor cursor() const { return cursor_; }
  std::string screenText() const { return gridToString(grid_); }
  std::string row(int r) const { return rowText(grid_, r); }
  Cell cell(int r, int c) const { return grid_[r * kScreenCols + c]; }

  int bells() const { return bells_; }
  int presents() const { return presents_; }
  int suspends() const { return suspends_; }
  bool suspended() const { return suspended_; }
  bool finished() const { return finished_; }
  /// The grid as presented just before each suspend (what the child hid).
  const std::vector<CellGrid>& gridsAtSuspend() const { return atSuspend_; }
  std::size_t keysLeft() const { return script_.size(); }
  /// How many pauses ran out a timed wait.
  int pausesSeen() const { return pausesSeen_; }

 private:
  struct Entry {
    Input key;
    bool ahead = false;
    os::BreakCause breaks = os::BreakCause::none;
    std::function<void()> action;
    bool pause = false;
  };
  std::deque<Entry> script_;
  tamil::GlyphMap map_ = tamil::GlyphMap::tamilFont();
  std::string codeset_ = "UTF-8";
  CellGrid grid_{};
  Cursor cursor_{};
  std::vector<CellGrid> atSuspend_;
  int bells_ = 0;
  int presents_ = 0;
  int pausesSeen_ = 0;
  int suspends_ = 0;
  bool suspended_ = false;
  bool finished_ = false;
  os::BreakCause cause_ = os::BreakCause::none;
};

}  // namespace eluvir::terminal
