/*
 * Checks how keys are folded to letters after a prefix, how a small keymap resolves one key or
 * two, and how its help texts are gathered. The keymap tests share one constant map with a single
 * prefix; a two-key lookup passes the prefix from the first step into the second.
 */
#include "display/keymap.h"

#include <gtest/gtest.h>

namespace eluvir::display {
namespace {

using terminal::charKey;
using terminal::Key;
using terminal::scanKey;
namespace ctl = terminal::ctl;
namespace sc = terminal::scan;

TEST(PrefixLetter, CtrlLetterCapitalAndSmallAreOneLetter) {
  const struct {
    Key key;
    std::optional<std::uint8_t> letter;
  } cases[] = {
      {charKey(ctl::kCtrlD), 'd'}, {charKey('D'), 'd'},
      {charKey('d'), 'd'},         {charKey(ctl::kCtrlA), 'a'},
      {charKey('Z'), 'z'},         {charKey(ctl::kCtrlZ), 'z'},
      {charKey('1'), {}},          {charKey('['), {}},
      {charKey(ctl::kEsc), {}},    {charKey(ctl::kCtrlBackspace), {}},
      {charKey(200), {}},          {scanKey(sc::kF1), {}},
      {scanKey(sc::kLeft), {}},
  };
  for (const auto& c : cases) {
    // The cast makes the trace show the key's code as a number, not as a raw character.
    SCOPED_TRACE(testing::Message() << int{c.key.ch} << "/" << int{c.key.scan});
    EXPECT_EQ(prefixLetter(c.key), c.letter);
  }
}

enum class Cmd { Quit, Mark, Left };

constexpr Prefix kK{charKey(ctl::kCtrlK), "^K"};
constexpr Prefix kPrefixes[] = {kK};
// The first two bindings share a help text, so these four bindings give three help entries.
constexpr Binding<Cmd> kBindings[] = {
    bindKey(charKey(ctl::kEsc), Cmd::Quit, "Esc quit"),
    bindKey(kK, 'd', Cmd::Quit, "Esc quit"),
    bindKey(kK, 'b', Cmd::Mark, "Ctrl-K B mark"),
    bindKey(scanKey(sc::kLeft), Cmd::Left, "Left"),
};
// The map holds only spans, so the arrays of prefixes, bindings and groups must outlive it.
constexpr BindingGroup<Cmd> kGroups[] = {{"", kBindings}};
constexpr Keymap<Cmd> kMap{kPrefixes, kGroups};

TEST(Keymap, APrefixTakesItsLetterInEveryForm) {
  const Keymap<Cmd>::Step open = kMap.step(charKey(ctl::kCtrlK));
  // The step points into the array the map was given; kK was copied into it and has another
  // address.
  ASSERT_EQ(open.prefix, &kPrefixes[0]);
  EXPECT_EQ(open.binding, nullptr);
  for (Key second : {charKey('d'), charKey('D'), charKey(ctl::kCtrlD)}) {
    const Keymap<Cmd>::Step step = kMap.step(second, open.prefix);
    ASSERT_NE(step.binding, nullptr) << int{second.ch};
    EXPECT_EQ(step.binding->command, Cmd::Quit);
  }
  // After the prefix only its letters count: not the keys bound on their
  // own, nor a letter bound to no command.
  EXPECT_EQ(kMap.step(charKey(ctl::kEsc), open.prefix).binding, nullptr);
  // An extended key folds to no letter, so the step ends before any binding is compared.
  EXPECT_EQ(kMap.step(scanKey(sc::kLeft), open.prefix).binding, nullptr);
  EXPECT_EQ(kMap.step(charKey('x'), open.prefix).binding, nullptr);
  // And a letter of the prefix is nothing on its own.
  EXPECT_EQ(kMap.step(charKey('d')).binding, nullptr);
  // Without a prefix the key is not folded and is matched with letter 0, which the binding under
  // the prefix does not have.
  EXPECT_EQ(kMap.step(charKey(ctl::kCtrlD)).binding, nullptr);
  EXPECT_EQ(kMap.step(scanKey(sc::kLeft)).binding->command, Cmd::Left);
}

TEST(Keymap, HelpEntriesAreTheDistinctTextsInOrder) {
  std::vector<std::string_view> entries;
  // The span is spelled out because Command cannot be deduced from a plain array.
  forEachHelpEntry(std::span<const Binding<Cmd>>(kBindings),
                   [&](std::string_view help) { entries.push_back(help); });
  EXPECT_EQ(entries, (std::vector<std::string_view>{"Esc quit", "Ctrl-K B mark", "Left"}));
}

}  // namespace
}  // namespace eluvir::display
