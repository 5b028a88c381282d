#include "terminal/key_decoder.h"

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace eluvir::terminal {

namespace {

constexpr char kEscByte = '\x1b';
// What bytes that make no character of the input charset are read as: the
// replacement character, which no code stands for, so that the screen that
// gets it refuses it with the bell instead of a key vanishing unheard.
constexpr char32_t kUnreadable = 0xFFFD;
// A parameter run longer than this is no key sequence; what came so far is dropped.
constexpr std::size_t kMaxSequence = 256;

// PC enhanced-keyboard codes for the modified F11 and F12 that keys.h leaves out.
constexpr std::uint8_t kCtrlF11 = 137, kCtrlF12 = 138, kAltF11 = 139, kAltF12 = 140;

/// A function key in its four PC forms.
struct FunctionKey {
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr FunctionKey functionKey(int n) {  // n is 1..12
  if (n <= 10) {
    const auto i = static_cast<std::uint8_t>(n - 1);
    return {static_cast<std::uint8_t>(scan::kF1 + i), static_cast<std::uint8_t>(scan::kShiftF1 + i),
            static_cast<std::uint8_t>(scan::kCtrlF1 + i),
            static_cast<std::uint8_t>(scan::kAltF1 + i)};
  }
  if (n == 11) return {scan::kF11, scan::kShiftF11, kCtrlF11, kAltF11};
  return {scan::kF12, scan::kShiftF12, kCtrlF12, kAltF12};
}

/// A cursor or editing key: its plain PC code and its Ctrl form.
struct EditKey {
  std::uint8_t plain, ctrl;
};

constexpr EditKey kUp{scan::kUp, scan::kCtrlUp}, kDown{scan::kDown, scan::kCtrlDown},
    kLeft{scan::kLeft, scan::kCtrlLeft}, kRight{scan::kRight, scan::kCtrlRight},
    kHome{scan::kHome, scan::kCtrlHome}, kEnd{scan::kEnd, scan::kCtrlEnd},
    kPgUp{scan::kPgUp, scan::kCtrlPgUp}, kPgDn{scan::kPgDn, scan::kCtrlPgDn},
    kIns{scan::kIns, scan::kCtrlIns}, kDel{scan::kDel, scan::kCtrlDel};

// The xterm modifier parameter m is 1 + (1 Shift, 2 Alt, 4 Ctrl). The PC
// keyboard gives Alt precedence over Ctrl over Shift.
constexpr bool hasAlt(int m) {
  return ((m - 1) & 2) != 0;
}
constexpr bool hasCtrl(int m) {
  return ((m - 1) & 4) != 0;
}
constexpr bool hasShift(int m) {
  return ((m - 1) & 1) != 0;
}

/// A table row's key: the PC key, and whether an Esc comes before it.
struct RowKey {
  Key key;
  bool afterEsc = false;
};

// Alt with a key is Esc and then the key. The program gives no Alt key a
// meaning, and tmux and screen send an Esc typed quickly before a key as
// that key's Alt form: read so, the two keys typed are the two keys read.
RowKey modified(FunctionKey f, int m) {
  const bool alt = hasAlt(m);
  if (hasCtrl(m)) return {scanKey(f.ctrl), alt};
  if (hasShift(m)) return {scanKey(f.shift), alt};
  return {scanKey(f.plain), alt};
}

// Shift makes no difference to the cursor keys on the PC.
RowKey modified(EditKey k, int m) {
  return {scanKey(hasCtrl(m) ? k.ctrl : k.plain), hasAlt(m)};
}

/// Collects table rows; the first row for a byte string is the one that counts.
class TableBuilder {
 public:
  void add(std::string bytes, Key key) { add(std::move(bytes), RowKey{key}); }
  void add(std::string bytes, RowKey key) {
    if (!bytes.empty()) rows_.push_back({std::move(bytes), key.key, key.afterEsc});
  }
  std::vector<KeyDecoder::Sequence> take() { return std::move(rows_); }

 private:
  std::vector<KeyDecoder::Sequence> rows_;
};

std::string csi(std::string_view body) {
  return "\x1b[" + std::string(body);
}
std::string ss3(std::string_view body) {
  return "\x1bO" + std::string(body);
}

void addCommonForms(TableBuilder& t) {
  // Cursor keys with a letter final: CSI (normal mode) and SS3 (application
  // mode), the xterm modifier forms `\e[1;mX`, the older `\eOmX` (Konsole,
  // early xterm), and rxvt's `\e[a` (Shift) and `\eOa` (Ctrl) forms.
  const std::array<std::pair<char, EditKey>, 6> letterKeys{
      {{'A', kUp}, {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome}, {'F', kEnd}}};
  for (auto [fin, key] : letterKeys) {
    t.add(csi({&fin, 1}), scanKey(key.plain));
    t.add(ss3({&fin, 1}), scanKey(key.plain));
    for (int m = 2; m <= 8; ++m) {
      t.add(csi("1;" + std::to_string(m) + fin), modified(key, m));
      t.add(ss3(std::to_string(m) + fin), modified(key, m));
    }
  }
  const std::array<std::pair<char, EditKey>, 4> rxvtArrows{
      {{'a', kUp}, {'b', kDown}, {'c', kRight}, {'d', kLeft}}};
  for (auto [fin, key] : rxvtArrows) {
    t.add(csi({&fin, 1}), scanKey(key.plain));
    t.add(ss3({&fin, 1}), scanKey(key.ctrl));
  }

  // Editing keys with a number and `~`: VT220 numbering (1 Find as Home, 4
  // Select as End, as the Linux console, screen and tmux send them; 7 and 8 are
  // rxvt's Home and End), with xterm modifiers and rxvt's `^` Ctrl, `@`
  // Ctrl-Shift and `$` Shift finals.
  const std::array<std::pair<int, EditKey>, 8> tildeKeys{
      {{1, kHome}, {2, kIns}, {3, kDel}, {4, kEnd}, {5, kPgUp}, {6, kPgDn}, {7, kHome}, {8, kEnd}}};
  for (auto [n, key] : tildeKeys) {
    const std::string num = std::to_string(n);
    t.add(csi(num + "~"), scanKey(key.plain));
    for (int m = 2; m <= 8; ++m) t.add(csi(num + ";" + std::to_string(m) + "~"), modified(key, m));
    t.add(csi(num + "^"), scanKey(key.ctrl));
    t.add(csi(num + "@"), scanKey(key.ctrl));
    t.add(csi(num + "$"), scanKey(key.plain));
  }

  // F1..F4 as SS3 P..S, with the modifier forms `\e[1;mP` and `\eOmP`.
  for (int n = 1; n <= 4; ++n) {
    const char fin = static_cast<char>('P' + n - 1);
    const FunctionKey f = functionKey(n);
    t.add(ss3({&fin, 1}), scanKey(f.plain));
    for (int m = 2; m <= 8; ++m) {
      t.add(csi("1;" + std::to_string(m) + fin), modified(f, m));
      t.add(ss3(std::to_string(m) + fin), modified(f, m));
    }
  }
  // F1..F12 by number (F1..F5 as 11..15 in rxvt and the VT220 keyboard; kitty
  // sends its modified F3 as 13), with xterm modifiers and rxvt's `^`/`@`
  // Ctrl finals; rxvt's `$` is Shift on F11 and F12.
  const std::array<int, 12> fNumbers{11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int n = 1; n <= 12; ++n) {
    const FunctionKey f = functionKey(n);
    const std::string num = std::to_string(fNumbers[static_cast<std::size_t>(n - 1)]);
    t.add(csi(num + "~"), scanKey(f.plain));
    for (int m = 2; m <= 8; ++m) t.add(csi(num + ";" + std::to_string(m) + "~"), modified(f, m));
    t.add(csi(num + "^"), scanKey(f.ctrl));
    t.add(csi(num + "@"), scanKey(f.ctrl));
    if (n >= 11) t.add(csi(num + "$"), scanKey(f.shift));
  }
  // The Linux console's F1..F5.
  for (int n = 1; n <= 5; ++n) {
    const char fin = static_cast<char>('A' + n - 1);
    t.add(csi(std::string("[") + fin), scanKey(functionKey(n).plain));
  }
  t.add(csi("Z"), scanKey(scan::kShiftTab));

  // The keypad in application mode gives what its keys are labelled.
  t.add(ss3("M"), charKey(ctl::kEnter));
  const std::string keypadFinals = "jklmnopqrstuvwxyX";
  const std::string keypadChars = "*+,-./0123456789=";
  for (std::size_t i = 0; i < keypadFinals.size(); ++i)
    t.add(ss3(keypadFinals.substr(i, 1)), charKey(static_cast<std::uint8_t>(keypadChars[i])));
}

void addTerminfoForms(TableBuilder& t, std::string_view termName,
                      const KeyDecoder::KeyStringLookup& keyString, std::optional<char> erase) {
  // Single control bytes are left out except through kbs: a terminfo entry
  // that names ^H as a cursor key would otherwise take Backspace away.
  auto add = [&](const char* cap, Key key) {
    std::string s = keyString(cap);
    if (s.size() >= 2) t.add(std::move(s), key);
  };
  const std::array<std::pair<const char*, EditKey>, 10> editCaps{{{"kcuu1", kUp},
                                                                  {"kcud1", kDown},
                                                                  {"kcub1", kLeft},
                                                                  {"kcuf1", kRight},
                                                                  {"khome", kHome},
                                                                  {"kend", kEnd},
                                                                  {"kpp", kPgUp},
                                                                  {"knp", kPgDn},
                                                                  {"kich1", kIns},
                                                                  {"kdch1", kDel}}};
  for (auto [cap, key] : editCaps) add(cap, scanKey(key.plain));
  add("kfnd", scanKey(kHome.plain));
  add("kslt", scanKey(kEnd.plain));
  add("kcbt", scanKey(scan::kShiftTab));
  add("kent", charKey(ctl::kEnter));
  // Shifted editing keys (standard names) are the plain PC keys; the extended
  // names with 5 (Ctrl) and 6 (Ctrl-Shift) are the PC Ctrl forms.
  const std::array<std::pair<const char*, EditKey>, 10> modifiedCaps{{{"kLFT", kLeft},
                                                                      {"kRIT", kRight},
                                                                      {"kUP", kUp},
                                                                      {"kDN", kDown},
                                                                      {"kHOM", kHome},
                                                                      {"kEND", kEnd},
                                                                      {"kPRV", kPgUp},
                                                                      {"kNXT", kPgDn},
                                                                      {"kIC", kIns},
                                                                      {"kDC", kDel}}};
  for (auto [cap, key] : modifiedCaps) add(cap, scanKey(key.plain));
  add("kri", scanKey(kUp.plain));
  add("kind", scanKey(kDown.plain));
  for (const char* suffix : {"5", "6"})
    for (auto [cap, key] : modifiedCaps)
      add((std::string(cap) + suffix).c_str(), scanKey(key.ctrl));

  auto addF = [&](int capNumber, std::uint8_t scanCode) {
    std::string s = keyString(("kf" + std::to_string(capNumber)).c_str());
    // vt100-style entries name the keypad's application-mode keys (\EOl to
    // \EOy) as function keys; with the keypad in that mode they are its
    // digits and signs, which the common forms give them.
    const bool keypad =
        s.size() == 3 && s[0] == kEscByte && s[1] == 'O' && s[2] >= 'l' && s[2] <= 'y';
    if (s.size() >= 2 && !keypad) t.add(std::move(s), scanKey(scanCode));
  };
  for (int n = 1; n <= 12; ++n) addF(n, functionKey(n).plain);
  if (termName.starts_with("rxvt") || termName.starts_with("linux")) {
    // rxvt's and the Linux console's Shift-F1 and Shift-F2 are F11 and F12,
    // so their kf13..kf20 are Shift-F3..Shift-F10, then (rxvt) Shift-F11/F12
    // and Ctrl-F1..Ctrl-F12.
    for (int n = 3; n <= 12; ++n) addF(n + 10, functionKey(n).shift);
    for (int n = 1; n <= 12; ++n) addF(n + 22, functionKey(n).ctrl);
  } else {
    // The common numbering (xterm, tmux, screen): kf13..kf24 Shift,
    // kf25..kf36 Ctrl, kf49..kf60 Alt.
    for (int n = 1; n <= 12; ++n) {
      addF(n + 12, functionKey(n).shift);
      addF(n + 24, functionKey(n).ctrl);
      addF(n + 48, functionKey(n).alt);
    }
  }

  // The Backspace key arrives as PC Backspace 8, Ctrl-Backspace as 127. A
  // terminal whose Backspace sends DEL sends ^H for Ctrl-Backspace, so the two
  // bytes trade places; where Backspace sends ^H both bytes already mean what
  // the PC means. Ctrl-H then counts as Ctrl-Backspace on DEL terminals, as
  // the two keys send the same byte there. The tty's erase character says
  // which byte the key sends; terminfo's kbs is often wrong about it (vt100
  // says ^H while the terminals that answer to it send DEL), so it decides
  // only when the erase character is neither.
  const bool backspaceIsDel = erase == '\x7f' || (erase != '\b' && keyString("kbs") != "\b");
  if (backspaceIsDel) {
    t.add("\x7f", charKey(ctl::kBackspace));
    t.add("\b", charKey(ctl::kCtrlBackspace));
  }
}

enum class Unit { NeedMore, Complete, LoneEsc };

/// How far the escape sequence at the start of `b` reaches by its syntax alone.
struct Parsed {
  Unit unit;
  std::size_t length = 0;
  bool overlong = false;  // cut off at kMaxSequence: the rest is still to be skipped
};

bool isFinal(unsigned char x) {
  return x >= 0x40 && x <= 0x7e;
}

Parsed parseEscape(std::string_view b) {
  if (b.size() < 2) return {Unit::NeedMore};
  const auto c = static_cast<unsigned char>(b[1]);
  if (c == '[') {
    if (b.size() < 3) return {Unit::NeedMore};
    if (b[2] == '[') {  // the Linux console's `\e[[A`
      if (b.size() < 4) return {Unit::NeedMore};
      return {Unit::Complete, isFinal(static_cast<unsigned char>(b[3])) ? 4u : 3u};
    }
    for (std::size_t j = 2; j < b.size(); ++j) {
      const auto x = static_cast<unsigned char>(b[j]);
      // rxvt ends its Shift forms with `$`, an intermediate byte elsewhere.
      if (x == '$' || isFinal(x)) return {Unit::Complete, j + 1};
      if (x >= 0x20 && x <= 0x3f) {
        if (j + 1 >= kMaxSequence) return {Unit::Complete, j + 1, true};
        continue;
      }
      return {Unit::Complete, j};  // a byte that cannot be inside a sequence ends it
    }
    return {Unit::NeedMore};
  }
  if (c == 'O') {
    for (std::size_t j = 2; j < b.size(); ++j) {
      const auto x = static_cast<unsigned char>(b[j]);
      if ((x >= '0' && x <= '9') || x == ';') {
        if (j + 1 >= kMaxSequence) return {Unit::Complete, j + 1, true};
        continue;
      }
      return {Unit::Complete, isFinal(x) ? j + 1 : j};
    }
    return {Unit::NeedMore};
  }
  // Only `[` and `O` go on with a sequence: before anything else (another
  // Esc, a letter, a sequence's own Esc) the Esc is a key of its own.
  return {Unit::LoneEsc};
}

using Utf8 = base::Utf8Char;

bool isUtf8Name(std::string_view codeset) {
  std::string n;
  for (char c : codeset) {
    if (c != '-' && c != '_') n += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return n == "UTF8";
}

}  // namespace

InputCharset InputCharset::named(const std::string& codeset) {
  InputCharset charset;
  if (codeset.empty() || isUtf8Name(codeset)) return charset;
  iconv_t cd = iconv_open("UTF-32LE", codeset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return charset;
  charset.converter_ =
      std::shared_ptr<void>(cd, [](void* p) { iconv_close(static_cast<iconv_t>(p)); });
  return charset;
}

base::Utf8Char InputCharset::read(std::string_view bytes) const {
  if (!converter_) return base::readUtf8(bytes);
  const auto cd = static_cast<iconv_t>(converter_.get());
  // The shortest start of the bytes that makes one character.
  for (std::size_t n = 1; n <= std::min<std::size_t>(bytes.size(), 4); ++n) {
    (void)iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in(bytes.substr(0, n));
    char out[8];
    char* inPtr = in.data();
    std::size_t inLeft = n;
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (done != static_cast<std::size_t>(-1) && inLeft == 0) {
      if (outPtr - out < 4) return {Utf8::Kind::bad, n};  // a shift sequence, no character
      const auto* u = reinterpret_cast<const unsigned char*>(out);
      const char32_t cp = u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<char32_t>(u[3]) << 24);
      return {Utf8::Kind::ok, n, cp};
    }
    if (errno == EILSEQ) return {Utf8::Kind::bad, 1};
    // EINVAL: an incomplete character; one byte more may finish it.
  }
  return bytes.size() < 4 ? Utf8{} : Utf8{Utf8::Kind::bad, 1};
}

KeyDecoder::KeyDecoder(std::vector<Sequence> table, std::chrono::milliseconds escTimeout,
                       InputCharset charset)
    : escTimeout_(escTimeout), charset_(std::move(charset)) {
  for (auto& row : table) {
    longest_ = std::max(longest_, row.bytes.size());
    table_.emplace(std::move(row.bytes), Row{row.key, row.afterEsc});
  }
}

std::vector<KeyDecoder::Sequence> KeyDecoder::tableFor(std::string_view termName,
                                                       const KeyStringLookup& keyString,
                                                       std::optional<char> erase) {
  TableBuilder t;
  addTerminfoForms(t, termName, keyString, erase);
  addCommonForms(t);
  return t.take();
}

KeyDecoder::Match KeyDecoder::lookup(std::string_view buf) const {
  Match m;
  for (std::size_t len = std::min(longest_, buf.size()); len > 0; --len) {
    if (auto it = table_.find(buf.substr(0, len)); it != table_.end()) {
      m.length = len;
      m.key = it->second.key;
      m.afterEsc = it->second.afterEsc;
      break;
    }
  }
  if (buf.size() < longest_) {
    // Every entry that begins with buf sorts right at or after buf itself.
    auto it = table_.lower_bound(buf);
    if (it != table_.end() && it->first == buf) ++it;
    m.extendable = it != table_.end() && it->first.starts_with(buf);
  }
  return m;
}

void KeyDecoder::decode(bool timedOut) {
  if (timedOut) skippingTail_ = false;
  // Decoding walks a view and trims the buffer once at the end, so a long
  // paste costs no more than its length.
  std::string_view rest = pending_;
  decodeFrom(rest, timedOut);
  pending_.erase(0, pending_.size() - rest.size());
}

void KeyDecoder::decodeFrom(std::string_view& rest, bool timedOut) {
  while (!rest.empty() || (pasting_ && timedOut)) {
    if (pasting_) {
      const std::size_t end = rest.find(pasteEnd_);
      // Short of the end mark, a tail that could be its beginning waits.
      std::size_t take = end != std::string_view::npos ? end : rest.size();
      if (end == std::string_view::npos && !timedOut) {
        take = rest.size() > pasteEnd_.size() ? rest.size() - pasteEnd_.size() : 0;
      }
      paste_.append(rest.substr(0, std::min(take, kMaxPaste - std::min(kMaxPaste, paste_.size()))));
      rest.remove_prefix(take);
      if (end == std::string_view::npos && !timedOut) return;
      if (end != std::string_view::npos) rest.remove_prefix(pasteEnd_.size());
      emitPaste();
      continue;
    }
    if (!pasteStart_.empty() && rest.starts_with(pasteStart_)) {
      pasting_ = true;
      rest.remove_prefix(pasteStart_.size());
      continue;
    }
    if (skippingTail_) {
      // The tail of an overlong sequence goes up to its final byte, or to a
      // byte that cannot be part of it.
      const auto x = static_cast<unsigned char>(rest[0]);
      const bool parameter = x >= 0x20 && x <= 0x3f && x != '$';
      if (parameter || x == '$' || isFinal(x)) rest.remove_prefix(1);
      skippingTail_ = parameter;
      continue;
    }
    const Match m = lookup(rest);
    if (m.extendable && !timedOut) return;
    const auto b0 = static_cast<unsigned char>(rest[0]);
    if (b0 == static_cast<unsigned char>(kEscByte)) {
      const Parsed p = parseEscape(rest);
      if (p.unit == Unit::NeedMore && !timedOut) return;
      // A table row wins unless the bytes form a longer sequence by syntax:
      // `\eO` alone is Alt-O, `\eOx` is an (unknown) SS3 sequence.
      const bool tableWins =
          m.length > 0 &&
          (p.unit == Unit::LoneEsc || (p.unit == Unit::Complete && m.length >= p.length) ||
           (p.unit == Unit::NeedMore && m.length == rest.size()));
      if (tableWins) {
        emit(m);
        rest.remove_prefix(m.length);
      } else if (p.unit == Unit::Complete) {
        rest.remove_prefix(p.length);  // unknown: dropped whole
        skippingTail_ = p.overlong && !timedOut;
      } else if (p.unit == Unit::LoneEsc || rest.size() == 1 || rest == "\x1bO") {
        // `\eO` and then silence: Esc and the letter typed after it.
        emit(charKey(ctl::kEsc));
        rest.remove_prefix(1);
      } else {
        rest = {};  // a sequence the timeout cut short
      }
      continue;
    }
    if (m.length > 0) {
      emit(m);
      rest.remove_prefix(m.length);
      continue;
    }
    if (b0 < 0x80) {
      if (b0 != 0) emit(charKey(b0));
      rest.remove_prefix(1);
      continue;
    }
    const Utf8 u = charset_.read(rest);
    if (u.kind == Utf8::Kind::cutShort) {
      if (!timedOut) return;
      emitChar(kUnreadable);
      rest = {};
      continue;
    }
    emitChar(u.kind == Utf8::Kind::ok ? u.codepoint : kUnreadable);
    rest.remove_prefix(u.length);
  }
}

// Characters that arrive together stay together: an input method that
// sends a whole syllable at once delivers it as one text.
void KeyDecoder::emitChar(char32_t cp) {
  if (cp < 0x80 || (cp >= 0x80 && cp < 0xa0)) return;  // control characters of the set
  if (!keys_.empty()) {
    if (Text* text = std::get_if<Text>(&keys_.back().input); text != nullptr && !text->pasted) {
      base::appendUtf8(text->utf8, cp);
      return;
    }
  }
  Text text;
  base::appendUtf8(text.utf8, cp);
  push(std::move(text));
}

// A paste is read in the input charset like typed characters; its
// control characters stay, for the display layer to judge.
void KeyDecoder::emitPaste() {
  Text text{{}, true};
  text.utf8.reserve(paste_.size());
  std::string_view rest = paste_;
  while (!rest.empty()) {
    const auto b = static_cast<unsigned char>(rest[0]);
    if (b < 0x80) {
      if (b != 0) text.utf8 += static_cast<char>(b);
      rest.remove_prefix(1);
      continue;
    }
    const Utf8 u = charset_.read(rest);
    if (u.kind == Utf8::Kind::cutShort) {
      base::appendUtf8(text.utf8, kUnreadable);
      break;
    }
    if (u.kind != Utf8::Kind::ok) base::appendUtf8(text.utf8, kUnreadable);
    if (u.kind == Utf8::Kind::ok && u.codepoint >= 0xa0) base::appendUtf8(text.utf8, u.codepoint);
    rest.remove_prefix(u.length);
  }
  paste_.clear();
  pasting_ = false;
  push(std::move(text));
}

void KeyDecoder::setPasteMarks(std::string start, std::string end) {
  if (start.empty() || end.empty()) return;
  pasteStart_ = std::move(start);
  pasteEnd_ = std::move(end);
}

std::chrono::milliseconds KeyDecoder::escDelay(const char* value) {
  if (value == nullptr || *value == '\0') return kDefaultEscDelay;
  long ms = 0;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return kDefaultEscDelay;
    ms = std::min(ms * 10 + (*p - '0'), 60'000L);  // a minute is longer than anyone waits
  }
  return std::chrono::milliseconds(ms);
}

bool KeyDecoder::wantsProbe() const {
  return probing_ && !probeOutstanding_ && !pasting_ && !pending_.empty() &&
         pending_[0] == kEscByte;
}

void KeyDecoder::probeSent(Clock::time_point now) {
  probeOutstanding_ = true;
  probeAt_ = now;
}

// A probe the terminal has not answered in the timeout will not be: the
// terminal does not answer, and is asked no more.
void KeyDecoder::noteTime(Clock::time_point now) {
  if (probeOutstanding_ && now >= probeAt_ + escTimeout_) {
    probeOutstanding_ = false;
    probing_ = false;
  }
}

std::size_t KeyDecoder::answerAt() const {
  // Whatever a paste holds is its text, an answer's bytes too: only an
  // answer outside the paste marks counts.
  bool inPaste = pasting_;
  for (std::size_t from = 0;;) {
    if (inPaste) {
      const std::size_t end = pending_.find(pasteEnd_, from);
      if (end == std::string::npos) return std::string::npos;
      from = end + pasteEnd_.size();
      inPaste = false;
      continue;
    }
    const std::size_t answer = pending_.find(kProbeAnswer, from);
    const std::size_t start = pending_.find(pasteStart_, from);
    if (answer == std::string::npos || start == std::string::npos || answer < start) return answer;
    from = start + pasteStart_.size();
    inPaste = true;
  }
}

void KeyDecoder::takeAnswers() {
  // Only a probe on its way is answered: the same bytes at any other time
  // are a report nobody asked for, dropped as any unknown sequence is.
  for (std::size_t at; probeOutstanding_ && (at = answerAt()) != std::string::npos;) {
    std::string after = pending_.substr(at + kProbeAnswer.size());
    pending_.resize(at);
    decode(true);
    pending_ += after;
    probeOutstanding_ = false;
  }
}

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now) {
  noteTime(now);
  // A prefix whose time ran out before these bytes came is decided on its own.
  if (now >= lastArrival_ + timeout()) {
    if (!pending_.empty() || pasting_) decode(true);
    skippingTail_ = false;  // the terminal fell silent inside a dropped sequence
  }
  if (bytes.empty()) return;
  // An Esc that came alone and is followed by what no sequence goes on
  // with was the Esc key: Esc and then a letter typed quickly are two keys.
  if (holdsLoneEsc() && bytes[0] != '[' && bytes[0] != 'O') decode(true);
  // Only what arrives together with an Esc key comes behind it; bytes still
  // pending from that arrival (a second Esc waiting) keep the mark.
  if (pending_.empty()) behindEsc_ = false;
  pending_.append(bytes);
  lastArrival_ = now;
  takeAnswers();
  decode(false);
}

std::optional<Input> KeyDecoder::next(Clock::time_point now, bool waiting) {
  noteTime(now);
  if (keys_.empty() && (!pending_.empty() || pasting_) && now >= lastArrival_ + timeout()) {
    decode(true);
  }
  if (keys_.empty() || (keys_.front().behindEsc && !waiting)) return std::nullopt;
  Input input = std::move(keys_.front().input);
  keys_.pop_front();
  return input;
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
  std::optional<Clock::time_point> at;
  if (!pending_.empty() || pasting_) at = lastArrival_ + timeout();
  if (probeOutstanding_)
    at = std::min(at.value_or(Clock::time_point::max()), probeAt_ + escTimeout_);
  return at;
}

void KeyDecoder::discard() {
  std::size_t kept = 0;
  while (kept < keys_.size() && keys_[kept].behindEsc) ++kept;
  keys_.resize(kept);
  pending_.clear();
  skippingTail_ = false;
  pasting_ = false;
  paste_.clear();
}

}  // namespace eluvir::terminal

// terminfo's header defines a macro for every capability name, so it comes
// last and only the terminfo access follows it.
#include <term.h>

namespace eluvir::terminal {

namespace {

std::string terminfoKeyString(const char* cap) {
  const char* s = tigetstr(cap);
  // tigetstr gives (char*)-1 for a name that is no string capability.
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

}  // namespace

std::vector<KeyDecoder::Sequence> KeyDecoder::terminalTable(std::optional<char> erase) {
  const char* term = std::getenv("TERM");
  return tableFor(term != nullptr ? term : "", terminfoKeyString, erase);
}

std::optional<std::vector<KeyDecoder::Sequence>> KeyDecoder::tableForTerminalType(
    const std::string& termName) {
  TERMINAL* const running = cur_term;
  const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  int status = 0;
  std::optional<std::vector<Sequence>> table;
  if (fd >= 0 && setupterm(termName.c_str(), fd, &status) == 0) {
    TERMINAL* const loaded = cur_term;
    table = tableFor(termName, terminfoKeyString);
    del_curterm(loaded);
  }
  set_curterm(running);
  if (fd >= 0) ::close(fd);
  return table;
}

}  // namespace eluvir::terminal
