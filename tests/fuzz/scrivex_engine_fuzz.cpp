// The transliteration engine in pieces against the whole, and its two ways
// through a text against each other. The engine is fed a text in pieces,
// each time with the bytes it held back before, and must give exactly the
// codes of the whole text at once, never writing more than maxCodes() and
// holding back only a few bytes; an engine without its automaton, reading
// every byte by the rules' tables, must give the same codes, whole and in
// the same pieces.
//
// Input: the scheme byte, the seed of the split points, then the text.

#include <memory>
#include <string>
#include <vector>

#include "fuzz.h"
#include "scrivex/engine.h"
#include "scrivex/scheme.h"

namespace {

using eluvir::fuzz::Input;
using eluvir::fuzz::Rng;
using eluvir::fuzz::shown;
using namespace eluvir::scrivex;

// A piece ends with at most this many bytes held back for the next one: a
// spelling's few letters and the letter after them.
constexpr std::size_t kMostHeld = 16;

// A fresh engine of each scheme and way, copied for each run: building one
// makes all its tables.
const Transliterator& freshEngine(const Scheme& scheme, bool automaton) {
  static const Transliterator phonetic(phoneticScheme());
  static const Transliterator itrans(itransScheme());
  static const Transliterator phoneticRules(phoneticScheme(), {.automaton = false});
  static const Transliterator itransRules(itransScheme(), {.automaton = false});
  if (&scheme == &itransScheme()) return automaton ? itrans : itransRules;
  return automaton ? phonetic : phoneticRules;
}

// The codes of the text fed in the pieces between the cut points.
std::string inPieces(Transliterator engine, std::string_view text,
                     const std::vector<std::size_t>& at) {
  std::string out;
  std::string held;
  for (std::size_t i = 0; i + 1 < at.size(); ++i) {
    held.append(text.substr(at[i], at[i + 1] - at[i]));
    const bool final = i + 2 == at.size();
    // Exactly the room the engine asks for, so that writing past it is
    // caught by the address sanitizer.
    const std::size_t room = Transliterator::maxCodes(held.size());
    const auto buffer = std::make_unique<char[]>(room);
    const Transliterator::Fed fed = engine.feedInto(held, final, buffer.get());
    FUZZ_CHECK(fed.used <= held.size() && fed.written <= room, "feedInto out of its bounds");
    out.append(buffer.get(), fed.written);
    held.erase(0, fed.used);
    FUZZ_CHECK(!final || held.empty(), "a final piece not used whole");
    FUZZ_CHECK(held.size() <= kMostHeld, "held back " + std::to_string(held.size()) + " bytes");
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const Scheme& scheme = (in.byte() & 1) != 0 ? itransScheme() : phoneticScheme();
  Rng rng(in.u32());
  const std::string_view text = in.rest();
  const std::vector<std::size_t> at = eluvir::fuzz::cutPoints(rng, text.size(), text.size());

  std::string whole;
  Transliterator once = freshEngine(scheme, false);
  FUZZ_CHECK(once.feed(text, true, whole) == text.size(), "a final feed not used whole");
  const std::string pieces = inPieces(freshEngine(scheme, false), text, at);
  FUZZ_CHECK(pieces == whole, "pieces gave " + shown(pieces) + " where the whole gave " +
                                  shown(whole) + " for " + shown(text));

  std::string fast;
  Transliterator automaton = freshEngine(scheme, true);
  FUZZ_CHECK(automaton.feed(text, true, fast) == text.size(), "a final feed not used whole");
  FUZZ_CHECK(fast == whole, "the automaton gave " + shown(fast) + " where the rules gave " +
                                shown(whole) + " for " + shown(text));
  const std::string fastPieces = inPieces(freshEngine(scheme, true), text, at);
  FUZZ_CHECK(fastPieces == whole, "the automaton in pieces gave " + shown(fastPieces) +
                                      " where the rules gave " + shown(whole) + " for " +
                                      shown(text));
  return 0;
}
