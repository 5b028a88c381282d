#pragma once
// Key bindings as data. Every place that reads keys (the editor, the viewer,
// line input and the menus above them) keeps one table of bindings; each
// binding names its key, the command it runs and what its help says of it,
// so that a help screen drawn from the table can never leave a bound key out.
// A prefix such as Ctrl-K waits for a second key, and a binding under it
// names the prefix and the letter after it: the bindings form a two-level
// trie, the keys on their own and below each prefix its letters. They are
// kept as one list in the order of their help, not level by level, since
// one help entry may name keys of both levels ("F5  Ctrl-K C").

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "terminal/keys.h"

// A keymap's checks are asserted when it is compiled. Under the
// undefined-behaviour sanitizer GCC cannot evaluate them there (its null
// checks of references are no constant expressions), so that build leaves
// them to the ordinary one, which every run of the tests has too.
#if defined(ELUVIR_SANITIZED)
#define ELUVIR_KEYMAP_ASSERT(...) static_assert(true)
#else
#define ELUVIR_KEYMAP_ASSERT(...) static_assert(__VA_ARGS__)
#endif

namespace eluvir::display {

/// The letter a key after a prefix stands for: Ctrl-letter, the capital and
/// the small letter all name the small letter, so that Ctrl-K B, Ctrl-K b
/// and Ctrl-K Ctrl-B are one binding. Nothing for any other key.
constexpr std::optional<std::uint8_t> prefixLetter(terminal::Key key) {
  if (key.extended()) return std::nullopt;
  if (key.ch >= 1 && key.ch <= 26) return static_cast<std::uint8_t>('a' + key.ch - 1);
  if (key.ch >= 'A' && key.ch <= 'Z') return static_cast<std::uint8_t>(key.ch + ('a' - 'A'));
  if (key.ch >= 'a' && key.ch <= 'z') return key.ch;
  return std::nullopt;
}

/// A key that waits for a second one, and what the wait shows ("^K").
struct Prefix {
  terminal::Key key;
  std::string_view shown;
};

/// One binding: a key, or a prefix and the letter after it; the command it
/// runs; and its help text, which the help screen shows as it stands.
/// Bindings that share one help text are listed together as one entry.
template <class Command>
struct Binding {
  terminal::Key key;
  std::uint8_t letter = 0;  // the small letter after the prefix `key`; 0 for a key on its own
  Command command{};
  std::string_view help;
};

/// A key on its own.
template <class Command>
constexpr Binding<Command> bindKey(terminal::Key key, Command command, std::string_view help) {
  return Binding<Command>{key, 0, command, help};
}
/// A prefix and the letter after it.
template <class Command>
constexpr Binding<Command> bindKey(const Prefix& prefix, char letter, Command command,
                                   std::string_view help) {
  return Binding<Command>{prefix.key, static_cast<std::uint8_t>(letter), command, help};
}

/// A run of bindings that the help lists under one heading ("" for none),
/// and a line of that help that no binding owns ("" for none).
template <class Command>
struct BindingGroup {
  std::string_view heading;
  std::span<const Binding<Command>> bindings;
  std::string_view note = {};
};

/// The bindings of one context as a two-level trie: the keys on their own
/// at the top, and under each prefix the letters after it. The bindings
/// stay in their groups in the order given, the order their help lists them.
template <class Command>
class Keymap {
 public:
  using Bound = Binding<Command>;
  using Group = BindingGroup<Command>;

  /// What one key leads to: the binding it completes, or the prefix it
  /// opens; neither when nothing is bound to it there.
  struct Step {
    const Bound* binding = nullptr;
    const Prefix* prefix = nullptr;
  };

  constexpr Keymap(std::span<const Prefix> prefixes, std::span<const Group> groups)
      : prefixes_(prefixes), groups_(groups) {}

  /// The step of `key` at the top of the trie, or after the prefix `after`
  /// (where the key is folded to its letter first).
  constexpr Step step(terminal::Key key, const Prefix* after = nullptr) const {
    std::uint8_t letter = 0;
    if (after != nullptr) {
      const std::optional<std::uint8_t> folded = prefixLetter(key);
      if (!folded) return {};
      key = after->key;
      letter = *folded;
    } else {
      for (const Prefix& p : prefixes_) {
        if (p.key == key) return {nullptr, &p};
      }
    }
    for (const Group& g : groups_) {
      for (const Bound& b : g.bindings) {
        if (b.key == key && b.letter == letter) return {&b, nullptr};
      }
    }
    return {};
  }

  /// True when every binding is the one its own keys lead to: no binding
  /// after a prefix the keymap does not have, none behind another of the
  /// same keys, none on a prefix key itself. Each keymap asserts it.
  constexpr bool sound() const {
    for (const Group& g : groups_) {
      for (const Bound& b : g.bindings) {
        const Prefix* after = nullptr;
        for (const Prefix& p : prefixes_) {
          if (p.key == b.key) after = &p;
        }
        if ((b.letter != 0) != (after != nullptr)) return false;
        const terminal::Key key = b.letter != 0 ? terminal::charKey(b.letter) : b.key;
        if (step(key, after).binding != &b) return false;
      }
    }
    return true;
  }

  constexpr std::span<const Prefix> prefixes() const { return prefixes_; }
  constexpr std::span<const Group> groups() const { return groups_; }

 private:
  std::span<const Prefix> prefixes_;
  std::span<const Group> groups_;
};

/// The help entries of a run of bindings: each distinct help text once, in
/// the order of the bindings, those with no help text left out.
template <class Command>
constexpr std::size_t forEachHelpEntry(std::span<const Binding<Command>> bindings, auto&& emit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    const std::string_view help = bindings[i].help;
    if (help.empty()) continue;
    bool seen = false;
    for (std::size_t j = 0; j < i && !seen; ++j) seen = bindings[j].help == help;
    if (seen) continue;
    emit(help);
    ++count;
  }
  return count;
}

}  // namespace eluvir::display
