#pragma once
// The program's windows: number, place and title of each, as the screens
// create them. Every window takes the current colour pair.

#include <string_view>

namespace eluvir::display {

/// Geometry and title of one catalogued window (frame included).
struct WindowSpec {
  int number;
  int top, left, height, width;
  std::string_view title;
};

namespace catalogue {
inline constexpr WindowSpec kEdit{1, 0, 0, 24, 80, "Edit Window. Press <ESC> when done."};
inline constexpr WindowSpec kDisplay{2,  0,  0,
                                     24, 80, "Display Window. For other options press <ESC>."};
inline constexpr WindowSpec kOpening{
    3, 5, 5, 20, 70, "ELUVIR. Press q to quit. Did you run QUILVEN.COM first?"};
inline constexpr WindowSpec kMainMenu{3, 5, 5, 20, 70, "ELUVIR -- Main Menu"};
inline constexpr WindowSpec kHelp{4, 0, 0, 25, 80, "HELP WINDOW. Press ESC when done."};
inline constexpr WindowSpec kBrowse{
    5, 12, 0, 13, 80, "SELECT TEXT AND PRESS <ESC> TO EDIT IN THE TOP WINDOW."};
inline constexpr WindowSpec kTopEdit{6,  0,  0,
                                     12, 80, "*****EDIT TEXT NOW AND PRESS <ESC> WHEN DONE*****"};
inline constexpr WindowSpec kPrompt{
    8, 12, 0, 5, 80, "PRESS <m> TO GO TO MAIN MENU OR <t> TO GO TO BOTTOM WINDOW TO BROWSE MORE."};
inline constexpr WindowSpec kColorSetup{8, 5, 5, 20, 70, "WINDOW COLOR SETUP"};
/// The notice window's place; its title is the notice title.
inline constexpr WindowSpec kNotice{7, 5, 5, 20, 70, ""};
/// The blank whole-screen window behind a command run.
inline constexpr WindowSpec kCommand{127, 0, 0, 25, 80, ""};
}  // namespace catalogue

}  // namespace eluvir::display
