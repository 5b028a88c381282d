#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>

namespace eluvir::terminal {

void PrintTo(const Text& text, std::ostream* os) {
  *os << (text.pasted ? "paste \"" : "text \"") << text.utf8 << "\"";
}

void PrintTo(const Key& key, std::ostream* os) {
  if (key.extended())
    *os << "scan " << int{key.scan};
  else
    *os << "char " << int{key.ch};
}

namespace {

using namespace std::chrono_literals;
using Clock = KeyDecoder::Clock;

const Clock::time_point t0{};

std::string printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1b)
      out += "\\e";
    else if (c < 0x20 || c >= 0x7f)
      out += "\\x" + std::to_string(int{c});
    else
      out += static_cast<char>(c);
  }
  return out;
}

KeyDecoder decoderFor(const std::string& term) {
  auto table = KeyDecoder::tableForTerminalType(term);
  // ncurses-base ships every entry used here; without it the test cannot say anything.
  EXPECT_TRUE(table.has_value()) << "terminfo has no " << term;
  return KeyDecoder(table.value_or(std::vector<KeyDecoder::Sequence>{}));
}

KeyDecoder bareDecoder(std::chrono::milliseconds timeout = 50ms) {
  return KeyDecoder(KeyDecoder::tableFor("", [](const char*) { return std::string(); }), timeout);
}

// Every key ready at `now`, without letting time pass.
std::vector<Input> ready(KeyDecoder& d, Clock::time_point now) {
  std::vector<Input> keys;
  while (auto k = d.next(now)) keys.push_back(*k);
  return keys;
}

// Feeds `bytes` at once and collects every key, letting the timeout run out.
std::vector<Input> decodeAll(KeyDecoder& d, std::string_view bytes) {
  d.feed(bytes, t0);
  return ready(d, t0 + 1s);
}

std::vector<Input> keys(std::initializer_list<Input> list) {
  return list;
}

Input text(const char* utf8) {
  return Text{utf8, false};
}

struct TerminalKeys {
  const char* term;  // the terminfo entry the terminal runs under
  const char* terminal;
  std::vector<std::pair<std::string, Key>> sends;
};

// What real terminals send for the keys the program uses, under the TERM they set.
const std::vector<TerminalKeys>& terminalCases() {
  static const std::vector<TerminalKeys> cases{
      {"xterm-256color",
       "xterm",
       {{"\x1b[A", scanKey(scan::kUp)},
        {"\x1bOA", scanKey(scan::kUp)},
        {"\x1b[B", scanKey(scan::kDown)},
        {"\x1bOC", scanKey(scan::kRight)},
        {"\x1b[D", scanKey(scan::kLeft)},
        {"\x1b[H", scanKey(scan::kHome)},
        {"\x1bOH", scanKey(scan::kHome)},
        {"\x1b[F", scanKey(scan::kEnd)},
        {"\x1bOF", scanKey(scan::kEnd)},
        {"\x1b[5~", scanKey(scan::kPgUp)},
        {"\x1b[6~", scanKey(scan::kPgDn)},
        {"\x1b[2~", scanKey(scan::kIns)},
        {"\x1b[3~", scanKey(scan::kDel)},
        {"\x1bOP", scanKey(scan::kF1)},
        {"\x1bOS", scanKey(scan::kF4)},
        {"\x1b[15~", scanKey(scan::kF5)},
        {"\x1b[17~", scanKey(scan::kF6)},
        {"\x1b[21~", scanKey(scan::kF10)},
        {"\x1b[23~", scanKey(scan::kF11)},
        {"\x1b[24~", scanKey(scan::kF12)},
        {"\x1b[1;2P", scanKey(scan::kShiftF1)},
        {"\x1b[1;2R", scanKey(scan::kShiftF3)},
        {"\x1b[15;2~", scanKey(scan::kShiftF1 + 4)},
        {"\x1b[21;2~", scanKey(scan::kShiftF10)},
        {"\x1b[23;2~", scanKey(scan::kShiftF11)},
        {"\x1b[24;2~", scanKey(scan::kShiftF12)},
        {"\x1b[1;5P", scanKey(scan::kCtrlF1)},
        {"\x1b[21;5~", scanKey(scan::kCtrlF10)},
        {"\x1b[1;5A", scanKey(scan::kCtrlUp)},
        {"\x1b[1;5B", scanKey(scan::kCtrlDown)},
        {"\x1b[1;5C", scanKey(scan::kCtrlRight)},
        {"\x1b[1;5D", scanKey(scan::kCtrlLeft)},
        {"\x1b[1;5H", scanKey(scan::kCtrlHome)},
        {"\x1b[1;5F", scanKey(scan::kCtrlEnd)},
        {"\x1b[5;5~", scanKey(scan::kCtrlPgUp)},
        {"\x1b[6;5~", scanKey(scan::kCtrlPgDn)},
        {"\x1b[2;5~", scanKey(scan::kCtrlIns)},
        {"\x1b[3;5~", scanKey(scan::kCtrlDel)},
        {"\x1b[1;2D", scanKey(scan::kLeft)},  // Shift makes no PC difference
        {"\x1b[1;6C", scanKey(scan::kCtrlRight)},
        {"\x1b[Z", scanKey(scan::kShiftTab)},
        {"\x1bOM", charKey(ctl::kEnter)},
        {"\x7f", charKey(ctl::kBackspace)},
        {"\b", charKey(ctl::kCtrlBackspace)}}},
      {"xterm-256color",
       "VTE",
       {{"\x1b[H", scanKey(scan::kHome)},
        {"\x1b[F", scanKey(scan::kEnd)},
        {"\x1bOP", scanKey(scan::kF1)},
        {"\x1b[1;2Q", scanKey(scan::kShiftF1 + 1)},
        {"\x1b[20;5~", scanKey(scan::kCtrlF1 + 8)},
        {"\x1b[1;5D", scanKey(scan::kCtrlLeft)},
        {"\x1b[6;5~", scanKey(scan::kCtrlPgDn)},
        {"\x1b[Z", scanKey(scan::kShiftTab)},
        {"\x7f", charKey(ctl::kBackspace)}}},
      {"xterm-256color",
       "Konsole",
       {{"\x1bOH", scanKey(scan::kHome)},
        {"\x1bOF", scanKey(scan::kEnd)},
        {"\x1b[1;2P", scanKey(scan::kShiftF1)},
        {"\x1bO2P", scanKey(scan::kShiftF1)},  // older releases
        {"\x1bO5Q", scanKey(scan::kCtrlF1 + 1)},
        {"\x1bO5D", scanKey(scan::kCtrlLeft)},
        {"\x1b[1;5D", scanKey(scan::kCtrlLeft)},
        {"\x1b[5;5~", scanKey(scan::kCtrlPgUp)}}},
      {"xterm-256color",
       "kitty",
       {{"\x1b[H", scanKey(scan::kHome)},
        {"\x1bOR", scanKey(scan::kF3)},
        {"\x1b[13;2~", scanKey(scan::kShiftF3)},
        {"\x1b[13;5~", scanKey(scan::kCtrlF1 + 2)},
        {"\x1b[1;2S", scanKey(scan::kShiftF1 + 3)},
        {"\x1b[1;5F", scanKey(scan::kCtrlEnd)},
        {"\x1b[2~", scanKey(scan::kIns)}}},
      {"rxvt-unicode",
       "rxvt",
       {{"\x1b[A", scanKey(scan::kUp)},         {"\x1bOA", scanKey(scan::kUp)},
        {"\x1b[7~", scanKey(scan::kHome)},      {"\x1b[8~", scanKey(scan::kEnd)},
        {"\x1b[7^", scanKey(scan::kCtrlHome)},  {"\x1b[8^", scanKey(scan::kCtrlEnd)},
        {"\x1b[5^", scanKey(scan::kCtrlPgUp)},  {"\x1b[6^", scanKey(scan::kCtrlPgDn)},
        {"\x1b[2^", scanKey(scan::kCtrlIns)},   {"\x1b[3^", scanKey(scan::kCtrlDel)},
        {"\x1b[7$", scanKey(scan::kHome)},      {"\x1b[d", scanKey(scan::kLeft)},
        {"\x1bOd", scanKey(scan::kCtrlLeft)},   {"\x1bOc", scanKey(scan::kCtrlRight)},
        {"\x1bOa", scanKey(scan::kCtrlUp)},     {"\x1bOb", scanKey(scan::kCtrlDown)},
        {"\x1b[11~", scanKey(scan::kF1)},       {"\x1b[15~", scanKey(scan::kF5)},
        {"\x1b[21~", scanKey(scan::kF10)},      {"\x1b[23~", scanKey(scan::kF11)},
        {"\x1b[25~", scanKey(scan::kShiftF3)},  {"\x1b[34~", scanKey(scan::kShiftF10)},
        {"\x1b[23$", scanKey(scan::kShiftF11)}, {"\x1b[11^", scanKey(scan::kCtrlF1)},
        {"\x1b[21^", scanKey(scan::kCtrlF10)},  {"\x1b[Z", scanKey(scan::kShiftTab)},
        {"\x7f", charKey(ctl::kBackspace)}}},
      {"linux",
       "the Linux console",
       {{"\x1b[A", scanKey(scan::kUp)},
        {"\x1bOA", scanKey(scan::kUp)},
        {"\x1b[1~", scanKey(scan::kHome)},
        {"\x1b[4~", scanKey(scan::kEnd)},
        {"\x1b[2~", scanKey(scan::kIns)},
        {"\x1b[3~", scanKey(scan::kDel)},
        {"\x1b[5~", scanKey(scan::kPgUp)},
        {"\x1b[6~", scanKey(scan::kPgDn)},
        {"\x1b[[A", scanKey(scan::kF1)},
        {"\x1b[[B", scanKey(scan::kF2)},
        {"\x1b[[E", scanKey(scan::kF5)},
        {"\x1b[17~", scanKey(scan::kF6)},
        {"\x1b[21~", scanKey(scan::kF10)},
        // Shift-F1 and Shift-F2 send what F11 and F12 send; Shift-F3 on follow.
        {"\x1b[25~", scanKey(scan::kShiftF3)},
        {"\x1b[34~", scanKey(scan::kShiftF10)},
        {"\x1b\t", scanKey(scan::kShiftTab)},
        {"\x7f", charKey(ctl::kBackspace)}}},
      {"tmux-256color",
       "tmux",
       {{"\x1bOA", scanKey(scan::kUp)},
        {"\x1b[1~", scanKey(scan::kHome)},
        {"\x1b[4~", scanKey(scan::kEnd)},
        {"\x1bOP", scanKey(scan::kF1)},
        {"\x1b[15~", scanKey(scan::kF5)},
        {"\x1b[1;5D", scanKey(scan::kCtrlLeft)},
        {"\x1b[1;5H", scanKey(scan::kCtrlHome)},
        {"\x1b[5;5~", scanKey(scan::kCtrlPgUp)},
        {"\x1b[21;2~", scanKey(scan::kShiftF10)},
        {"\x1b[21;5~", scanKey(scan::kCtrlF10)}}},
      // tmux under its default TERM=screen sends the xterm modifier forms that
      // the screen entry lacks; GNU screen sends the plain forms.
      {"screen",
       "tmux as screen, and screen",
       {{"\x1b[1;5D", scanKey(scan::kCtrlLeft)},
        {"\x1b[5;5~", scanKey(scan::kCtrlPgUp)},
        {"\x1b[21;2~", scanKey(scan::kShiftF10)},
        {"\x1b[21;5~", scanKey(scan::kCtrlF10)},
        {"\x1b[1;2P", scanKey(scan::kShiftF1)},
        {"\x1bOA", scanKey(scan::kUp)},
        {"\x1b[A", scanKey(scan::kUp)},
        {"\x1b[1~", scanKey(scan::kHome)},
        {"\x1b[4~", scanKey(scan::kEnd)},
        {"\x1bOP", scanKey(scan::kF1)},
        {"\x1b[23~", scanKey(scan::kF11)},
        {"\x7f", charKey(ctl::kBackspace)}}},
  };
  return cases;
}

TEST(KeyDecoderTerminals, EachTerminalsSequencesBecomeTheirPcKeysAtOnce) {
  for (const auto& terminal : terminalCases()) {
    KeyDecoder d = decoderFor(terminal.term);
    for (const auto& [bytes, key] : terminal.sends) {
      SCOPED_TRACE(std::string(terminal.terminal) + " sends " + printable(bytes));
      d.feed(bytes, t0);
      // A whole sequence needs no timeout: it is decided as it arrives.
      EXPECT_EQ(ready(d, t0), keys({key}));
      EXPECT_EQ(d.deadline(), std::nullopt);
      EXPECT_EQ(ready(d, t0 + 1s), keys({}));
    }
  }
}

TEST(KeyDecoderTerminals, CommonFormsWorkWithoutTerminfo) {
  // A terminal whose terminfo entry is missing or sparse still gets the forms
  // every terminal of the list shares.
  KeyDecoder d = bareDecoder();
  const std::vector<std::pair<std::string, Key>> cases{
      {"\x1b[A", scanKey(scan::kUp)},           {"\x1bOB", scanKey(scan::kDown)},
      {"\x1b[1;5D", scanKey(scan::kCtrlLeft)},  {"\x1b[5;5~", scanKey(scan::kCtrlPgUp)},
      {"\x1b[21;2~", scanKey(scan::kShiftF10)}, {"\x1b[21;5~", scanKey(scan::kCtrlF10)},
      {"\x1b[7~", scanKey(scan::kHome)},        {"\x1b[8~", scanKey(scan::kEnd)},
      {"\x1b[2^", scanKey(scan::kCtrlIns)},     {"\x1b[[C", scanKey(scan::kF3)},
      {"\x1b[1~", scanKey(scan::kHome)},        {"\x1b[4~", scanKey(scan::kEnd)},
      {"\x1bOP", scanKey(scan::kF1)},           {"\x1b[23;5~", scanKey(137)},
      {"\x7f", charKey(ctl::kBackspace)},
  };
  for (const auto& [bytes, key] : cases) {
    SCOPED_TRACE(printable(bytes));
    EXPECT_EQ(decodeAll(d, bytes), keys({key}));
  }
}

TEST(KeyDecoderTerminals, EveryTableRowDecodesToItsOwnKey) {
  // Catches rows that are no unit of the decoder's syntax (they would split
  // into several keys) and rows shadowed by a shorter one.
  for (const char* term : {"xterm-256color", "rxvt-unicode", "linux", "screen", "tmux-256color"}) {
    auto table = KeyDecoder::tableForTerminalType(term);
    ASSERT_TRUE(table.has_value()) << term;
    std::map<std::string, KeyDecoder::Sequence> firstRow;
    for (const auto& row : *table) firstRow.emplace(row.bytes, row);
    KeyDecoder d(*table);
    for (const auto& [bytes, row] : firstRow) {
      SCOPED_TRACE(std::string(term) + ": " + printable(bytes));
      EXPECT_EQ(decodeAll(d, bytes),
                row.afterEsc ? keys({charKey(ctl::kEsc), row.key}) : keys({row.key}));
    }
  }
}

TEST(KeyDecoderTerminals, RunningTerminalTableWithoutSetupStillHasTheCommonForms) {
  // No setupterm in this process: terminfo gives nothing, the shared forms remain.
  KeyDecoder d(KeyDecoder::terminalTable());
  EXPECT_EQ(decodeAll(d, "\x1b[1;5D\x7f"),
            keys({scanKey(scan::kCtrlLeft), charKey(ctl::kBackspace)}));
}

TEST(KeyDecoderTerminals, UnknownTerminalTypeHasNoTable) {
  EXPECT_EQ(KeyDecoder::tableForTerminalType("no-such-terminal-type"), std::nullopt);
}

TEST(KeyDecoderBytes, ControlBytesAreTheirOwnKeys) {
  KeyDecoder d = bareDecoder();
  for (std::uint8_t b : {ctl::kCtrlC, ctl::kCtrlS, ctl::kCtrlQ, ctl::kCtrlZ, ctl::kCtrlP,
                         ctl::kEnter, ctl::kTab, ctl::kCtrlJ, ctl::kCtrlY, std::uint8_t{31}}) {
    SCOPED_TRACE(int{b});
    const std::string bytes(1, static_cast<char>(b));
    d.feed(bytes, t0);
    EXPECT_EQ(ready(d, t0), keys({charKey(b)}));
  }
  EXPECT_EQ(decodeAll(d, "Ab1 ~"),
            keys({charKey('A'), charKey('b'), charKey('1'), charKey(' '), charKey('~')}));
  EXPECT_EQ(decodeAll(d, std::string_view("\0x", 2)), keys({charKey('x')}));
}

TEST(KeyDecoderBytes, LongPasteArrivesWholeAndInOrder) {
  KeyDecoder d = bareDecoder();
  std::string paste;
  for (int i = 0; i < 20000; ++i) paste += "abc\r";
  d.feed(paste + "\x1b[A", t0);
  const std::vector<Input> got = ready(d, t0);
  ASSERT_EQ(got.size(), paste.size() + 1);
  EXPECT_EQ(got[4], Input(charKey('a')));
  EXPECT_EQ(got[paste.size() - 1], Input(charKey(ctl::kEnter)));
  EXPECT_EQ(got.back(), Input(scanKey(scan::kUp)));
}

TEST(KeyDecoderTerminals, Vt100KeypadKeysAreDigitsNotFunctionKeys) {
  // vt100's entry names the application keypad's \EOt..\EOx as F5..F10.
  const auto table = KeyDecoder::tableForTerminalType("vt100");
  ASSERT_TRUE(table.has_value());
  KeyDecoder d(*table);
  EXPECT_EQ(decodeAll(d, "\x1bOx\x1bOt\x1bOw"), keys({charKey('8'), charKey('4'), charKey('7')}));
  EXPECT_EQ(decodeAll(d, "\x1bOP\x1bOS"), keys({scanKey(scan::kF1), scanKey(scan::kF1 + 3)}));
}

TEST(KeyDecoderBytes, BackspaceFollowsTheEraseCharacterThenTerminfoKbs) {
  struct Case {
    const char* kbs;
    std::optional<char> erase;  // the tty's VERASE
    Key fromDel, fromCtrlH;
  };
  const Case cases[] = {
      {"\x7f", std::nullopt, charKey(ctl::kBackspace), charKey(ctl::kCtrlBackspace)},
      {"", std::nullopt, charKey(ctl::kBackspace), charKey(ctl::kCtrlBackspace)},
      {"\b", std::nullopt, charKey(ctl::kCtrlBackspace), charKey(ctl::kBackspace)},
      // vt100's kbs is ^H, but a tty whose erase is DEL has a terminal that sends DEL.
      {"\b", '\x7f', charKey(ctl::kBackspace), charKey(ctl::kCtrlBackspace)},
      {"\x7f", '\b', charKey(ctl::kCtrlBackspace), charKey(ctl::kBackspace)},
      // An erase character that is neither leaves it to kbs.
      {"\b", '\x15', charKey(ctl::kCtrlBackspace), charKey(ctl::kBackspace)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(printable(c.kbs) +
                 (c.erase ? " erase " + printable(std::string(1, *c.erase)) : ""));
    const std::string kbs = c.kbs;
    KeyDecoder d(KeyDecoder::tableFor(
        "xterm",
        [&](const char* cap) { return std::string_view(cap) == "kbs" ? kbs : std::string(); },
        c.erase));
    EXPECT_EQ(decodeAll(d, "\x7f"), keys({c.fromDel}));
    EXPECT_EQ(decodeAll(d, "\b"), keys({c.fromCtrlH}));
  }
}

TEST(KeyDecoderTiming, LoneEscIsDecidedByTheTimeout) {
  KeyDecoder d = bareDecoder();
  d.feed("\x1b", t0);
  EXPECT_EQ(ready(d, t0), keys({}));
  EXPECT_EQ(d.deadline(), t0 + 50ms);
  EXPECT_EQ(ready(d, t0 + 49ms), keys({}));
  EXPECT_EQ(ready(d, t0 + 50ms), keys({charKey(ctl::kEsc)}));
  EXPECT_EQ(d.deadline(), std::nullopt);
}

TEST(KeyDecoderTiming, DiscardDropsAHeldEscAndEverythingDecoded) {
  KeyDecoder d = bareDecoder();
  d.feed("ab\x1b", t0);
  d.discard();
  EXPECT_EQ(d.deadline(), std::nullopt) << "nothing is held any more";
  EXPECT_EQ(ready(d, t0 + 1s), keys({}));
  // Keys that come afterwards decode as ever, a lone Esc included.
  d.feed("c\x1b", t0 + 2s);
  EXPECT_EQ(ready(d, t0 + 3s), keys({charKey('c'), charKey(ctl::kEsc)}));
}

TEST(KeyDecoderTiming, EscDelayFollowsTheNcursesVariable) {
  const std::pair<const char*, std::chrono::milliseconds> cases[] = {
      {nullptr, KeyDecoder::kDefaultEscDelay},
      {"", KeyDecoder::kDefaultEscDelay},
      {"25", 25ms},
      {"0", 0ms},
      {"abc", KeyDecoder::kDefaultEscDelay},
      {"-5", KeyDecoder::kDefaultEscDelay},
      {"99999999999999", 60'000ms},
  };
  for (const auto& [value, delay] : cases) {
    SCOPED_TRACE(value != nullptr ? value : "unset");
    EXPECT_EQ(KeyDecoder::escDelay(value), delay);
  }
}

TEST(KeyDecoderProbe, TheTerminalsAnswerDecidesALoneEscAtOnce) {
  KeyDecoder d = bareDecoder(1000ms);
  d.setProbing(true);
  d.feed("\x1b", t0);
  ASSERT_TRUE(d.wantsProbe());
  d.probeSent(t0);
  EXPECT_FALSE(d.wantsProbe()) << "one question at a time";
  EXPECT_TRUE(d.awaitingAnswer(t0 + 1ms));
  d.feed(KeyDecoder::kProbeAnswer, t0 + 2ms);
  EXPECT_EQ(ready(d, t0 + 2ms), keys({charKey(ctl::kEsc)})) << "not a second of waiting";
  EXPECT_FALSE(d.awaitingAnswer(t0 + 2ms));
  EXPECT_EQ(d.deadline(), std::nullopt);
}

TEST(KeyDecoderProbe, WhatWasOnItsWayBeforeTheAnswerStillMakesItsSequence) {
  KeyDecoder d = bareDecoder(1000ms);
  d.setProbing(true);
  d.feed("\x1b", t0);
  d.probeSent(t0);
  // A slow link split the arrow key; its rest comes before the answer, in
  // the same read or in one of its own.
  d.feed("[A" + std::string(KeyDecoder::kProbeAnswer) + "x", t0 + 300ms);
  EXPECT_EQ(ready(d, t0 + 300ms), keys({scanKey(scan::kUp), charKey('x')}));
  d.feed("\x1b[1;", t0 + 400ms);
  ASSERT_TRUE(d.wantsProbe());
  d.probeSent(t0 + 400ms);
  d.feed(KeyDecoder::kProbeAnswer, t0 + 401ms);
  EXPECT_EQ(ready(d, t0 + 401ms), keys({})) << "a sequence cut short leaks nothing";
}

TEST(KeyDecoderProbe, AReportNobodyAskedForDecidesNothing) {
  // No probe is on its way: the answer's bytes are an unknown sequence,
  // dropped whole, and where the reads are cut changes nothing. Taken for
  // an answer, they decided the Esc sequences before them only when they
  // came whole in one read.
  const std::string bytes = "\x1b\x1b\x1bO" + std::string(KeyDecoder::kProbeAnswer) + "x";
  KeyDecoder once = bareDecoder();
  const std::vector<Input> whole = decodeAll(once, bytes);
  EXPECT_EQ(whole, keys({charKey(ctl::kEsc), charKey(ctl::kEsc), charKey('x')}));
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    KeyDecoder d = bareDecoder();
    d.feed(std::string_view(bytes).substr(0, cut), t0);
    std::vector<Input> got = ready(d, t0);
    d.feed(std::string_view(bytes).substr(cut), t0 + 1ms);
    for (auto& in : ready(d, t0 + 1s)) got.push_back(in);
    EXPECT_EQ(got, whole);
  }
}

TEST(KeyDecoderProbe, ATerminalThatDoesNotAnswerIsAskedNoMore) {
  KeyDecoder d = bareDecoder(100ms);
  d.setProbing(true);
  d.feed("\x1b", t0);
  d.probeSent(t0);
  EXPECT_EQ(d.deadline(), t0 + 100ms);
  EXPECT_EQ(ready(d, t0 + 100ms), keys({charKey(ctl::kEsc)}));
  EXPECT_FALSE(d.awaitingAnswer(t0 + 100ms));
  d.feed("\x1b", t0 + 1s);
  EXPECT_FALSE(d.wantsProbe());
  EXPECT_EQ(ready(d, t0 + 1100ms), keys({charKey(ctl::kEsc)}));
}

TEST(KeyDecoderTiming, TimeoutIsConfigurable) {
  KeyDecoder d = bareDecoder(200ms);
  d.feed("\x1b", t0);
  EXPECT_EQ(ready(d, t0 + 150ms), keys({}));
  EXPECT_EQ(d.deadline(), t0 + 200ms);
  EXPECT_EQ(ready(d, t0 + 200ms), keys({charKey(ctl::kEsc)}));
}

TEST(KeyDecoderTiming, SequenceSplitAcrossReadsAtEveryPoint) {
  const std::vector<std::pair<std::string, Input>> cases{
      {"\x1b[1;5D", scanKey(scan::kCtrlLeft)},
      {"\x1b[21;2~", scanKey(scan::kShiftF10)},
      {"\x1bOA", scanKey(scan::kUp)},
      {"\x1b[[A", scanKey(scan::kF1)},
      {"\xe0\xae\xa4", text("த")},
  };
  for (const auto& [bytes, key] : cases) {
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      SCOPED_TRACE(printable(bytes) + " cut at " + std::to_string(cut));
      KeyDecoder d = bareDecoder();
      d.feed(std::string_view(bytes).substr(0, cut), t0);
      EXPECT_EQ(ready(d, t0 + 10ms), keys({}));
      EXPECT_NE(d.deadline(), std::nullopt);
      d.feed(std::string_view(bytes).substr(cut), t0 + 10ms);
      EXPECT_EQ(ready(d, t0 + 1s), keys({key}));
    }
  }
}

TEST(KeyDecoderTiming, TimeoutCountsFromTheLastByte) {
  KeyDecoder d = bareDecoder();
  d.feed("\x1b", t0);
  d.feed("[1;", t0 + 40ms);
  EXPECT_EQ(d.deadline(), t0 + 90ms);
  d.feed("5D", t0 + 80ms);
  EXPECT_EQ(ready(d, t0 + 80ms), keys({scanKey(scan::kCtrlLeft)}));
}

TEST(KeyDecoderTiming, EscThenAKeyIsTwoKeysHoweverQuickly) {
  // Every way the bytes of Esc and a key come: in one read (tmux and screen
  // pass an Esc typed quickly before a key on with it, as the key's Alt form),
  // or the key a moment later, within the timeout.
  const std::vector<std::pair<std::vector<std::string>, std::vector<Input>>> cases{
      {{"\x1b"
        "f"},
       {charKey(ctl::kEsc), charKey('f')}},
      {{"\x1b", "f"}, {charKey(ctl::kEsc), charKey('f')}},
      {{"\x1b,"}, {charKey(ctl::kEsc), charKey(',')}},
      {{"\x1b\r"}, {charKey(ctl::kEsc), charKey(ctl::kEnter)}},
      {{"\x1b", "\x1b[B"}, {charKey(ctl::kEsc), scanKey(scan::kDown)}},
      // Esc, Esc, s as tmux and screen pass them on.
      {{"\x1b\x1b"
        "s"},
       {charKey(ctl::kEsc), charKey(ctl::kEsc), charKey('s')}},
      {{"\x1b\x1b", "s"}, {charKey(ctl::kEsc), charKey(ctl::kEsc), charKey('s')}},
      {{"\x1b",
        "\x1b"
        "s"},
       {charKey(ctl::kEsc), charKey(ctl::kEsc), charKey('s')}},
      // The Alt forms of keys that have sequences: Esc before the sequence
      // (rxvt, screen), or the xterm modifier with Alt (tmux, xterm, kitty).
      {{"\x1b\x1b[11~"}, {charKey(ctl::kEsc), scanKey(scan::kF1)}},
      {{"\x1b\x1bOA"}, {charKey(ctl::kEsc), scanKey(scan::kUp)}},
      {{"\x1b\x1b[A"}, {charKey(ctl::kEsc), scanKey(scan::kUp)}},
      {{"\x1b[1;3A"}, {charKey(ctl::kEsc), scanKey(scan::kUp)}},
      {{"\x1b[1;3P"}, {charKey(ctl::kEsc), scanKey(scan::kF1)}},
      {{"\x1b[15;3~"}, {charKey(ctl::kEsc), scanKey(scan::kF5)}},
      {{"\x1b[24;3~"}, {charKey(ctl::kEsc), scanKey(scan::kF12)}},
      {{"\x1b[1;7D"}, {charKey(ctl::kEsc), scanKey(scan::kCtrlLeft)}},
      {{"\x1b[5;3~"}, {charKey(ctl::kEsc), scanKey(scan::kPgUp)}},
      // `\eO` starts sequences; silence after it makes it Esc and a letter.
      {{"\x1bO"}, {charKey(ctl::kEsc), charKey('O')}},
      {{"\x1b\x1b"}, {charKey(ctl::kEsc), charKey(ctl::kEsc)}},
  };
  for (const auto& [reads, expected] : cases) {
    std::string trace;
    for (const auto& r : reads) trace += "[" + printable(r) + "]";
    SCOPED_TRACE(trace);
    KeyDecoder d = bareDecoder();
    std::vector<Input> got;
    Clock::time_point at = t0;
    for (const auto& r : reads) {
      d.feed(r, at);
      for (auto& in : ready(d, at)) got.push_back(in);
      at += 20ms;  // within the timeout
    }
    for (auto& in : ready(d, at + 1s)) got.push_back(in);
    EXPECT_EQ(got, expected);
  }
}

TEST(KeyDecoderTiming, EscThenAKeyAfterTheTimeoutOrAfterTheEscWasRead) {
  {
    SCOPED_TRACE("letter after the timeout, nobody asked in between");
    KeyDecoder d = bareDecoder();
    d.feed("\x1b", t0);
    d.feed("f", t0 + 60ms);
    EXPECT_EQ(ready(d, t0 + 60ms), keys({charKey(ctl::kEsc), charKey('f')}));
  }
  {
    SCOPED_TRACE("letter after the Esc was read");
    KeyDecoder d = bareDecoder();
    d.feed("\x1b", t0);
    EXPECT_EQ(ready(d, t0 + 50ms), keys({charKey(ctl::kEsc)}));
    d.feed("f", t0 + 70ms);
    EXPECT_EQ(ready(d, t0 + 70ms), keys({charKey('f')}));
  }
  {
    SCOPED_TRACE("Esc then a late sequence");
    KeyDecoder d = bareDecoder();
    d.feed("\x1b", t0);
    d.feed("\x1b[A", t0 + 60ms);
    EXPECT_EQ(ready(d, t0 + 60ms), keys({charKey(ctl::kEsc), scanKey(scan::kUp)}));
  }
}

TEST(KeyDecoderProbe, EscEscAndALetterBeforeTheAnswerAreThreeKeys) {
  // tmux holds the first Esc for its escape-time and passes both on at once;
  // the letter comes before the terminal has answered the probe.
  KeyDecoder d = bareDecoder(1000ms);
  d.setProbing(true);
  d.feed("\x1b\x1b", t0);
  EXPECT_EQ(ready(d, t0), keys({charKey(ctl::kEsc)}));
  ASSERT_TRUE(d.wantsProbe());
  d.probeSent(t0);
  d.feed("s", t0 + 150ms);
  EXPECT_EQ(ready(d, t0 + 150ms), keys({charKey(ctl::kEsc), charKey('s')}));
  d.feed(KeyDecoder::kProbeAnswer, t0 + 151ms);
  EXPECT_EQ(ready(d, t0 + 2s), keys({})) << "the answer is no key";
}

TEST(KeyDecoderTiming, AKeyBehindAnEscInOneArrivalIsNoTypeAhead) {
  // tmux passes Esc, Esc typed 200 ms apart on as one read. The first Esc
  // ends a screen; the next screen discards what was typed ahead of it, and
  // a child that had the terminal meanwhile discards what it was not given:
  // the second Esc, typed after the first, survives both.
  KeyDecoder d = bareDecoder();
  d.feed("\x1b\x1b", t0);
  ASSERT_EQ(d.next(t0, false), std::optional<Input>(charKey(ctl::kEsc)));
  d.feed("x", t0 + 100ms);  // a key typed while the child ran
  EXPECT_EQ(d.next(t0 + 100ms, false), std::nullopt) << "not taken without waiting";
  d.discard();
  EXPECT_EQ(d.next(t0 + 100ms, false), std::nullopt);
  EXPECT_EQ(ready(d, t0 + 200ms), keys({charKey(ctl::kEsc)})) << "the x went, the Esc stayed";

  // Keys in arrivals of their own are type-ahead as ever.
  d.feed("\x1b", t0 + 300ms);
  d.feed("y", t0 + 310ms);
  EXPECT_EQ(d.next(t0 + 310ms, false), std::optional<Input>(charKey(ctl::kEsc)));
  EXPECT_EQ(d.next(t0 + 310ms, false), std::optional<Input>(charKey('y')));
  d.feed("\x1bs", t0 + 400ms);
  EXPECT_EQ(d.next(t0 + 400ms, false), std::optional<Input>(charKey(ctl::kEsc)));
  d.feed("z", t0 + 410ms);
  d.discard();
  EXPECT_EQ(ready(d, t0 + 500ms), keys({charKey('s')}));
}

TEST(KeyDecoderUnknown, UnknownSequencesAreDroppedWhole) {
  const std::vector<std::string> unknown{
      "\x1b[201~",  // a paste's end without its start
      "\x1b[99~",
      "\x1b[?1;2c",     // a device attributes answer
      "\x1b[<0;12;5M",  // a mouse report
      "\x1b[9$",       "\x1bOz", "\x1b[[Z", "\x1bO5z", "\x1b[" + std::string(300, '1') + "~",
  };
  for (const auto& bytes : unknown) {
    SCOPED_TRACE(printable(bytes));
    KeyDecoder d = bareDecoder();
    d.feed(bytes + "a", t0);
    EXPECT_EQ(ready(d, t0), keys({charKey('a')}));
  }
}

// --- Bracketed paste -----------------------------------------------------------

Input pasted(std::string utf8) {
  return Text{std::move(utf8), true};
}

TEST(KeyDecoderPaste, EverythingBetweenTheMarksIsOnePastedText) {
  const std::vector<std::pair<std::string, std::vector<Input>>> cases{
      {"\x1b[200~one\r\n  two\ttab\x1b[201~x", {pasted("one\r\n  two\ttab"), charKey('x')}},
      // Sequences and Tamil inside a paste are its text, not keys.
      {"\x1b[200~a\x1b[Ab\x1b\xe0\xae\x95\x1b[201~", {pasted("a\x1b[Ab\x1b\u0B95")}},
      {"\x1b[200~\x1b[201~", {pasted("")}},
      {"q\x1b[200~\x01\x1b[201~\x1b[A", {charKey('q'), pasted("\x01"), scanKey(scan::kUp)}},
      // Not even the bytes of the probe's answer end a paste: what follows
      // them is still pasted text, never keys.
      {"\x1b[200~a\x1b[0n\rq\x1b[201~", {pasted("a\x1b[0n\rq")}},
  };
  for (const auto& [bytes, expected] : cases) {
    SCOPED_TRACE(printable(bytes));
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      KeyDecoder d = bareDecoder();
      std::vector<Input> got;
      d.feed(std::string_view(bytes).substr(0, cut), t0);
      for (auto& in : ready(d, t0 + 10ms)) got.push_back(in);
      d.feed(std::string_view(bytes).substr(cut), t0 + 20ms);
      for (auto& in : ready(d, t0 + 20ms)) got.push_back(in);
      EXPECT_EQ(got, expected);
    }
  }
}

TEST(KeyDecoderPaste, AreReadInTheInputCharsetAndEndWhenTheTerminalFallsSilent) {
  KeyDecoder latin(KeyDecoder::tableFor("", [](const char*) { return std::string(); }), 50ms,
                   InputCharset::named("ISO-8859-1"));
  EXPECT_EQ(decodeAll(latin, "\x1b[200~caf\xe9\x1b[201~"), keys({pasted("café")}));

  KeyDecoder d = bareDecoder();
  d.feed("\x1b[200~half a paste", t0);
  EXPECT_EQ(ready(d, t0 + 1s), keys({})) << "a slow paste is waited for longer than an Esc";
  EXPECT_EQ(d.deadline(), t0 + KeyDecoder::kPasteSilence);
  EXPECT_EQ(ready(d, t0 + KeyDecoder::kPasteSilence), keys({pasted("half a paste")}));
  d.feed("x", t0 + 3s);
  EXPECT_EQ(ready(d, t0 + 3s), keys({charKey('x')}));
}

TEST(KeyDecoderPaste, ALongPasteInManyReadsIsOneText) {
  KeyDecoder d = bareDecoder();
  std::string line = "    indented line of a long paste\n";
  std::string whole;
  while (whole.size() < 60'000) whole += line;
  d.feed("\x1b[200~", t0);
  for (std::size_t at = 0; at < whole.size(); at += 4096) d.feed(whole.substr(at, 4096), t0);
  d.feed("\x1b[201~", t0);
  EXPECT_EQ(ready(d, t0), keys({pasted(whole)}));
}

TEST(KeyDecoderPaste, TheTerminalsOwnMarksCount) {
  KeyDecoder d = bareDecoder();
  d.setPasteMarks("\x1b[P<", "\x1b[P>");
  EXPECT_EQ(decodeAll(d, "\x1b[P<ab\x1b[P>c"), keys({pasted("ab"), charKey('c')}));
}

TEST(KeyDecoderUnknown, OverlongSequenceIsSkippedAcrossReadsUntilSilence) {
  const std::string head = "\x1b[" + std::string(300, '2');
  KeyDecoder d = bareDecoder();
  d.feed(head, t0);
  d.feed("22;5~a", t0 + 5ms);
  EXPECT_EQ(ready(d, t0 + 5ms), keys({charKey('a')}));
  d.feed(head, t0 + 10ms);
  d.feed("a", t0 + 100ms);  // the rest never came: 'a' is typed, no final
  EXPECT_EQ(ready(d, t0 + 100ms), keys({charKey('a')}));
}

TEST(KeyDecoderUnknown, SequenceCutShortByTheTimeoutLeaksNothing) {
  for (const std::string bytes : {"\x1b[", "\x1b[1;5", "\x1b[2", "\x1bO5", "\x1b\x1b[1"}) {
    SCOPED_TRACE(printable(bytes));
    KeyDecoder d = bareDecoder();
    d.feed(bytes, t0);
    const std::vector<Input> got = ready(d, t0 + 50ms);
    const bool leadingEsc = bytes.starts_with("\x1b\x1b");
    EXPECT_EQ(got, leadingEsc ? keys({charKey(ctl::kEsc)}) : keys({}));
    d.feed("a", t0 + 60ms);
    EXPECT_EQ(ready(d, t0 + 60ms), keys({charKey('a')}));
  }
}

TEST(KeyDecoderUtf8, CharactersArriveAsTextTogetherWithTheirNeighbours) {
  const std::vector<std::pair<std::string, std::vector<Input>>> cases{
      {"\xe0\xae\xa4", {text("த")}},
      // An input method's whole syllable, and the characters of one read, stay one text.
      {"\xe0\xae\x95\xe0\xaf\x8a", {text("கொ")}},
      {"\xc3\xa9\xe2\x82\xac", {text("é€")}},
      {"a\xf0\x9f\x98\x80"
       "b",
       {charKey('a'), text("😀"), charKey('b')}},
      {"\xc2\x85x", {charKey('x')}},  // a C1 control is no character
  };
  for (const auto& [bytes, expected] : cases) {
    SCOPED_TRACE(printable(bytes));
    KeyDecoder d = bareDecoder();
    EXPECT_EQ(decodeAll(d, bytes), expected);
  }
}

TEST(KeyDecoderCharset, BytesAreReadInTheLocalesCharacterSet) {
  struct Case {
    const char* codeset;
    std::string bytes;
    std::vector<Input> expected;
  };
  const std::vector<Case> cases{
      {"ISO-8859-1", "\xe9\xfc!", {text("éü"), charKey('!')}},
      {"ISO-8859-1", "\x85x", {charKey('x')}},  // C1 control
      {"KOI8-R", "\xc4\xc1", {text("да")}},
      {"EUC-JP", "\xa4\xa2", {text("あ")}},
      {"UTF-8", "\xc3\xa9", {text("é")}},
      {"no-such-charset", "\xc3\xa9", {text("é")}},  // unknown: read as UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + " " + printable(c.bytes));
    KeyDecoder d(KeyDecoder::tableFor("", [](const char*) { return std::string(); }), 50ms,
                 InputCharset::named(c.codeset));
    EXPECT_EQ(decodeAll(d, c.bytes), c.expected);
  }
  // A character of two bytes that arrive in two reads.
  KeyDecoder d(KeyDecoder::tableFor("", [](const char*) { return std::string(); }), 50ms,
               InputCharset::named("EUC-JP"));
  d.feed("\xa4", t0);
  EXPECT_EQ(ready(d, t0), keys({}));
  d.feed("\xa2", t0 + 1ms);
  EXPECT_EQ(ready(d, t0 + 1ms), keys({text("あ")}));
}

// Bytes that make no character of the input charset: the text of a U+FFFD
// for each, which no code stands for, so the screen that gets it refuses it
// with the bell rather than letting a typed key vanish in silence.
bool onlyUnreadable(const Input& in) {
  const Text* t = std::get_if<Text>(&in);
  if (t == nullptr || t->utf8.empty() || t->utf8.size() % 3 != 0) return false;
  for (std::size_t i = 0; i < t->utf8.size(); i += 3) {
    if (t->utf8.compare(i, 3, "\xef\xbf\xbd") != 0) return false;
  }
  return true;
}

TEST(KeyDecoderUtf8, MalformedBytesBecomeAnUnreadableCharacter) {
  const std::vector<std::string> malformed{
      "\x80",
      "\xbf",
      "\xff",
      "\xc0\xaf",  // overlong
      "\xe0\x80\xaf",
      "\xed\xa0\x80",      // a surrogate
      "\xf4\x90\x80\x80",  // beyond U+10FFFF
      "\xe0\xae",          // cut short by the next character
  };
  for (const auto& bytes : malformed) {
    SCOPED_TRACE(printable(bytes));
    KeyDecoder d = bareDecoder();
    d.feed(bytes + "x", t0);
    const std::vector<Input> got = ready(d, t0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(onlyUnreadable(got[0]));
    EXPECT_EQ(got[1], Input(charKey('x')));
  }
  KeyDecoder d = bareDecoder();
  d.feed("\xe0\xae", t0);  // the rest never comes
  const std::vector<Input> got = ready(d, t0 + 50ms);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(onlyUnreadable(got[0]));
  EXPECT_EQ(d.deadline(), std::nullopt);
}

TEST(KeyDecoderUtf8, InTheCLocaleEveryKeyBeyondAsciiIsUnreadableTypedOrPasted) {
  // A UTF-8 terminal under LANG=C: ï and ß of naïve-ß.txt, typed and pasted.
  KeyDecoder d(KeyDecoder::tableFor("", [](const char*) { return std::string(); }), 50ms,
               InputCharset::named("ANSI_X3.4-1968"));
  d.feed("na\xc3\xafve", t0);
  std::vector<Input> got = ready(d, t0);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_TRUE(onlyUnreadable(got[2]));
  d.feed("\x1b[200~-\xc3\x9f.txt\x1b[201~", t0 + 1ms);
  got = ready(d, t0 + 1ms);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], Input(Text{"-\xef\xbf\xbd\xef\xbf\xbd.txt", true}));
}

}  // namespace
}  // namespace eluvir::terminal
