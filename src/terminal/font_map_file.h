#pragma once
// Font-map files: the glyph map the terminal draws with when ELUVIR_FONT
// names one, read from the file system. The map itself is pure text
// conversion (tamil/glyph_map.h); only this part opens files.

#include <optional>
#include <string>

#include "tamil/glyph_map.h"

namespace eluvir::terminal {

/// The longest font map file taken: a line for each of the 256 codes with
/// several code points and a comment fits many times over.
inline constexpr std::size_t kMaxFontMapBytes = 256 * 1024;

/// The map ELUVIR_FONT asks for: unset or "tamil" the Tamil font, "cp437"
/// the plain PC set, anything else a font-map file (a path, or a name
/// looked up as the data file "<name>.font") laid over the PC set. nullopt
/// with a one-line reason when that file cannot be read or is malformed.
std::optional<tamil::GlyphMap> glyphMapFromEnvironment(std::string& error);
/// The same, falling back to the PC set when the font-map file is unusable.
tamil::GlyphMap glyphMapFromEnvironment();

/// parseFontMap of a file. The file must be a regular file, not empty and
/// at most kMaxFontMapBytes long; else nullopt with a one-line reason.
std::optional<tamil::GlyphMap> loadFontMap(const std::string& path, std::string& error);

}  // namespace eluvir::terminal
