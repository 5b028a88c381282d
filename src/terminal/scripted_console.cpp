/*
 * Plays a test's script back as console input and records what the program shows. The chained
 * calls append entries to one queue, and the read calls take them from its front, so input,
 * breaks, pauses and actions happen in the order queued. Output calls only update the stored grid,
 * cursor, flags and counters.
 */
#include "terminal/scripted_console.h"

namespace eluvir::terminal {

ScriptedConsole& ScriptedConsole::type(Key key) {
  script_.push_back({key, false, os::BreakCause::none, {}});
  return *this;
}

ScriptedConsole& ScriptedConsole::type(const std::string& bytes) {
  // The cast keeps a byte above 0x7F from turning negative where char is signed: 0xE0 goes in as
  // 224, not -32.
  for (char c : bytes) type(charKey(static_cast<std::uint8_t>(c)));
  return *this;
}

ScriptedConsole& ScriptedConsole::typeText(const std::string& utf8) {
  script_.push_back({Text{utf8, false}, false, os::BreakCause::none, {}});
  return *this;
}

ScriptedConsole& ScriptedConsole::paste(const std::string& utf8) {
  script_.push_back({Text{utf8, true}, false, os::BreakCause::none, {}});
  return *this;
}

ScriptedConsole& ScriptedConsole::typeAhead(Key key) {
  script_.push_back({key, true, os::BreakCause::none, {}});
  return *this;
}

ScriptedConsole& ScriptedConsole::typeAhead(const std::string& bytes) {
  for (char c : bytes) typeAhead(charKey(static_cast<std::uint8_t>(c)));
  return *this;
}

ScriptedConsole& ScriptedConsole::pressBreak() {
  // The empty key is a placeholder: readInput() returns no input for an entry with a break cause.
  script_.push_back({Key{}, false, os::BreakCause::interrupt, {}});
  return *this;
}

ScriptedConsole& ScriptedConsole::hangUp() {
  script_.push_back({Key{}, false, os::BreakCause::hangup, {}});
  return *this;
}

ScriptedConsole& ScriptedConsole::terminate() {
  script_.push_back({Key{}, false, os::BreakCause::terminate, {}});
  return *this;
}

void ScriptedConsole::present(const CellGrid& grid, Cursor cursor) {
  grid_ = grid;
  cursor_ = cursor;
  ++presents_;
}

ScriptedConsole& ScriptedConsole::then(std::function<void()> action) {
  Entry entry{Key{}, false, os::BreakCause::none, std::move(action)};
  script_.push_back(std::move(entry));
  return *this;
}

ScriptedConsole& ScriptedConsole::pause() {
  Entry entry{Key{}, false, os::BreakCause::none, {}};
  entry.pause = true;
  script_.push_back(std::move(entry));
  return *this;
}

// The limit is ignored and nothing sleeps; only a pause at the front counts as a timeout. An empty
// script throws ScriptExhausted through readInput(true).
std::optional<Input> ScriptedConsole::readInputWithin(std::chrono::milliseconds) {
  while (!script_.empty() && script_.front().action) {
    // Taken off the queue before it runs, so an action that reads or queues input does not meet
    // itself again.
    std::function<void()> action = std::move(script_.front().action);
    script_.pop_front();
    action();
  }
  if (!script_.empty() && script_.front().pause) {
    script_.pop_front();
    ++pausesSeen_;
    return std::nullopt;
  }
  return readInput(true);
}

std::optional<Input> ScriptedConsole::readInput(bool wait) {
  // The pause stays queued, hiding even type-ahead keys behind it until a wait removes it.
  if (!wait && !script_.empty() && script_.front().pause) return std::nullopt;
  while (wait && !script_.empty() && (script_.front().action || script_.front().pause)) {
    if (script_.front().pause) {
      script_.pop_front();
      continue;
    }
    std::function<void()> action = std::move(script_.front().action);
    script_.pop_front();
    action();
  }
  if (script_.empty()) {
    if (wait) throw ScriptExhausted();
    return std::nullopt;
  }
  Entry entry = script_.front();
  if (!wait && entry.action) return std::nullopt;
  // Returning before the pop leaves the entry for a later wait.
  if (!wait && (!entry.ahead || entry.breaks != os::BreakCause::none)) return std::nullopt;
  script_.pop_front();
  // The first hang-up or termination sticks: interrupt, hangup, terminate in turn leave hangup.
  if (entry.breaks != os::BreakCause::none) {
    // A hang-up or termination counts over an interruption, as with signals.
    if (cause_ == os::BreakCause::none || cause_ == os::BreakCause::interrupt)
      cause_ = entry.breaks;
    return std::nullopt;
  }
  return entry.key;
}

void ScriptedConsole::suspend() {
  // A copy, so later presents leave it unchanged.
  atSuspend_.push_back(grid_);
  ++suspends_;
  suspended_ = true;
}

void ScriptedConsole::resume() {
  suspended_ = false;
}

void ScriptedConsole::finish(Cursor cursor) {
  cursor_ = cursor;
  finished_ = true;
}

}  // namespace eluvir::terminal
