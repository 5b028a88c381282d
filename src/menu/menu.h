#pragma once
// The main menu, its dispatch, the colour setup and the table viewer.
//
// Menu visits run as a loop in the program, not as nested calls: the
// dispatch says what comes next instead of calling it, so a run may visit
// the menu any number of times.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "state/context.h"

namespace eluvir::menu {

using state::Context;

/// What the run does after a menu action.
enum class Next {
  menu,       // show the main menu again
  editcycle,  // edit, then the Tamil view, then the menu
  openfile,   // the opening screen for another document
  notice,     // the notice screen, and the run ends
};

/// Shows the menu and reads one key; the normalised menu key, or nullopt
/// when the key read or the normalisation fails for good.
[[nodiscard]] std::optional<std::uint8_t> mainmenu(Context& ctx);
/// Runs the action of a menu key and says what follows.
Next menuchoice(Context& ctx, std::uint8_t key);

/// The colour setup of the key "c"; fails when the number cannot be read.
[[nodiscard]] bool colorsetup(Context& ctx);
/// Reads an integer with inputline: blanks, an optional "-", digits, blanks;
/// magnitude at most 32767.
[[nodiscard]] std::optional<std::int16_t> inputinteger(Context& ctx);
/// The text to integer rule of inputinteger, on its own.
[[nodiscard]] std::optional<std::int16_t> parseinteger(std::string_view line);
/// The colour pair of a choice; anything but 1 to 9 gives the last row.
state::ColorPair colorchoice(std::int16_t choice);

/// The transliteration table viewer of the key "t"; fails when table.tam
/// cannot be read.
[[nodiscard]] bool tableviewer(Context& ctx);
/// The table file of the scheme the hand-off uses (SCRIVEX_SCHEME): table.tam,
/// or table-NAME.tam for a scheme other than the default.
std::string tableFileName();

}  // namespace eluvir::menu
