#include <cstdlib>
#include <string>
#include <string_view>

#include "display/viewer.h"
#include "menu/menu.h"
#include "os/paths.h"
#include "scrivex/scheme.h"

namespace eluvir::menu {

// The table of the scheme the hand-off uses: scrivex reads SCRIVEX_SCHEME,
// and each scheme but the default has its table as table-NAME.tam.
std::string tableFileName() {
  const char* scheme = std::getenv("SCRIVEX_SCHEME");
  if (scheme == nullptr || *scheme == '\0' || std::string_view(scheme) == scrivex::kDefaultScheme) {
    return "table.tam";
  }
  for (const char* c = scheme; *c != '\0'; ++c) {
    if (*c < 'a' || *c > 'z') return "table.tam";
  }
  return std::string("table-") + scheme + ".tam";
}

bool tableviewer(Context& ctx) {
  namespace cat = display::catalogue;
  display::Display& d = ctx.display;
  ctx.createwindow(cat::kHelp);
  d.activatewindow(cat::kHelp.number);
  d.blankwindow();
  // The table comes with the transliterator: the current directory's copy
  // first (the scheme's own, else table.tam, the user's table whatever the
  // scheme), else the one installed with the program.
  const std::string schemeTable = tableFileName();
  std::string file = os::findDataFile(schemeTable);
  if (!state::canOpenForReading(schemeTable) && state::canOpenForReading("table.tam")) {
    file = "table.tam";
  }
  std::optional<std::string> table = state::loadfiletext(file);
  if (!table) return false;
  display::viewtext(d, *table);
  (void)d.dropwindow();
  return true;
}

}  // namespace eluvir::menu
