#pragma once
// Terminal key decoding: the bytes a terminal sends for a key press become the
// PC key codes the program reads (a character byte, or 0 and a scan code).
//
// The decoder is a plain object fed with bytes and the time they arrived; it
// never reads a terminal itself, so every terminal's sequences, split reads and
// the lone-Esc timeout can be tested with bytes and clock values alone.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace eluvir::platform {

/// Turns the bytes a terminal sends into PC keys (table-driven; bytes and time in, keys out).
///
/// Decoding rules:
/// - A byte string in the table becomes its key. When the bytes so far could
///   still grow into a longer table entry, the decoder waits for more until
///   `escTimeout` has passed since the last byte arrived.
/// - An Esc that starts no complete sequence within the timeout is the Esc key;
///   Esc followed by a letter or digit in time is the Alt form of it.
/// - A well-formed escape sequence that is not in the table (CSI, SS3, the
///   console's `\e[[X`, Esc plus a printable byte) is dropped whole, so no
///   part of it ever arrives as typed keys.
/// - Bytes 1..127 that start no table entry are their own keys; byte 0 is dropped.
/// - A UTF-8 character becomes `mapChar(codepoint)`, or nothing when that gives
///   nothing; malformed UTF-8 bytes are dropped.
class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  /// One table row: the bytes a terminal sends and the PC key they stand for.
  struct Sequence {
    std::string bytes;
    Key key;
  };
  using CharMapper = std::function<std::optional<std::uint8_t>(char32_t)>;
  /// The string terminfo gives for a key capability name ("" when it has none).
  using KeyStringLookup = std::function<std::string(const char* capName)>;

  /// When two rows have the same bytes, the first one counts.
  KeyDecoder(std::vector<Sequence> table, CharMapper mapChar,
             std::chrono::milliseconds escTimeout = std::chrono::milliseconds(50));

  /// The table for the running terminal: terminfo's key strings (setupterm must have been
  /// called) plus the xterm modifier forms and the other terminals' common forms.
  /// `erase` is the terminal's erase character (termios VERASE): when it is ^H or
  /// DEL, it is the byte the Backspace key sends, whatever terminfo's kbs says.
  static std::vector<Sequence> terminalTable(std::optional<char> erase = std::nullopt);

  /// The table built from a terminal's key strings: `termName` is the terminal
  /// type (it decides how the shifted function keys are numbered) and `keyString`
  /// gives its terminfo key capabilities. The terminfo rows come first, then the
  /// forms common to the terminals the program knows.
  static std::vector<Sequence> tableFor(std::string_view termName,
                                        const KeyStringLookup& keyString,
                                        std::optional<char> erase = std::nullopt);

  /// The table for a terminal type read from the terminfo database, leaving the
  /// running terminal's set-up as it was; nullopt when the database lacks it.
  static std::optional<std::vector<Sequence>> tableForTerminalType(const std::string& termName);

  void feed(std::string_view bytes, Clock::time_point now);
  /// The next decoded key; nullopt: nothing decodable yet.
  std::optional<Key> next(Clock::time_point now);
  /// When a pending prefix is decided (nullopt when nothing is pending).
  std::optional<Clock::time_point> deadline() const;

 private:
  struct Match {
    std::size_t length = 0;  // longest table entry that begins the buffer, 0 for none
    Key key{};
    bool extendable = false;  // the buffer is a proper prefix of a longer entry
  };
  Match lookup(std::string_view buf) const;
  void decode(bool timedOut);
  void decodeFrom(std::string_view& rest, bool timedOut);
  void emit(Key key) { keys_.push_back(key); }

  std::map<std::string, Key, std::less<>> table_;
  std::size_t longest_ = 0;
  CharMapper mapChar_;
  std::chrono::milliseconds escTimeout_;
  std::string pending_;  // bytes received but not yet decided
  Clock::time_point lastArrival_{};
  bool skippingTail_ = false;  // inside an overlong sequence that is being dropped
  std::deque<Key> keys_;
};

}  // namespace eluvir::platform
