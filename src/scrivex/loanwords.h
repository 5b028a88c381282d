#pragma once
// The everyday English loanwords of Tamil chat (office, bus, phone, ...):
// typed in English spelling, the lexicon scheme writes them as Tamil does.

#include <cstddef>
#include <string_view>

namespace eluvir::scrivex {

/// The Tamil (UTF-8) of an English word in plain letters, in any case
/// ("Office", "office"); empty when it is not a listed loanword.
[[nodiscard]] std::string_view loanword(std::string_view latin);

/// How many loanwords are listed.
[[nodiscard]] std::size_t loanwordCount();

}  // namespace eluvir::scrivex
