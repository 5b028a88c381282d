#pragma once
// `eluvir --setup-drawing`: no terminal can be asked whether it has a glyph,
// so the user settles how Tamil is drawn by looking. The same Tamil line is
// shown in each drawing, numbered, and the one picked is kept for this kind
// of terminal (screen_font::keepDrawing); ELUVIR_TAMIL still overrides it.

#include <cstdio>

namespace eluvir::terminal {

/// Runs the choice on the terminal of standard input and output; what was
/// kept (or why nothing could be) is said on `out` or `err` once the screen
/// is left. Returns the exit status: 0 chosen or left as it was, 1 when the
/// terminal cannot be used or the choice cannot be kept.
int setupDrawing(std::FILE* out, std::FILE* err);

/// The same, shown only where the automatic choice is a guess
/// (screen_font::drawingUnsure) and no choice is kept yet for this kind of
/// terminal: what the first run in such a terminal does before its first
/// screen. Says nothing and changes nothing elsewhere.
void setupDrawingIfUnsure(std::FILE* out, std::FILE* err);

}  // namespace eluvir::terminal
