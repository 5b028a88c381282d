#pragma once
// What the fuzz targets share: a check that ends the run with a message when
// an oracle finds a wrong result (libFuzzer then keeps the input as a crash),
// a reader that takes a target's parameters from the front of its input, and
// a small deterministic generator for split points drawn from a seed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace eluvir::fuzz {

/// Runs just before a failed check ends the process: a target that changed
/// a process-wide setting for its run (a file size limit) puts it back here,
/// so that the report and the saved input are written whole.
inline void (*beforeFailure)() = nullptr;

[[noreturn]] inline void fail(const char* file, int line, const std::string& what) {
  if (beforeFailure != nullptr) beforeFailure();
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what.c_str());
  std::fflush(stderr);
  std::abort();
}

/// Bytes as C-style text for a failure message.
inline std::string shown(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

/// The parameters of a run, read from the front of the input; reading past
/// the end gives zeros, so every input is a valid one.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : data_(reinterpret_cast<const char*>(data), size) {}

  std::uint8_t byte() {
    if (data_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(data_.front());
    data_.remove_prefix(1);
    return b;
  }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
    return v;
  }
  std::string_view take(std::size_t n) {
    const std::string_view part = data_.substr(0, n);
    data_.remove_prefix(part.size());
    return part;
  }
  std::string_view rest() const { return data_; }
  bool empty() const { return data_.empty(); }

 private:
  std::string_view data_;
};

/// xorshift32: the same seed gives the same numbers on every machine.
class Rng {
 public:
  explicit Rng(std::uint32_t seed) : state_(seed == 0 ? 0x9e3779b9u : seed) {}
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  /// A number from 0 to n - 1 (0 when n is 0).
  std::size_t below(std::size_t n) { return n == 0 ? 0 : next() % n; }

 private:
  std::uint32_t state_;
};

/// Where a stream of `size` bytes is cut into at most `most` + 1 pieces:
/// 0, the cut points in order (pieces may be empty), then `size`.
inline std::vector<std::size_t> cutPoints(Rng& rng, std::size_t size, std::size_t most) {
  std::vector<std::size_t> at{0};
  const std::size_t n = rng.below(std::min(size, most) + 1);
  for (std::size_t i = 0; i < n; ++i) at.push_back(rng.below(size + 1));
  at.push_back(size);
  std::sort(at.begin(), at.end());
  return at;
}

}  // namespace eluvir::fuzz

/// Ends the run with `what` (evaluated only then) when `cond` does not hold.
#define FUZZ_CHECK(cond, what)                                     \
  do {                                                             \
    if (!(cond)) ::eluvir::fuzz::fail(__FILE__, __LINE__, (what)); \
  } while (false)
