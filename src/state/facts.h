#pragma once
// The document state: three kinds of fact kept newest first. Lookups hand out
// the stored values; a lookup can be resumed to yield the next older fact,
// skipping facts removed meanwhile.

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>

namespace eluvir::state {

/// The attribute pair every new window gets: text attribute, frame attribute.
struct ColorPair {
  std::int16_t text = 27;
  std::int16_t frame = 124;
  friend bool operator==(const ColorPair&, const ColorPair&) = default;
};

/// The colour pair stored at every start.
inline constexpr ColorPair kStartColors{27, 124};

/// One chain of facts of one kind, newest first; the store owns the values.
template <class Value>
class FactChain {
  struct Entry {
    std::uint64_t serial;
    Value value;
  };

 public:
  /// A resumable lookup: each next() yields the next older fact than the one
  /// it yielded before (the newest at first), or nullptr when exhausted.
  class Lookup {
   public:
    explicit Lookup(const FactChain& chain) : chain_(&chain) {}
    const Value* next() {
      for (const Entry& e : chain_->entries_) {
        if (e.serial < after_) {
          after_ = e.serial;
          return &e.value;
        }
      }
      after_ = 0;
      return nullptr;
    }

   private:
    const FactChain* chain_;
    std::uint64_t after_ = std::numeric_limits<std::uint64_t>::max();
  };

  void add(Value value) { entries_.push_front(Entry{++serial_, std::move(value)}); }
  [[nodiscard]] bool remove() {
    if (entries_.empty()) return false;
    entries_.pop_front();
    return true;
  }
  [[nodiscard]] bool replace(Value value) {
    if (!remove()) return false;
    add(std::move(value));
    return true;
  }
  /// The newest fact, or nullptr when the chain is empty.
  const Value* newest() const { return entries_.empty() ? nullptr : &entries_.front().value; }
  Lookup lookup() const { return Lookup(*this); }
  std::size_t size() const { return entries_.size(); }
  /// The value `age` facts behind the newest (0 the newest), for tests.
  const Value* at(std::size_t age) const {
    return age < entries_.size() ? &entries_[age].value : nullptr;
  }

 private:
  std::deque<Entry> entries_;
  std::uint64_t serial_ = 0;
};

/// The FactStore: `filename`, `filecontents` and `windowcolor`.
struct FactStore {
  FactChain<std::string> filename;
  FactChain<std::string> filecontents;
  FactChain<ColorPair> windowcolor;
};

}  // namespace eluvir::state
