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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "terminal/keys.h"

namespace eluvir::terminal {

/// How the terminal's bytes beyond ASCII are read: as UTF-8, or in the
/// character set the locale names (ISO-8859-1, KOI8-R, ...), so that what
/// is typed is read in the same set the screen is written in.
class InputCharset {
 public:
  static InputCharset utf8() { return InputCharset(); }
  /// The set named as nl_langinfo(CODESET) names it; UTF-8 when iconv does
  /// not know the name.
  static InputCharset named(const std::string& codeset);
  bool isUtf8() const { return !converter_; }

  /// One character at the start of `bytes` (whose first byte is above 127),
  /// as the UTF-8 decoder reports one whatever the set.
  base::Utf8Char read(std::string_view bytes) const;

 private:
  std::shared_ptr<void> converter_;  // an iconv descriptor; empty for UTF-8
};

/// Turns the bytes a terminal sends into PC keys and text (table-driven;
/// bytes and time in, keys and text out).
///
/// Decoding rules:
/// - A byte string in the table becomes its key. When the bytes so far could
///   still grow into a longer table entry, the decoder waits for more until
///   `escTimeout` has passed since the last byte arrived.
/// - An Esc that starts no complete sequence within the timeout is the Esc key.
///   Only `[` and `O` go on with a sequence: Esc before any other byte (a
///   letter, another Esc, the Esc of a sequence) is the Esc key and then that
///   key, in one arrival or two. An Alt form (Esc before a key, or the xterm
///   modifier with Alt) is read the same way, Esc and then the key: the
///   program gives Alt no meaning, and tmux and screen send an Esc typed
///   quickly before a key in exactly those forms, so two keys typed are two
///   keys read however quickly they came. `\eO` followed by silence is Esc
///   and that letter too.
/// - The terminal's answer to the probe (a status report asked for while an
///   Esc waits) means that everything sent before it has arrived: what waits
///   is decided at once, without the timeout.
/// - A well-formed escape sequence that is not in the table (CSI, SS3, the
///   console's `\e[[X`) is dropped whole, so no part of it ever arrives as
///   typed keys.
/// - Bytes 1..127 that start no table entry are their own keys; byte 0 is dropped.
/// - Characters beyond ASCII (read in the input charset) become Text, the
///   characters of one arrival together; bytes that make no character (any
///   byte above 127 in the C locale) become U+FFFD, which has no code and
///   is refused with the bell where it arrives.
/// - Everything between the paste marks of bracketed paste is one pasted
///   Text, whatever it holds (line ends, tabs, sequences); a paste whose
///   end mark never comes ends after kPasteSilence without a byte.
class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  /// One table row: the bytes a terminal sends and the PC key they stand for.
  struct Sequence {
    std::string bytes;
    Key key;
    /// An Alt form: the Esc key comes first, then `key`.
    bool afterEsc = false;
  };
  /// The string terminfo gives for a key capability name ("" when it has none).
  using KeyStringLookup = std::function<std::string(const char* capName)>;

  /// When two rows have the same bytes, the first one counts.
  KeyDecoder(std::vector<Sequence> table, std::chrono::milliseconds escTimeout = kDefaultEscDelay,
             InputCharset charset = InputCharset::utf8());

  /// The table for the running terminal: terminfo's key strings (setupterm must have been
  /// called) plus the xterm modifier forms and the other terminals' common forms.
  /// `erase` is the terminal's erase character (termios VERASE): when it is ^H or
  /// DEL, it is the byte the Backspace key sends, whatever terminfo's kbs says.
  static std::vector<Sequence> terminalTable(std::optional<char> erase = std::nullopt);

  /// The table built from a terminal's key strings: `termName` is the terminal
  /// type (it decides how the shifted function keys are numbered) and `keyString`
  /// gives its terminfo key capabilities. The terminfo rows come first, then the
  /// forms common to the terminals the program knows.
  static std::vector<Sequence> tableFor(std::string_view termName, const KeyStringLookup& keyString,
                                        std::optional<char> erase = std::nullopt);

  /// The table for a terminal type read from the terminfo database, leaving the
  /// running terminal's set-up as it was; nullopt when the database lacks it.
  static std::optional<std::vector<Sequence>> tableForTerminalType(const std::string& termName);

  void feed(std::string_view bytes, Clock::time_point now);
  /// The next decoded key or text; nullopt: nothing decodable yet.
  ///
  /// A key that came in one arrival behind an Esc key was typed after it:
  /// tmux and screen hold an Esc back for their escape time and then pass
  /// it on together with the key typed next. Such a key is no type-ahead of
  /// the screen the Esc leads to: only a read that waits for a key
  /// (`waiting`) takes it, so that the new screen's discarding of type-ahead
  /// (which reads without waiting) leaves it, and so does discard().
  std::optional<Input> next(Clock::time_point now, bool waiting = true);
  /// When a pending prefix is decided (nullopt when nothing is pending).
  std::optional<Clock::time_point> deadline() const;
  /// Forgets every key not yet taken and every byte not yet decided, a held
  /// lone Esc included: what was typed while the program was not listening
  /// (a child had the terminal) must not act afterwards. The keys that came
  /// behind an Esc key at the front stay (see next()).
  void discard();

  /// The lone-Esc timeout of ncurses' ESCDELAY (milliseconds): `value` as
  /// the environment gives it, the default when it is unset or no number.
  static std::chrono::milliseconds escDelay(const char* value);
  /// Long enough for a sequence split by a slow link: the terminals that
  /// answer the probe never make anyone wait for it.
  static constexpr std::chrono::milliseconds kDefaultEscDelay{1000};

  /// The probe: a status report request, and the terminal's answer to it.
  static constexpr std::string_view kProbe = "\x1b[5n", kProbeAnswer = "\x1b[0n";
  /// True when the console should send kProbe now: an Esc waits to be
  /// decided, the terminal answers probes, and none is on its way.
  bool wantsProbe() const;
  /// Notes that kProbe has been sent at `now`.
  void probeSent(Clock::time_point now);
  /// True while a probe sent is not answered and the terminal may still do
  /// so; the answer must not reach a child that has the terminal.
  bool awaitingAnswer(Clock::time_point now) const {
    return probeOutstanding_ && now < probeAt_ + escTimeout_;
  }
  /// True when all that waits is an Esc that came alone: the next byte
  /// decides it (see the decoding rules).
  bool holdsLoneEsc() const { return !pasting_ && pending_.size() == 1 && pending_[0] == '\x1b'; }
  /// Whether to probe at all (the terminal can answer a status report).
  void setProbing(bool on) { probing_ = on; }

  /// The marks around a paste (terminfo PS and PE; the xterm ones unless set).
  void setPasteMarks(std::string start, std::string end);
  /// How long a paste may fall silent before it counts as ended.
  static constexpr std::chrono::milliseconds kPasteSilence{2000};
  /// The most bytes one paste keeps; more is more than any text of the
  /// program can take, and is left out.
  static constexpr std::size_t kMaxPaste = 1 << 20;

 private:
  struct Row {
    Key key;
    bool afterEsc;
  };
  struct Match {
    std::size_t length = 0;  // longest table entry that begins the buffer, 0 for none
    Key key{};
    bool afterEsc = false;
    bool extendable = false;  // the buffer is a proper prefix of a longer entry
  };
  Match lookup(std::string_view buf) const;
  void decode(bool timedOut);
  void decodeFrom(std::string_view& rest, bool timedOut);
  void emit(Key key) {
    keys_.push_back({key, behindEsc_});
    if (key == charKey(ctl::kEsc)) behindEsc_ = true;
  }
  void push(Input input) { keys_.push_back({std::move(input), behindEsc_}); }
  void emit(const Match& m) {
    if (m.afterEsc) emit(charKey(ctl::kEsc));
    emit(m.key);
  }
  void emitChar(char32_t cp);
  void emitPaste();
  /// Where the first answer to the probe stands in the pending bytes, outside
  /// any paste; npos when there is none.
  std::size_t answerAt() const;
  void takeAnswers();
  void noteTime(Clock::time_point now);
  std::chrono::milliseconds timeout() const {
    return pasting_ ? std::max(escTimeout_, kPasteSilence) : escTimeout_;
  }

  std::map<std::string, Row, std::less<>> table_;
  std::size_t longest_ = 0;
  std::chrono::milliseconds escTimeout_;
  InputCharset charset_;
  std::string pending_;  // bytes received but not yet decided
  Clock::time_point lastArrival_{};
  bool skippingTail_ = false;  // inside an overlong sequence that is being dropped
  std::string pasteStart_ = "\x1b[200~", pasteEnd_ = "\x1b[201~";
  bool probing_ = false;
  bool probeOutstanding_ = false;
  Clock::time_point probeAt_{};
  bool pasting_ = false;  // between the paste marks
  std::string paste_;     // the bytes of the paste so far
  /// A decoded key, and whether it came in one arrival behind an Esc key.
  struct Queued {
    Input input;
    bool behindEsc;
  };
  std::deque<Queued> keys_;
  bool behindEsc_ = false;  // an Esc key was decoded from the newest arrival
};

}  // namespace eluvir::terminal
