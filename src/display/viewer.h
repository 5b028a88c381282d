#pragma once
// The read-only viewer: a text shown in the active window, moved through
// with the cursor keys, searched, and seen through a window that the user
// may resize and move for a while. The text never changes.

#include <string>

namespace eluvir::display {

class Display;

/// The key line shown on the message line while the viewer runs.
inline constexpr const char* kViewerKeyLine =
    "F2:Goto line    F3:Search    S-F10:Resize window    F10:End";

/// Read-only view of `text` in the active window until Esc, F10 or Ctrl-K D.
void viewtext(Display& display, const std::string& text);

}  // namespace eluvir::display
