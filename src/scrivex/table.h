#pragma once
// The transliteration table (table.tam and `scrivex --table`) and the text of
// `scrivex --help`, both made from the scheme data, so that they always say
// what the engine does.

#include <string>

#include "scrivex/scheme.h"

namespace eluvir::scrivex {

/// The widest line of the table: the inside of the window that shows it.
inline constexpr std::size_t kTableWidth = 78;

/// The table in the font code, lines ended by CR LF, none wider than
/// kTableWidth columns.
[[nodiscard]] std::string tableCodes(const Scheme& scheme);

/// The usage and options, then the table of the scheme, in UTF-8.
[[nodiscard]] std::string helpText(const Scheme& scheme);

/// Font codes with CR LF to UTF-8 NFC with LF, as `--decode` writes it.
[[nodiscard]] std::string codesToUtf8Text(std::string_view codes);

}  // namespace eluvir::scrivex
