// The transliteration engine.

#include "scrivex/engine.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace eluvir::scrivex {
namespace {

using namespace eluvir::tamil;

constexpr int kPulli = kVowelCount;

bool isLetter(unsigned char b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// Whether a byte after a spelling ends its word (byte 0: the end of the text).
bool endsWord(unsigned char b) {
  return !isLetter(b) && b != '_' && b != '^';
}

}  // namespace

Transliterator::Transliterator(const Scheme& scheme) {
  for (int b = 0; b < 256; ++b) {
    fold_[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
  }
  for (char c : scheme.lowerAlways) {
    fold_[static_cast<unsigned char>(c)] = static_cast<unsigned char>(c - 'A' + 'a');
  }
  foldStart_ = fold_;
  for (char c : scheme.lowerAtWordStart) {
    foldStart_[static_cast<unsigned char>(c)] = static_cast<unsigned char>(c - 'A' + 'a');
  }
  for (char c : scheme.vowelStarts) vowelStart_[static_cast<unsigned char>(c)] = true;
  for (const Rule& r : scheme.rules) {
    if (r.afterVowelCount != kSameLetters) afterVowel_ = kVowelLast;
  }
  next_.assign(128, -1);
  nodeDepth_.assign(1, 0);
  nodeParent_.assign(1, -1);
  std::vector<Accept> accept(1);
  for (const Rule& r : scheme.rules) {
    std::size_t node = 0;
    for (char ch : r.latin) {
      const auto c = static_cast<unsigned char>(ch);
      if (next_[node * 128 + c] < 0) {
        next_[node * 128 + c] = static_cast<std::int16_t>(accept.size());
        accept.emplace_back();
        nodeDepth_.push_back(static_cast<std::uint8_t>(nodeDepth_[node] + 1));
        nodeParent_.push_back(static_cast<std::int16_t>(node));
        next_.resize(next_.size() + 128, -1);
      }
      node = static_cast<std::size_t>(next_[node * 128 + c]);
    }
    Accept& acc = accept[node];
    if (r.where == Where::anywhere && r.before == Before::anything) {
      acc.plain = &r;
    } else {
      acc.particular[acc.count++] = &r;
    }
    longest_ = std::max(longest_, r.latin.size());
    ruleList_.push_back(&r);
  }
  // A capital that means nothing of its own is its small letter anywhere in a
  // spelling, not only where one begins ("manDai" as "mandai").
  for (std::size_t node = 1; node < accept.size(); ++node) {
    for (char c : scheme.lowerAlways) {
      const auto capital = static_cast<unsigned char>(c);
      std::int16_t& to = next_[node * 128 + capital];
      if (to < 0) to = next_[node * 128 + static_cast<unsigned char>(c - 'A' + 'a')];
    }
  }
  nodes_ = accept.size();
  for (const Rule* r : ruleList_) {
    Action a{static_cast<std::uint8_t>(r->latin.size()), kOther, -1};
    const bool same = r->afterVowelCount == kSameLetters && r->afterConsonantCount == kSameLetters;
    if (same && r->count == 1 && r->letters[0].kind == Letter::consonant) {
      a.letter = r->letters[0].index;
      a.after = static_cast<std::int8_t>(a.letter);
    }
    if (same && r->count == 1 && r->letters[0].kind == Letter::vowel) {
      a.letter = static_cast<std::uint8_t>(kVowelBase + r->letters[0].index);
      a.after = static_cast<std::int8_t>(afterVowel_);
    }
    actions_.push_back(a);
  }
  // Byte classes: byte 0 and every byte that follows nothing in the trie
  // and ends a word share column 0; vowel starts that continue nothing share
  // column 1 (small) or 4 (capital), the other small letters column 2, the
  // rest of a word 3. So all bytes of a column answer every condition of a
  // rule alike, and one of them decides for the column.
  columns_ = 5;
  for (std::size_t b1 = 1; b1 < 256; ++b1) {
    bool continues = false;
    for (std::size_t node = 1; b1 < 128 && node < nodes_ && !continues; ++node) {
      continues = next_[node * 128 + b1] >= 0;
    }
    const bool small = b1 >= 'a' && b1 <= 'z';
    column_[b1] = continues         ? static_cast<std::uint8_t>(columns_++)
                  : vowelStart_[b1] ? (small ? 1 : 4)
                  : small           ? 2
                  : !endsWord(static_cast<unsigned char>(b1)) ? 3
                                                              : 0;
  }
  std::vector<std::size_t> byteOf(columns_, 256);  // a byte of each column
  for (std::size_t b1 = 256; b1-- > 0;) byteOf[column_[b1]] = b1;
  decide_.assign(2 * nodes_ * columns_, 0);
  for (std::size_t ws = 0; ws < 2; ++ws) {
    for (std::size_t node = 1; node < nodes_; ++node) {
      const Accept& acc = accept[node];
      for (std::size_t col = 0; col < columns_; ++col) {
        const std::size_t b1 = byteOf[col];
        if (b1 == 256) continue;  // a column no byte has
        std::uint16_t& cell = decide_[(ws * nodes_ + node) * columns_ + col];
        const Rule* found = acc.plain;
        for (std::uint8_t k = 0; k < acc.count; ++k) {
          const Rule* r = acc.particular[k];
          if (r->where == Where::wordStart && ws == 0) continue;
          if (r->where == Where::inWord && ws != 0) continue;
          if (r->before == Before::vowel && !vowelStart_[b1]) continue;
          if (r->before == Before::smallLetter && !(b1 >= 'a' && b1 <= 'z')) continue;
          if (r->before == Before::wordEnd && !endsWord(static_cast<unsigned char>(b1))) continue;
          found = r;
          break;
        }
        if (found != nullptr) cell = static_cast<std::uint16_t>(found - scheme.rules.data() + 1);
        if (b1 < 128 && next_[node * 128 + b1] >= 0) cell |= kDeeper;
      }
    }
  }
  first_.assign(2 * 128 * columns_, 0);
  for (std::size_t ws = 0; ws < 2; ++ws) {
    for (std::size_t b0 = 0; b0 < 128; ++b0) {
      const std::int16_t node = next_[ws != 0 ? foldStart_[b0] : fold_[b0]];
      if (node < 0) continue;
      for (std::size_t col = 0; col < columns_; ++col) {
        first_[(ws * 128 + b0) * columns_ + col] =
            decide_[(ws * nodes_ + static_cast<std::size_t>(node)) * columns_ + col];
      }
    }
  }
  for (int b = 0; b < 256; ++b) {
    const auto u = static_cast<unsigned char>(b);
    ByteClass c = copy;
    if (u < 128 && (next_[fold_[u]] >= 0 || next_[foldStart_[u]] >= 0)) c = letter;
    if (u == '\n' || u == '\r') c = lineEnd;
    if (u == '#') c = hash;
    if (u == '\\') c = backslash;
    if (u == '_' && scheme.separator) c = separator;
    class_[u] = c;
  }
  // Every syllable's codes in visual order, computed once.
  for (int c = 0; c <= kConsonantCount; ++c) {
    std::string unit;  // all but the last consonant, which takes the sign
    Consonant last = static_cast<Consonant>(c);
    if (c == kKssa) {
      unit += static_cast<char>(pulliCode(cKa));
      last = cSsa;
    }
    const std::string base = unit + static_cast<char>(consonantCode(last));
    auto sc = [](Sign s) { return static_cast<char>(signCode(s)); };
    for (int v = 0; v <= kPulli; ++v) {
      std::string s;
      switch (v) {
        case vA:
          s = base;
          break;
        case vAa:
          s = base + sc(Sign::aa);
          break;
        case vI:
          s = base + sc(Sign::i);
          break;
        case vIi:
          s = unit + static_cast<char>(withIiCode(last));
          break;
        case vU:
          s = base + sc(Sign::u);
          break;
        case vUu:
          s = base + sc(Sign::uu);
          break;
        case vE:
          s = sc(Sign::e) + base;
          break;
        case vEe:
          s = sc(Sign::ee) + base;
          break;
        case vAi:
          s = sc(Sign::ai) + base;
          break;
        case vO:
          s = sc(Sign::e) + base + sc(Sign::aa);
          break;
        case vOo:
          s = sc(Sign::ee) + base + sc(Sign::aa);
          break;
        case vAu:
          s = sc(Sign::e) + base + sc(Sign::auLength);
          break;
        default:
          s = unit + static_cast<char>(pulliCode(last));
          break;
      }
      Syllable& syl = syllables_[static_cast<std::size_t>(c)][static_cast<std::size_t>(v)];
      syl.size = static_cast<std::uint8_t>(s.size());
      std::memcpy(syl.codes.data(), s.data(), s.size());
    }
  }
  for (int v = 0; v < kVowelCount; ++v) {
    vowels_[static_cast<std::size_t>(v)] = static_cast<char>(vowelCode(static_cast<Vowel>(v)));
    Syllable& alone = syllables_[kVowelLast][static_cast<std::size_t>(v)];
    alone.size = 1;
    alone.codes[0] = vowels_[static_cast<std::size_t>(v)];
  }
  for (int d = 0; d < 10; ++d)
    digits_[static_cast<std::size_t>(d)] = static_cast<char>(digitCode(d));
  aytham_ = static_cast<char>(aythamCode());
  steps_.resize(static_cast<std::size_t>(kVowelLast + 2) * kLetters);
  for (int pending = -1; pending <= kVowelLast; ++pending) {
    for (int l = 0; l < kLetters; ++l) {
      State st{pending, false, false};
      Rule r;
      r.count = 1;
      r.letters[0] = l < kVowelBase
                         ? Letter{Letter::consonant, static_cast<std::uint8_t>(l)}
                         : Letter{Letter::vowel, static_cast<std::uint8_t>(l - kVowelBase)};
      std::array<char, 16> buffer{};
      const char* stop = put(r, st, buffer.data());
      Step& step = steps_[static_cast<std::size_t>((pending + 1) * kLetters + l)];
      step.size = static_cast<std::uint8_t>(stop - buffer.data());
      std::memcpy(step.codes.data(), buffer.data(), step.codes.size());
      step.next = static_cast<std::int8_t>(st.pending);
    }
  }
  buildAutomaton();
}

void Transliterator::buildAutomaton() {
  const std::size_t states = 2 * nodes_;
  const std::size_t rules = ruleList_.size();
  const int none = static_cast<int>(rules);
  const std::size_t rows = static_cast<std::size_t>(kVowelLast + 2);
  // A step's column: a rule, none, or a program of several rules applied
  // one after another (where a spelling falls back to shorter ones). Every
  // column of autoSteps_, in both halves and times the rows, is named by 16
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
  for (int pending = -1; pending <= kVowelLast; ++pending) {
    for (std::size_t r = 0; r < rules; ++r) {
      State st{pending, false, false};
      std::array<char, 32> buffer{};
      const char* stop = put(*ruleList_[r], st, buffer.data());
      Written& w = written[static_cast<std::size_t>(pending + 1) * rules + r];
      w.size = static_cast<std::uint8_t>(stop - buffer.data());
      std::memcpy(w.codes.data(), buffer.data(), w.codes.size());
      w.next = static_cast<std::int8_t>(st.pending);
    }
  }
  // A column's codes after a pending consonant, and the same with the pulli
  // of a copied byte after them; false if they are more than a step holds.
  constexpr std::size_t kStepCodes = AutoStep{}.codes.size();
  auto stepsOf = [&](const int* ids, std::size_t n, int pending, AutoStep& step, AutoStep& copied) {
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
    const Syllable& pulli = syllables_[static_cast<std::size_t>(pending)][kPulli];
    if (size + pulli.size > kStepCodes) return false;
    std::memcpy(copied.codes.data() + size, pulli.codes.data(), pulli.size);
    copied.size = static_cast<std::uint8_t>(size + pulli.size);
    copied.nextRow = 0;
    return true;
  };
  auto fitsStep = [&](const int* ids, std::size_t n) {
    AutoStep step{};
    AutoStep copied{};
    for (int pending = -1; pending <= kVowelLast; ++pending) {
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
  // codes; kOpen: the general loop decides.
  constexpr std::uint32_t kOpen = 0xFFFFFFFFU;
  constexpr std::uint32_t kCopied = 1U << 31;
  auto entry = [](std::size_t state, int column, bool copied) {
    return static_cast<std::uint32_t>(state) | static_cast<std::uint32_t>(column) << 16 |
           (copied ? kCopied : 0U);
  };
  // Bytes that every table reads alike (one column of decide_, one class,
  // the same first node of a spelling) have the same entries: a state's row
  // has one entry per input, a byte standing for each.
  std::array<std::uint8_t, 256> inputOf{};
  std::vector<unsigned char> inputs;
  {
    std::unordered_map<std::uint64_t, std::uint8_t> known;
    for (unsigned b = 0; b < 256; ++b) {
      const auto u = static_cast<unsigned char>(b);
      const std::uint64_t startNode =
          u < 128 ? static_cast<std::uint16_t>(next_[foldStart_[u]]) : 0xFFFFU;
      const std::uint64_t node = u < 128 ? static_cast<std::uint16_t>(next_[fold_[u]]) : 0xFFFFU;
      const std::uint64_t key = static_cast<std::uint64_t>(column_[u]) << 40 |
                                static_cast<std::uint64_t>(class_[u]) << 33 |
                                static_cast<std::uint64_t>(isLetter(u)) << 32 | startNode << 16 |
                                node;
      const auto [at, added] = known.emplace(key, static_cast<std::uint8_t>(inputs.size()));
      if (added) inputs.push_back(u);
      inputOf[b] = at->second;
    }
  }
  const std::size_t width = inputs.size();
  std::vector<std::uint32_t> full(states * width, kOpen);
  auto fromRoot = [this, &entry](std::size_t ws, unsigned b, int column) -> std::uint32_t {
    const ByteClass c = class_[b];
    if (c == copy) return entry(isLetter(static_cast<unsigned char>(b)) ? 0 : nodes_, column, true);
    if (c != letter) return kOpen;
    const std::int16_t node = next_[ws != 0 ? foldStart_[b] : fold_[b]];
    if (node < 0) return kOpen;
    return entry(ws * nodes_ + static_cast<std::size_t>(node), column, false);
  };
  for (std::size_t ws = 0; ws < 2; ++ws) {
    for (std::size_t in = 0; in < width; ++in) {
      full[(ws * nodes_) * width + in] = fromRoot(ws, inputs[in], none);
    }
    for (std::size_t node = 1; node < nodes_; ++node) {
      const std::uint16_t* decide = &decide_[(ws * nodes_ + node) * columns_];
      std::uint32_t* cells = &full[(ws * nodes_ + node) * width];
      for (std::size_t in = 0; in < width; ++in) {
        const unsigned char b = inputs[in];
        const std::uint16_t d = decide[column_[b]];
        if ((d & kDeeper) != 0) {
          cells[in] =
              entry(ws * nodes_ + static_cast<std::size_t>(next_[node * 128 + b]), none, false);
        } else if ((d & kRule) != 0 && fits[(d & kRule) - 1u] != 0) {
          // The node's own rule, decided by this byte.
          cells[in] = fromRoot(0, b, (d & kRule) - 1);
        }
      }
    }
  }
  // Where the letters of a state spell no rule before the byte read, the
  // general loop applies the longest rule found on the way there and reads
  // the rest of the letters again, and then the byte: that is, it goes on as
  // the automaton itself does from the root over those letters. So a state's
  // entries for such bytes are made from those of shorter states (nodes by
  // depth): the rule, the steps over the rest of its letters, and the entry
  // of the state they lead to for the byte, as one program. A reading that
  // depends on which byte of a trie edge was read (a capital that stands
  // for its small letter) is left to the general loop.
  std::vector<std::size_t> byDepth;
  for (std::size_t node = 1; node < nodes_; ++node) {
    if (nodeDepth_[node] >= 2) byDepth.push_back(node);
  }
  std::stable_sort(byDepth.begin(), byDepth.end(),
                   [this](std::size_t a, std::size_t b) { return nodeDepth_[a] < nodeDepth_[b]; });
  std::vector<std::vector<std::uint8_t>> inputsOf(columns_);  // the inputs of each column
  for (std::size_t in = 0; in < width; ++in) {
    inputsOf[column_[inputs[in]]].push_back(static_cast<std::uint8_t>(in));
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
    const std::size_t d = nodeDepth_[node];
    if (d > s.size()) continue;
    bool usable = true;
    for (std::size_t k = node, pos = d; pos-- > 0; k = static_cast<std::size_t>(nodeParent_[k])) {
      path[pos] = static_cast<std::int16_t>(k);
      const auto parent = static_cast<std::size_t>(nodeParent_[k]);
      variantCount[pos] = 0;
      for (std::size_t x = 0; x < 128 && usable; ++x) {
        if (next_[parent * 128 + x] != static_cast<std::int16_t>(k)) continue;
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
      const std::size_t row = (ws * nodes_ + node) * columns_;
      bool needed = false;
      for (std::size_t col = 0; col < columns_ && !needed; ++col) {
        needed = !inputsOf[col].empty() && (decide_[row + col] & (kDeeper | kRule)) == 0;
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
              decide_[(ws * nodes_ + static_cast<std::size_t>(path[k - 1])) * columns_ +
                      column_[s[k]]];
          if ((dd & kRule) != 0) {
            best = (dd & kRule) - 1;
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
      for (std::size_t col = 0; col < columns_; ++col) {
        if ((decide_[row + col] & (kDeeper | kRule)) != 0) continue;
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
          full[(ws * nodes_ + node) * width + in] = entry(e & 0xFFFF, column, (e & kCopied) != 0);
        }
      }
    }
  }
  // Codes for every pending consonant and every column, and then, in the
  // upper half, the pulli that a copied byte after it writes.
  const int kHalf = static_cast<int>(rules + 1 + programs.size());
  autoColumns_ = static_cast<std::size_t>(2 * kHalf);
  autoSteps_.assign(rows * autoColumns_, AutoStep{});
  for (int pending = -1; pending <= kVowelLast; ++pending) {
    for (int r = 0; r < kHalf; ++r) {
      std::size_t n = 0;
      const int* ids = rulesOf(r, n);
      AutoStep* row = &autoSteps_[static_cast<std::size_t>(pending + 1) * autoColumns_];
      // A column that does not fit is never named by an entry; its steps
      // hold what fits.
      (void)stepsOf(ids, n, pending, row[r], row[r + kHalf]);
      row[r].nextRow = static_cast<std::uint16_t>(row[r].nextRow * autoColumns_);
      row[r + kHalf].nextRow = static_cast<std::uint16_t>(row[r + kHalf].nextRow * autoColumns_);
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
  autoClasses_ = representative.size();
  for (std::size_t b = 0; b < 256; ++b) autoClass_[b] = classOf[inputOf[b]];
  depth_.assign(states, 0);
  for (std::size_t node = 1; node < nodes_; ++node) {
    depth_[node] = depth_[nodes_ + node] = nodeDepth_[node];
  }
  // Entries name the next state premultiplied by the row length, so that
  // the loop adds a class to it without a multiplication, and the column of
  // its step.
  if (states * autoClasses_ > 0xFFFF || autoSteps_.size() > 0xFFFF) return;  // no automaton
  automaton_.assign(states * autoClasses_, kExit);
  for (std::size_t st = 0; st < states; ++st) {
    for (std::size_t k = 0; k < autoClasses_; ++k) {
      // The column in the upper half where the byte is copied.
      const std::uint32_t e = full[st * width + representative[k]];
      if (e == kOpen) continue;
      const std::uint32_t column =
          ((e >> 16) & 0x7FFF) + ((e & kCopied) != 0 ? static_cast<std::uint32_t>(kHalf) : 0U);
      automaton_[st * autoClasses_ + k] =
          column << 16 | static_cast<std::uint32_t>((e & 0xFFFF) * autoClasses_);
    }
  }
}

inline char* Transliterator::flush(State& st, char* out) const {
  if (st.pending < 0) return out;
  const Syllable& s = syllables_[static_cast<std::size_t>(st.pending)][kPulli];
  std::memcpy(out, s.codes.data(), s.codes.size());
  st.pending = -1;
  return out + s.size;
}

inline char* Transliterator::put(const Rule& rule, State& st, char* out) const {
  const Letter* letters = rule.letters.data();
  std::uint8_t count = rule.count;
  if (st.pending == kVowelLast && rule.afterVowelCount != kSameLetters) {
    letters = rule.afterVowel.data();
    count = rule.afterVowelCount;
  } else if (st.pending >= 0 && st.pending < kVowelLast &&
             rule.afterConsonantCount != kSameLetters) {
    letters = rule.afterConsonant.data();
    count = rule.afterConsonantCount;
  }
  if (count == 0) out = flush(st, out);
  for (std::uint8_t i = 0; i < count; ++i) {
    const Letter l = letters[i];
    switch (l.kind) {
      case Letter::consonant:
        out = flush(st, out);
        st.pending = l.index;
        break;
      case Letter::vowel:
        if (st.pending >= 0) {
          const Syllable& s = syllables_[static_cast<std::size_t>(st.pending)][l.index];
          std::memcpy(out, s.codes.data(), s.codes.size());
          out += s.size;
        } else {
          *out++ = vowels_[l.index];
        }
        st.pending = afterVowel_;
        break;
      case Letter::aytham:
        out = flush(st, out);
        *out++ = aytham_;
        break;
      case Letter::digit:
        out = flush(st, out);
        *out++ = digits_[l.index];
        break;
    }
  }
  return out;
}

inline int Transliterator::match(const unsigned char* p, const unsigned char* end,
                                 bool wordStart) const {
  // The longest spelling whose conditions hold: down the trie as long as a
  // longer spelling goes on, keeping the last rule that held. A byte 0 stands
  // for the end of the text: no vowel, no longer spelling.
  const auto avail = static_cast<std::size_t>(end - p);
  const std::size_t columns = columns_;
  const std::uint16_t* decide = decide_.data() + (wordStart ? nodes_ * columns : 0);
  const std::uint8_t* column = column_.data();
  const std::int16_t* next = next_.data();
  std::int16_t node = next[wordStart ? foldStart_[p[0]] : fold_[p[0]]];
  if (node < 0) return -1;
  int best = -1;
  for (std::size_t i = 1;; ++i) {
    const unsigned char b = i < avail ? p[i] : 0;
    const std::uint16_t d = decide[static_cast<std::size_t>(node) * columns + column[b]];
    if ((d & kRule) != 0) best = (d & kRule) - 1;
    if ((d & kDeeper) == 0) break;
    node = next[static_cast<std::size_t>(node) * 128 + b];
  }
  return best;
}

std::size_t Transliterator::feed(std::string_view in, bool final, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + maxCodes(in.size()));
  const Fed fed = feedInto(in, final, out.data() + start);
  out.resize(start + fed.written);
  return fed.used;
}

Transliterator::Fed Transliterator::feedInto(std::string_view in, bool final, char* const to) {
  const auto* begin = reinterpret_cast<const unsigned char*>(in.data());
  const auto* end = begin + in.size();
  const auto* p = begin;
  char* o = to;
  // The state lives in plain locals here, whose address is never taken, so
  // that writing codes through a char pointer does not make the compiler
  // reload it at every byte.
  int pending = pending_;
  bool wordStart = wordStart_;
  bool english = english_;
  const Syllable* pulli = &syllables_[0][kPulli];
  constexpr std::size_t kRow = kVowelCount + 1;
  auto flushPending = [&pending, pulli](char* at) {
    if (pending < 0) return at;
    const Syllable& syl = pulli[static_cast<std::size_t>(pending) * kRow];
    std::memcpy(at, syl.codes.data(), syl.codes.size());
    pending = -1;
    return at + syl.size;
  };
  const ByteClass* cls = class_.data();
  const Rule* const* rules = ruleList_.data();
  const Action* actions = actions_.data();
  const Step* steps = steps_.data();
  const std::uint16_t* first = first_.data();
  const std::uint8_t* column = column_.data();
  const std::size_t columns = columns_;
  // One letter's way through the tables, once its rule is known: the common
  // single letters by one step look-up, the rest through put().
  auto apply = [&](int id) {
    const Action a = actions[id];
    if (a.letter != kOther) {
      const Step& step = steps[static_cast<std::size_t>(pending + 1) * kLetters + a.letter];
      std::memcpy(o, step.codes.data(), step.codes.size());
      o += step.size;
      // What is pending after a single letter depends on that letter alone;
      // taking it from the action rather than from the step keeps the step
      // look-up of the next letter from waiting for this one.
      pending = a.after;
    } else {
      State st{pending, wordStart, english};
      o = put(*rules[id], st, o);
      pending = st.pending;
    }
    wordStart = false;
  };
  // Short of the end of the text, a spelling is decided only with its
  // longest possible continuation (and the letter after it) in view.
  const unsigned char* safe = final ? end : end - std::min<std::size_t>(in.size(), longest_ + 1);
  // The automaton runs where it has room: up to the end of a final piece,
  // else up to where the general loop stops too.
  const unsigned char* autoEnd = final ? end : safe;
  const std::uint32_t* automaton = automaton_.data();
  const std::uint8_t* autoClass = autoClass_.data();
  const AutoStep* autoSteps = autoSteps_.data();
  const std::size_t rowLength = autoClasses_;
  const bool haveAutomaton = !automaton_.empty();
  while (p < end) {
    if (!english && haveAutomaton) {
      // Letters, blanks and punctuation: one table look-up per byte, which
      // says what the byte ends (a rule, written through its step after the
      // pending consonant), whether the byte itself is copied, and which
      // state follows. Line ends, escapes, English passages, a spelling that
      // falls back to a shorter one and the like leave it.
      std::size_t at = (wordStart ? nodes_ : 0) * rowLength;
      std::size_t row = static_cast<std::size_t>(pending + 1) * autoColumns_;
      while (p < autoEnd) {
        const unsigned char b = *p;
        const std::uint32_t e = automaton[at + autoClass[b]];
        if (e >= kExit) break;
        const AutoStep& step = autoSteps[row + (e >> 16)];
        std::memcpy(o, step.codes.data(), step.codes.size());
        o += step.size;
        *o = static_cast<char>(b);
        o += step.copied;
        row = step.nextRow;
        at = e & 0xFFFF;
        ++p;
      }
      pending = static_cast<int>(row / autoColumns_) - 1;
      // The letters the state holds are read again by the general loop.
      const std::size_t state = at / rowLength;
      p -= depth_[state];
      wordStart = state >= nodes_;
      if (p >= end) break;
    }
    if (p >= safe && !final) break;
    const unsigned char b = *p;
    const auto avail = static_cast<std::size_t>(end - p);
    const ByteClass c = cls[b];
    if (c == letter && !english) {
      const unsigned char b1 = avail >= 2 ? p[1] : 0;
      const std::uint16_t d =
          first[(static_cast<std::size_t>(wordStart) * 128 + b) * columns + column[b1]];
      if ((d & kDeeper) == 0) {
        // A one-letter spelling, decided by the letter after it: the next
        // byte is known to be p + 1 without waiting for any table, which
        // keeps the loop from being one long chain of dependent loads.
        if (d != 0) {
          apply(d - 1);
          ++p;
          continue;
        }
      } else {
        const int id = match(p, end, wordStart);
        if (id >= 0) {
          const std::uint8_t length = actions[id].length;
          apply(id);
          p += length;
          continue;
        }
      }
    } else if (c == lineEnd) {
      o = flushPending(o);
      if (b == '\r' && avail >= 2 && p[1] == '\n') ++p;
      if (*p == '\n') {
        *o++ = '\r';
        *o++ = '\n';
      } else {
        *o++ = '\r';
      }
      ++p;
      wordStart = true;
      continue;
    }
    if (english) {
      // Copy up to the next line end or "#" in one piece.
      const auto* q = p;
      while (q < end && *q != '#' && *q != '\n' && *q != '\r') ++q;
      if (q > p) {
        std::memcpy(o, p, static_cast<std::size_t>(q - p));
        o += q - p;
        p = q;
        continue;
      }
      if (avail >= 2 && p[1] == '#') {
        english = false;
        wordStart = true;
        p += 2;
      } else {
        *o++ = '#';
        ++p;
      }
      continue;
    }
    if (c == hash && avail >= 2 && p[1] == '#') {
      o = flushPending(o);
      english = true;
      p += 2;
      continue;
    }
    if (c == backslash && avail >= 2) {
      o = flushPending(o);
      const unsigned char next = p[1];
      if (next == '\n' || next == '\r') {
        ++p;  // the line end itself is written as a line end
        continue;
      }
      *o++ = static_cast<char>(next);
      wordStart = !isLetter(next);
      p += 2;
      continue;
    }
    if (c == separator) {
      o = flushPending(o);
      ++p;
      continue;
    }
    o = flushPending(o);
    *o++ = static_cast<char>(b);
    wordStart = !isLetter(b);
    ++p;
  }
  if (final && p == end) o = flushPending(o);
  pending_ = pending;
  wordStart_ = wordStart;
  english_ = english;
  return {static_cast<std::size_t>(p - begin), static_cast<std::size_t>(o - to)};
}

std::string Transliterator::spell(const Rule& rule) {
  State st{-1, true, false};
  std::array<char, 32> buffer{};
  char* o = put(rule, st, buffer.data());
  if (st.pending >= 0 && st.pending < kVowelLast) {
    const Syllable& s = syllables_[static_cast<std::size_t>(st.pending)][vA];
    std::memcpy(o, s.codes.data(), s.codes.size());
    o += s.size;
  }
  pending_ = -1;
  std::string out(buffer.data(), static_cast<std::size_t>(o - buffer.data()));
  wordStart_ = true;
  english_ = false;
  return out;
}

std::string transliterate(std::string_view latin, const Scheme& scheme) {
  Transliterator t(scheme);
  std::string out;
  out.reserve(latin.size() * 2);
  const std::size_t used = t.feed(latin, true, out);
  (void)used;
  return out;
}

}  // namespace eluvir::scrivex
