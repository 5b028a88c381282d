#include "menu/menu.h"

#include <string>

#include "document/cycle.h"

namespace eluvir::menu {

namespace {

namespace cat = display::catalogue;

// Steps 7 and after of the menu text, for the name `name`.
void writeMenuText(Context& ctx, const std::string& name) {
  display::Display& d = ctx.display;
  d.writetext("         FILE IN MEMORY IS <" + name + ">.");
  d.newline();
  d.newline();
  d.movecursor(3, 0);
  const std::string lines[] = {
      "<PRESS> <v> TO EDIT<" + name + "> CONSULTING THE TAMIL FILE.",
      "        <e> TO GO BACK TO MAIN EDIT WINDOW.",
      "        <s> TO SAVE <" + name + "> AND RETURN TO DOS.",
      "        <l> TO LOAD A NEW FILE AFTER SAVING <" + name + ">.",
      "        <q> TO QUIT WITHOUT SAVING <" + name + ">.",
      "        <t> TO CONSULT TRANSLITERATION TABLE.",
      "        <c> SET UP COLOR FOR EDIT AND DISPLAY WINDOWS",
  };
  for (const std::string& line : lines) {
    d.writetext(line);
    d.newline();
    d.newline();
  }
}

}  // namespace

std::optional<std::uint8_t> mainmenu(Context& ctx) {
  display::Display& d = ctx.display;
  d.ringbell();
  ctx.createwindow(cat::kMainMenu);
  d.activatewindow(cat::kMainMenu.number);
  d.blankwindow();
  d.writetext("       TAMIL - ENGLISH BILINGUAL WORD PROCESSOR CUM VIEWER.");
  d.newline();
  d.newline();
  // Ctrl-Z at the key read resumes the name lookup with the next older
  // document name, writing the text again from where the cursor stands.
  auto names = ctx.facts.filename.lookup();
  std::optional<std::uint8_t> key;
  for (const std::string* name = names.next(); name != nullptr; name = names.next()) {
    writeMenuText(ctx, *name);
    key = d.readkey();
    if (key) break;
  }
  if (!key) return std::nullopt;  // window 3 stays on the screen
  (void)d.dropwindow();
  return document::normalisekey(*key);
}

Next menuchoice(Context& ctx, std::uint8_t key) {
  switch (key) {
    case 'v':
      return document::splitscreen(ctx) ? Next::menu : Next::notice;
    case 'e':
      return Next::editcycle;
    case 'q':
      return Next::notice;
    case 's':
      ctx.display.blankwindow();
      (void)document::savedocument(ctx);  // saved or not, the notice follows
      return Next::notice;
    case 'l':
      return document::savedocument(ctx) ? Next::openfile : Next::notice;
    // The colour setup given no number, or a table that is not there, ends
    // the run through the notice screen; a text not saved yet is not to go
    // with it.
    case 'c':
      if (colorsetup(ctx)) return Next::menu;
      document::keepAfterFailure(ctx, "the colour setup ended without a colour number", true);
      return Next::notice;
    case 't':
      if (tableviewer(ctx)) return Next::menu;
      document::keepAfterFailure(
          ctx, "the transliteration table could not be shown (there is no " + tableFileName() + ")",
          true);
      return Next::notice;
    default:
      return Next::notice;
  }
}

}  // namespace eluvir::menu
