#pragma once
// What screen tests share: key sequences from byte strings, and a run's
// screen on the scripted console with one catalogued window open.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "display/catalogue.h"
#include "display/display.h"
#include "terminal/keys.h"
#include "terminal/scripted_console.h"

namespace eluvir::testing_support {

/// The colour pair every run starts with: text attribute, frame attribute.
inline constexpr std::uint8_t kText = 27, kFrame = 124;

/// One key per byte.
inline std::vector<terminal::Key> keysOf(std::string_view bytes) {
  std::vector<terminal::Key> keys;
  keys.reserve(bytes.size());
  for (char c : bytes) keys.push_back(terminal::charKey(static_cast<std::uint8_t>(c)));
  return keys;
}

/// Two key sequences, one after the other.
inline std::vector<terminal::Key> operator+(std::vector<terminal::Key> a,
                                            const std::vector<terminal::Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

/// A run's screen on the scripted console, set up as at the start of a run,
/// with one catalogued window open in the start colours. `Self` is the test's
/// own screen type, which the key helpers hand back for chaining.
template <class Self>
struct WindowScreen {
  terminal::ScriptedConsole console;
  display::Display display{console};

  explicit WindowScreen(const display::WindowSpec& window) {
    display.screensetup();
    display.createwindow(window.number, kText, kFrame, window.title, window.top, window.left,
                         window.height, window.width);
  }
  Self& keys(std::initializer_list<terminal::Key> list) {
    for (terminal::Key k : list) console.type(k);
    return static_cast<Self&>(*this);
  }
  Self& keys(const std::string& bytes) {
    console.type(bytes);
    return static_cast<Self&>(*this);
  }
  /// What the console showed at the last key wait, `count` cells of a row.
  std::string shown(int row, int col, int count) const {
    return console.row(row).substr(static_cast<std::size_t>(col), static_cast<std::size_t>(count));
  }
};

}  // namespace eluvir::testing_support
