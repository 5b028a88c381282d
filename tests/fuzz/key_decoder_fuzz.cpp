// The key decoder fed the same bytes in pieces as at once. A terminal's
// bytes reach the program in reads of any size, so where the reads are cut
// must not change the keys, as long as no piece comes later than the
// lone-Esc timeout. A pause longer than the timeout (and than a paste's
// silence) decides everything before it, and so does a piece that follows
// an Esc that came alone when it cannot go on with a sequence (the Esc key
// and then a key typed quickly are two keys), and so does the terminal's
// answer to the probe for such an Esc; bytes with such cuts give the
// keys of each stretch between them decoded on its own. After the timeout
// nothing may be left pending.
//
// Input: a table byte (a terminal type from terminfo, the bare common forms,
// or key strings taken from the input itself), an erase byte (its top bit:
// the terminal answers the probe for a lone Esc), the seed of
// the split points, the input character set, then the bytes the terminal
// sends. Characters beyond ASCII arrive as text; how a run of them is
// grouped into texts depends on when they are read, so the oracle compares
// the keys with the characters between them.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/utf8.h"
#include "fuzz.h"
#include "tamil/glyph_map.h"
#include "terminal/key_decoder.h"

namespace {

using eluvir::fuzz::Input;
using eluvir::fuzz::Rng;
using eluvir::fuzz::shown;
using eluvir::terminal::InputCharset;
using eluvir::terminal::Key;
using eluvir::terminal::KeyDecoder;
using eluvir::terminal::Text;
using Clock = KeyDecoder::Clock;
using namespace std::chrono_literals;

constexpr auto kTimeout = 50ms;

// The terminal types whose tables are tried; one missing from the terminfo
// database gives the bare table instead.
constexpr const char* kTerminals[] = {"xterm-256color", "screen", "linux",
                                      "rxvt-unicode",   "vt100",  "xterm-kitty"};

// The character sets a terminal's text may come in besides UTF-8.
constexpr const char* kCharsets[] = {"ISO-8859-1", "KOI8-R", "EUC-JP"};

InputCharset charset(std::size_t i) {
  static std::map<std::size_t, InputCharset> cache;
  if (i == 0) return InputCharset::utf8();
  auto it = cache.find(i);
  if (it == cache.end()) it = cache.emplace(i, InputCharset::named(kCharsets[i - 1])).first;
  return it->second;
}

std::vector<KeyDecoder::Sequence> bareTable() {
  return KeyDecoder::tableFor("", [](const char*) { return std::string(); });
}

// Decoders are built once per table and character set and copied for each
// run: building one sorts its whole table.
const KeyDecoder& freshDecoder(std::size_t terminal, std::size_t set) {
  static std::map<std::pair<std::size_t, std::size_t>, KeyDecoder> cache;
  auto it = cache.find({terminal, set});
  if (it == cache.end()) {
    auto table = terminal < std::size(kTerminals)
                     ? KeyDecoder::tableForTerminalType(kTerminals[terminal])
                     : std::nullopt;
    it = cache
             .emplace(std::pair(terminal, set),
                      KeyDecoder(table.value_or(bareTable()), kTimeout, charset(set)))
             .first;
  }
  return it->second;
}

/// What a decoder delivered, with the characters of consecutive texts
/// joined: reading in between may cut a run of characters anywhere.
struct Delivered {
  std::vector<eluvir::terminal::Input> inputs;
  void add(eluvir::terminal::Input input) {
    if (const Text* text = std::get_if<Text>(&input); text != nullptr && !inputs.empty()) {
      if (Text* last = std::get_if<Text>(&inputs.back());
          last != nullptr && !last->pasted && !text->pasted) {
        last->utf8 += text->utf8;
        return;
      }
    }
    inputs.push_back(std::move(input));
  }
  void add(const Delivered& more) {
    for (const auto& input : more.inputs) add(input);
  }
  std::string shown() const {
    std::string out;
    for (const auto& input : inputs) {
      if (const Key* k = std::get_if<Key>(&input)) {
        out += k->extended() ? "s" + std::to_string(k->scan) : std::to_string(k->ch);
      } else {
        const Text& t = std::get<Text>(input);
        out += (t.pasted ? "paste\"" : "\"") + eluvir::fuzz::shown(t.utf8) + "\"";
      }
      out += ' ';
    }
    return out;
  }
};

// Everything decodable up to `now`.
void drain(KeyDecoder& d, Clock::time_point now, Delivered& got) {
  while (auto input = d.next(now)) got.add(std::move(*input));
}

// The bytes arriving at once, then the timeout running out.
Delivered whole(const KeyDecoder& fresh, std::string_view bytes) {
  KeyDecoder d = fresh;
  Delivered keys;
  const Clock::time_point t0{};
  d.feed(bytes, t0);
  drain(d, t0, keys);
  drain(d, t0 + kTimeout, keys);
  drain(d, t0 + KeyDecoder::kPasteSilence, keys);
  FUZZ_CHECK(!d.deadline(), "bytes still pending after the timeout: " + shown(bytes));
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t tableByte = in.byte();
  const std::uint8_t eraseByte = in.byte();
  Rng rng(in.u32());
  const std::size_t set = in.byte() % (std::size(kCharsets) + 1);

  std::optional<KeyDecoder> own;
  const std::size_t choice = tableByte % (std::size(kTerminals) + 2);
  const KeyDecoder* fresh = &freshDecoder(std::min(choice, std::size(kTerminals)), set);
  if (choice == std::size(kTerminals) + 1) {
    // Key strings of an imagined terminal: the n-th capability asked for gets
    // the n-th string of the input, so table rows may be prefixes of each
    // other, of the common forms, or odd byte strings.
    std::vector<std::string> strings;
    for (std::size_t n = in.byte() % 12; n > 0; --n) strings.emplace_back(in.take(in.byte() % 6));
    std::size_t asked = 0;
    const std::optional<char> erase =
        eraseByte % 3 == 0 ? std::nullopt : std::optional<char>(eraseByte % 3 == 1 ? '\b' : '\x7f');
    own.emplace(
        KeyDecoder::tableFor(
            "xterm",
            [&](const char*) { return asked < strings.size() ? strings[asked++] : std::string(); },
            erase),
        kTimeout, charset(set));
    fresh = &*own;
  }
  std::string bytes(in.rest());

  // The pieces: each starts after a gap shorter than the timeout, or after a
  // pause that ends a stretch. Keys are read now and then in between, as the
  // program reads them while more bytes come.
  KeyDecoder d = *fresh;
  // A terminal that answers the probe: its answer, when it comes, decides
  // everything sent before it as a pause would.
  const bool probing = (eraseByte & 0x80) != 0;
  d.setProbing(probing);
  if (probing) {
    // While a probe is on its way the answer's bytes are the answer,
    // whoever sent them: only the terminal's own answers, sent below, are.
    for (std::size_t at = 0;
         (at = bytes.find(KeyDecoder::kProbeAnswer, at)) != std::string::npos;) {
      bytes[at + KeyDecoder::kProbeAnswer.size() - 1] = 'm';
    }
  }
  Delivered keys;
  Delivered expected;
  Clock::time_point now{};
  std::size_t stretchStart = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t piece = 1 + rng.below(std::min<std::size_t>(bytes.size() - at, 8));
    bool answered = false;
    if (d.wantsProbe()) {
      d.probeSent(now);
      if (rng.below(2) == 0) {
        d.feed(KeyDecoder::kProbeAnswer,
               now + std::chrono::milliseconds(rng.below(kTimeout.count())));
        answered = true;
      }
    }
    if (at > 0) {
      const bool pause = rng.below(8) == 0;
      const bool escAlone = d.holdsLoneEsc() && bytes[at] != '[' && bytes[at] != 'O';
      if (pause || escAlone || answered) {
        expected.add(
            whole(*fresh, std::string_view(bytes).substr(stretchStart, at - stretchStart)));
        stretchStart = at;
      }
      if (pause) {
        now += KeyDecoder::kPasteSilence + std::chrono::milliseconds(rng.below(100));
      } else {
        now += std::chrono::milliseconds(rng.below(kTimeout.count()));
      }
    }
    if (rng.below(3) == 0) drain(d, now, keys);
    d.feed(std::string_view(bytes).substr(at, piece), now);
    at += piece;
  }
  expected.add(whole(*fresh, std::string_view(bytes).substr(stretchStart)));
  drain(d, now, keys);
  if (const auto deadline = d.deadline()) {
    // A probe on its way is decided by its own timeout, which may come first.
    FUZZ_CHECK(*deadline == now + kTimeout || *deadline == now + KeyDecoder::kPasteSilence ||
                   (probing && *deadline <= now + kTimeout),
               "a deadline other than the timeout after the last byte");
  }
  drain(d, now + kTimeout, keys);
  drain(d, now + KeyDecoder::kPasteSilence, keys);
  FUZZ_CHECK(!d.deadline(), "bytes still pending after the timeout: " + shown(bytes));

  FUZZ_CHECK(keys.inputs == expected.inputs, "pieces gave " + keys.shown() +
                                                 "where the whole gave " + expected.shown() +
                                                 "for " + shown(bytes));
  for (const auto& input : keys.inputs) {
    if (const Key* k = std::get_if<Key>(&input)) {
      FUZZ_CHECK(k->ch != 0 || k->scan != 0, "a key with neither a character nor a scan code");
      FUZZ_CHECK(k->ch == 0 || k->scan == 0, "a key with both a character and a scan code");
    } else {
      // Control characters never reach typed text, in any character set; a
      // paste keeps its line ends and tabs (and may be empty), never a NUL
      // or a C1 control.
      const Text& text = std::get<Text>(input);
      const auto points = eluvir::base::decodeUtf8(text.utf8);
      FUZZ_CHECK(points && (text.pasted || !points->empty()),
                 "a text that is empty or no UTF-8: " + shown(text.utf8));
      for (char32_t cp : *points) {
        FUZZ_CHECK(text.pasted ? cp != 0 && !(cp >= 0x80 && cp < 0xa0) : cp >= 0xa0,
                   "a control character in a text: " + shown(text.utf8));
      }
    }
  }
  return 0;
}
