// Making the automaton from the engine's tables. See automaton.h.

#include "scrivex/automaton.h"

#include <algorithm>
#include <unordered_map>

#include "scrivex/engine.h"

namespace eluvir::scrivex {

Automaton::Automaton(const Transliterator& engine) : nodes_(engine.nodes_) {
  const std::size_t states = 2 * engine.nodes_;
  const std::size_t rules = engine.ruleList_.size();
  const int none = static_cast<int>(rules);
  const std::size_t rows = static_cast<std::size_t>(Transliterator::kVowelLast + 2);
  // A step's column: a rule, none, or a program of several rules applied
  // one after another (where a spelling falls back to shorter ones). Every
  // column of steps_, in both halves and times the rows, is named by 16
  // bits, and a column by 15 while the table is built.
  const std::size_t maxColumns = std::min<std::size_t>(0xFFFF / (2 * rows), 0x7FFF);
  std::vector<std::vector<int>> programs;  // column rules + 1 + k
  std::unordered_map<std::uint64_t, int> programColumn;
  // What each rule writes after each pending consonant, and what is pending
  // then; a program's codes are those of its rules one after another.
  struct Written {
    std::array<char, 16> codes;
    std::uint8_t size;
    std::int8_t next;
  };
  std::vector<Written> written(rows * rules);
  for (int pending = -1; pending <= Transliterator::kVowelLast; ++pending) {
    for (std::size_t r = 0; r < rules; ++r) {
      int next = pending;
      std::array<char, 32> buffer{};
      const char* stop = engine.putAfter(*engine.ruleList_[r], next, buffer.data());
      Written& w = written[static_cast<std::size_t>(pending + 1) * rules + r];
      w.size = static_cast<std::uint8_t>(stop - buffer.data());
      std::memcpy(w.codes.data(), buffer.data(), w.codes.size());
      w.next = static_cast<std::int8_t>(next);
    }
  }
  // A column's codes after a pending consonant, and the same with the pulli
  // of a copied byte after them; false if they are more than a step holds.
  constexpr std::size_t kStepCodes = Step{}.codes.size();
  auto stepsOf = [&](const int* ids, std::size_t n, int pending, Step& step, Step& copied) {
    std::array<char, 64> buffer{};
    std::size_t size = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const Written& w =
          written[static_cast<std::size_t>(pending + 1) * rules + static_cast<std::size_t>(ids[k])];
      if (size + w.size > kStepCodes) return false;
      std::memcpy(buffer.data() + size, w.codes.data(), w.codes.size());
      size += w.size;
      pending = w.next;
    }
    std::memcpy(step.codes.data(), buffer.data(), kStepCodes);
    step.size = static_cast<std::uint8_t>(size);
    step.copied = 0;
    step.nextRow = static_cast<std::uint16_t>(pending + 1);  // times the row length, below
    copied = step;
    copied.copied = 1;
    if (pending < 0) return true;
    const auto& pulli = engine.syllables_[static_cast<std::size_t>(pending)][tamil::kVowelCount];
    if (size + pulli.size > kStepCodes) return false;
    std::memcpy(copied.codes.data() + size, pulli.codes.data(), pulli.size);
    copied.size = static_cast<std::uint8_t>(size + pulli.size);
    copied.nextRow = 0;
    return true;
  };
  auto fitsStep = [&](const int* ids, std::size_t n) {
    Step step{};
    Step copied{};
    for (int pending = -1; pending <= Transliterator::kVowelLast; ++pending) {
      if (!stepsOf(ids, n, pending, step, copied)) return false;
    }
    return true;
  };
  std::vector<char> fits(rules + 1, 1);
  for (std::size_t r = 0; r < rules; ++r) {
    const int id = static_cast<int>(r);
    fits[r] = fitsStep(&id, 1) ? 1 : 0;
  }
  // The column of a sequence of rules, made if need be; -1 where there is
  // none (too long, too many, or more codes than a step holds).
  auto columnOf = [&](const std::vector<int>& ids) -> int {
    if (ids.empty()) return none;
    if (ids.size() == 1) return fits[static_cast<std::size_t>(ids[0])] != 0 ? ids[0] : -1;
    if (ids.size() > 7 || rules > 255) return -1;
    std::uint64_t key = ids.size();
    for (const int id : ids) key = key << 8 | static_cast<std::uint64_t>(id);
    const auto known = programColumn.find(key);
    if (known != programColumn.end()) return known->second;
    int column = -1;
    if (rules + 1 + programs.size() < maxColumns && fitsStep(ids.data(), ids.size())) {
      column = static_cast<int>(rules + 1 + programs.size());
      programs.push_back(ids);
    }
    programColumn.emplace(key, column);
    return column;
  };
  // The rules a column applies: [first, first + count).
  auto rulesOf = [&](const int& column, std::size_t& count) -> const int* {
    count = column == none ? 0 : 1;
    if (column <= none) return &column;
    const auto& program = programs[static_cast<std::size_t>(column - none - 1)];
    count = program.size();
    return program.data();
  };
  auto appendProgram = [&](std::vector<int>& to, int column) {
    std::size_t count = 0;
    const int* ids = rulesOf(column, count);
    to.insert(to.end(), ids, ids + count);
  };
  // The entries while the table is built: the next state in bits 0..15, the
  // column in bits 16..30, bit 31 where the byte read is copied after the
  // codes; kOpen: the main loop decides.
  constexpr std::uint32_t kOpen = 0xFFFFFFFFU;
  constexpr std::uint32_t kCopied = 1U << 31;
  auto entry = [](std::size_t state, int column, bool copied) {
    return static_cast<std::uint32_t>(state) | static_cast<std::uint32_t>(column) << 16 |
           (copied ? kCopied : 0U);
  };
  // Bytes that every table reads alike (one column of engine.decide_, one class,
  // the same first node of a spelling) have the same entries: a state's row
  // has one entry per input, a byte standing for each.
  std::array<std::uint8_t, 256> inputOf{};
  std::vector<unsigned char> inputs;
  {
    std::unordered_map<std::uint64_t, std::uint8_t> known;
    for (unsigned b = 0; b < 256; ++b) {
      const auto u = static_cast<unsigned char>(b);
      const std::uint64_t startNode =
          u < 128 ? static_cast<std::uint16_t>(engine.next_[engine.foldStart_[u]]) : 0xFFFFU;
      const std::uint64_t node =
          u < 128 ? static_cast<std::uint16_t>(engine.next_[engine.fold_[u]]) : 0xFFFFU;
      const std::uint64_t key = static_cast<std::uint64_t>(engine.column_[u]) << 40 |
                                static_cast<std::uint64_t>(engine.class_[u]) << 33 |
                                static_cast<std::uint64_t>(isLatinLetter(u)) << 32 |
                                startNode << 16 | node;
      const auto [at, added] = known.emplace(key, static_cast<std::uint8_t>(inputs.size()));
      if (added) inputs.push_back(u);
      inputOf[b] = at->second;
    }
  }
  const std::size_t width = inputs.size();
  std::vector<std::uint32_t> full(states * width, kOpen);
  auto fromRoot = [&engine, &entry](std::size_t ws, unsigned b, int column) -> std::uint32_t {
    const Transliterator::ByteClass c = engine.class_[b];
    if (c == Transliterator::copy)
      return entry(isLatinLetter(static_cast<unsigned char>(b)) ? 0 : engine.nodes_, column, true);
    if (c != Transliterator::letter) return kOpen;
    const std::int16_t node = engine.next_[ws != 0 ? engine.foldStart_[b] : engine.fold_[b]];
    if (node < 0) return kOpen;
    return entry(ws * engine.nodes_ + static_cast<std::size_t>(node), column, false);
  };
  for (std::size_t ws = 0; ws < 2; ++ws) {
    for (std::size_t in = 0; in < width; ++in) {
      full[(ws * engine.nodes_) * width + in] = fromRoot(ws, inputs[in], none);
    }
    for (std::size_t node = 1; node < engine.nodes_; ++node) {
      const std::uint16_t* decide = &engine.decide_[(ws * engine.nodes_ + node) * engine.columns_];
      std::uint32_t* cells = &full[(ws * engine.nodes_ + node) * width];
      for (std::size_t in = 0; in < width; ++in) {
        const unsigned char b = inputs[in];
        const std::uint16_t d = decide[engine.column_[b]];
        if ((d & Transliterator::kDeeper) != 0) {
          cells[in] =
              entry(ws * engine.nodes_ + static_cast<std::size_t>(engine.next_[node * 128 + b]),
                    none, false);
        } else if ((d & Transliterator::kRule) != 0 &&
                   fits[(d & Transliterator::kRule) - 1u] != 0) {
          // The node's own rule, decided by this byte.
          cells[in] = fromRoot(0, b, (d & Transliterator::kRule) - 1);
        }
      }
    }
  }
  // Where the letters of a state spell no rule before the byte read, the
  // main loop applies the longest rule found on the way there and reads
  // the rest of the letters again, and then the byte: that is, it goes on as
  // the automaton itself does from the root over those letters. So a state's
  // entries for such bytes are made from those of shorter states (nodes by
  // depth): the rule, the steps over the rest of its letters, and the entry
  // of the state they lead to for the byte, as one program. A reading that
  // depends on which byte of a trie edge was read (a capital that stands
  // for its small letter) is left to the main loop.
  std::vector<std::size_t> byDepth;
  for (std::size_t node = 1; node < engine.nodes_; ++node) {
    if (engine.nodeDepth_[node] >= 2) byDepth.push_back(node);
  }
  std::stable_sort(byDepth.begin(), byDepth.end(), [&engine](std::size_t a, std::size_t b) {
    return engine.nodeDepth_[a] < engine.nodeDepth_[b];
  });
  std::vector<std::vector<std::uint8_t>> inputsOf(engine.columns_);  // the inputs of each column
  for (std::size_t in = 0; in < width; ++in) {
    inputsOf[engine.column_[inputs[in]]].push_back(static_cast<std::uint8_t>(in));
  }
  std::array<unsigned char, 32> s{};
  std::array<std::int16_t, 32> path{};
  std::array<std::array<unsigned char, 4>, 32> variants{};
  std::array<std::uint8_t, 32> variantCount{};
  std::vector<int> lead;
  std::vector<int> firstLead;
  std::vector<int> composed;
  std::vector<std::pair<int, int>> composedColumn;  // column of the byte's entry -> column
  for (const std::size_t node : byDepth) {
    const std::size_t d = engine.nodeDepth_[node];
    if (d > s.size()) continue;
    bool usable = true;
    for (std::size_t k = node, pos = d; pos-- > 0;
         k = static_cast<std::size_t>(engine.nodeParent_[k])) {
      path[pos] = static_cast<std::int16_t>(k);
      const auto parent = static_cast<std::size_t>(engine.nodeParent_[k]);
      variantCount[pos] = 0;
      for (std::size_t x = 0; x < 128 && usable; ++x) {
        if (engine.next_[parent * 128 + x] != static_cast<std::int16_t>(k)) continue;
        if (variantCount[pos] == variants[pos].size()) {
          usable = false;
        } else {
          variants[pos][variantCount[pos]++] = static_cast<unsigned char>(x);
        }
      }
    }
    std::size_t combinations = 1;
    for (std::size_t pos = 1; pos < d; ++pos) combinations *= variantCount[pos];
    if (!usable || combinations > 16) continue;
    for (std::size_t ws = 0; ws < 2; ++ws) {
      const std::size_t row = (ws * engine.nodes_ + node) * engine.columns_;
      bool needed = false;
      for (std::size_t col = 0; col < engine.columns_ && !needed; ++col) {
        needed = !inputsOf[col].empty() && (engine.decide_[row + col] &
                                            (Transliterator::kDeeper | Transliterator::kRule)) == 0;
      }
      if (!needed) continue;
      // The rules and the state the letters lead to, alike for every
      // combination of the bytes they may have been.
      std::size_t to = 0;
      bool same = true;
      for (std::size_t comb = 0; comb < combinations && same; ++comb) {
        std::size_t rest = comb;
        for (std::size_t pos = 1; pos < d; ++pos) {
          s[pos] = variants[pos][rest % variantCount[pos]];
          rest /= variantCount[pos];
        }
        int best = -1;
        std::size_t length = 0;
        for (std::size_t k = 1; k < d; ++k) {
          const std::uint16_t dd =
              engine.decide_[(ws * engine.nodes_ + static_cast<std::size_t>(path[k - 1])) *
                                 engine.columns_ +
                             engine.column_[s[k]]];
          if ((dd & Transliterator::kRule) != 0) {
            best = (dd & Transliterator::kRule) - 1;
            length = k;
          }
        }
        lead.clear();
        std::size_t state = 0;
        if (best < 0) {
          same = false;
        } else {
          lead.push_back(best);
          for (std::size_t pos = length; pos < d && same; ++pos) {
            const std::uint32_t e = full[state * width + inputOf[s[pos]]];
            if (e == kOpen || (e & kCopied) != 0) {
              same = false;
            } else {
              appendProgram(lead, static_cast<int>(e >> 16));
              state = e & 0xFFFF;
            }
          }
        }
        if (!same) break;
        if (comb == 0) {
          firstLead = lead;
          to = state;
        } else {
          same = lead == firstLead && state == to;
        }
      }
      if (!same) continue;
      composedColumn.clear();
      for (std::size_t col = 0; col < engine.columns_; ++col) {
        if ((engine.decide_[row + col] & (Transliterator::kDeeper | Transliterator::kRule)) != 0)
          continue;
        for (const std::uint8_t in : inputsOf[col]) {
          const std::uint32_t e = full[to * width + in];
          if (e == kOpen) continue;
          const int byteColumn = static_cast<int>((e >> 16) & 0x7FFF);
          int column = -1;
          const auto known =
              std::find_if(composedColumn.begin(), composedColumn.end(),
                           [byteColumn](const auto& c) { return c.first == byteColumn; });
          if (known != composedColumn.end()) {
            column = known->second;
          } else {
            composed = firstLead;
            appendProgram(composed, byteColumn);
            column = columnOf(composed);
            composedColumn.emplace_back(byteColumn, column);
          }
          if (column < 0) continue;
          full[(ws * engine.nodes_ + node) * width + in] =
              entry(e & 0xFFFF, column, (e & kCopied) != 0);
        }
      }
    }
  }
  // Codes for every pending consonant and every column, and then, in the
  // upper half, the pulli that a copied byte after it writes.
  const int kHalf = static_cast<int>(rules + 1 + programs.size());
  columns_ = static_cast<std::size_t>(2 * kHalf);
  steps_.assign(rows * columns_, Step{});
  for (int pending = -1; pending <= Transliterator::kVowelLast; ++pending) {
    for (int r = 0; r < kHalf; ++r) {
      std::size_t n = 0;
      const int* ids = rulesOf(r, n);
      Step* row = &steps_[static_cast<std::size_t>(pending + 1) * columns_];
      // A column that does not fit is never named by an entry; its steps
      // hold what fits.
      (void)stepsOf(ids, n, pending, row[r], row[r + kHalf]);
      row[r].nextRow = static_cast<std::uint16_t>(row[r].nextRow * columns_);
      row[r + kHalf].nextRow = static_cast<std::uint16_t>(row[r + kHalf].nextRow * columns_);
    }
  }
  // Inputs that behave alike in every state share a column.
  std::vector<std::uint8_t> classOf(width);
  std::vector<std::size_t> representative;
  for (std::size_t in = 0; in < width; ++in) {
    std::size_t k = 0;
    for (; k < representative.size(); ++k) {
      bool same = true;
      for (std::size_t st = 0; st < states && same; ++st) {
        same = full[st * width + in] == full[st * width + representative[k]];
      }
      if (same) break;
    }
    if (k == representative.size()) representative.push_back(in);
    classOf[in] = static_cast<std::uint8_t>(k);
  }
  classes_ = representative.size();
  for (std::size_t b = 0; b < 256; ++b) class_[b] = classOf[inputOf[b]];
  depth_.assign(states, 0);
  for (std::size_t node = 1; node < engine.nodes_; ++node) {
    depth_[node] = depth_[engine.nodes_ + node] = engine.nodeDepth_[node];
  }
  // Entries name the next state premultiplied by the row length, so that
  // the loop adds a class to it without a multiplication, and the column of
  // its step.
  if (states * classes_ > 0xFFFF || steps_.size() > 0xFFFF) return;  // no automaton
  table_.assign(states * classes_, kExit);
  for (std::size_t st = 0; st < states; ++st) {
    for (std::size_t k = 0; k < classes_; ++k) {
      // The column in the upper half where the byte is copied.
      const std::uint32_t e = full[st * width + representative[k]];
      if (e == kOpen) continue;
      const std::uint32_t column =
          ((e >> 16) & 0x7FFF) + ((e & kCopied) != 0 ? static_cast<std::uint32_t>(kHalf) : 0U);
      table_[st * classes_ + k] =
          column << 16 | static_cast<std::uint32_t>((e & 0xFFFF) * classes_);
    }
  }
}

}  // namespace eluvir::scrivex
