#pragma once
// The automaton of the engine's common case: Latin letters, blanks and
// punctuation at one table look-up per byte. It is made from the engine's
// own tables and gives exactly the codes the engine's main loop gives for
// the bytes it reads; where it cannot tell (a line end, an escape, an English
// passage, a spelling that falls back to a shorter one whose reading depends
// on which byte was read, ...) it stops and hands over to that loop.
//
// It is a speed-up of the main loop and nothing else: an engine made without
// it (EngineOptions::automaton false) gives the same bytes, and the tests and
// the engine's fuzz target run both on the same inputs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace eluvir::scrivex {

class Transliterator;

class Automaton {
 public:
  /// No automaton: empty().
  Automaton() = default;
  /// The automaton of an engine whose tables are made; empty() where they
  /// need more states or steps than an entry can name.
  explicit Automaton(const Transliterator& engine);

  [[nodiscard]] bool empty() const { return table_.empty(); }

  /// Where a run stopped: the first byte not read, the end of the codes, and
  /// the engine's state there.
  struct Stop {
    const unsigned char* p;
    char* out;
    int pending;
    bool wordStart;
  };

  /// Reads [p, end) from the engine's state (the consonant pending, -1 for
  /// none, and whether a word starts) as far as it can decide, writing codes
  /// to `out`, which has room for the engine's maxCodes() of the bytes. The
  /// letters that it read but has not decided yet are given back: the stop
  /// is before them, for the main loop to read again.
  Stop run(const unsigned char* p, const unsigned char* end, char* out, int pending,
           bool wordStart) const {
    const std::uint32_t* table = table_.data();
    const std::uint8_t* byteClass = class_.data();
    const Step* steps = steps_.data();
    // A state is a word-start flag and a trie node: the letters read since
    // the last decision; `at` is its row, `row` the pending consonant's row
    // of steps.
    std::size_t at = (wordStart ? nodes_ : 0) * classes_;
    std::size_t row = static_cast<std::size_t>(pending + 1) * columns_;
    while (p < end) {
      const unsigned char b = *p;
      const std::uint32_t e = table[at + byteClass[b]];
      if (e >= kExit) break;
      const Step& step = steps[row + (e >> 16)];
      std::memcpy(out, step.codes.data(), step.codes.size());
      out += step.size;
      *out = static_cast<char>(b);
      out += step.copied;
      row = step.nextRow;
      at = e & 0xFFFF;
      ++p;
    }
    const std::size_t state = at / classes_;
    return {p - depth_[state], out, static_cast<int>(row / columns_) - 1, state >= nodes_};
  }

 private:
  // Entry for a state and a byte class: bits 0..15 the next state times
  // classes_, bits 16 and up a column of steps_; kExit: the main loop decides
  // (after going back over the state's letters).
  static constexpr std::uint32_t kExit = 0xFFFFU << 16;
  // A step: what is pending next is kept as the row of steps_ it selects, so
  // that the loop only adds a column to it. Sixteen bytes, so that a step is
  // found by a shift.
  struct alignas(16) Step {
    std::array<char, 8> codes;
    std::uint8_t size;
    std::uint8_t copied;  // 1 where the byte read is copied after the codes
    std::uint16_t nextRow;
  };

  std::size_t nodes_ = 0;  // the engine's trie nodes: states of a word start follow them
  std::vector<std::uint32_t> table_;
  std::array<std::uint8_t, 256> class_{};
  std::size_t classes_ = 0;
  // Columns of steps_: a rule or none (the number of rules), a program of
  // several rules, and the same again with the pulli of a byte copied after
  // it; a row per pending consonant.
  std::size_t columns_ = 0;
  std::vector<Step> steps_;
  std::vector<std::uint8_t> depth_;  // by state: the letters it holds
};

}  // namespace eluvir::scrivex
