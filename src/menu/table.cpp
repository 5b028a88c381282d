#include "display/viewer.h"
#include "menu/menu.h"
#include "platform/paths.h"

namespace eluvir::menu {

bool tableviewer(Context& ctx) {
  namespace cat = display::catalogue;
  display::Display& d = ctx.display;
  ctx.createwindow(cat::kHelp);
  d.activatewindow(cat::kHelp.number);
  d.blankwindow();
  // The table comes with the transliterator: the current directory's copy
  // first, else the one installed with the program.
  std::optional<std::string> table = state::loadfiletext(platform::findDataFile("table.tam"));
  if (!table) return false;
  display::viewtext(d, *table);
  (void)d.dropwindow();
  return true;
}

}  // namespace eluvir::menu
