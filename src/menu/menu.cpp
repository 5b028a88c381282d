#include "menu/menu.h"

#include <string>

#include "display/keymap.h"
#include "document/cycle.h"

namespace eluvir::menu {

namespace {

namespace cat = display::catalogue;
using display::Binding;
using display::bindKey;
using terminal::charKey;

/// What a main-menu key chooses.
enum class Choice { split, edit, save, load, quit, table, colors };

// The menu's keymap, in the order the menu lists them; each help text is
// the menu's line for its key, the document's name going between the
// empty angle brackets.
constexpr Binding<Choice> kMenuKeys[] = {
    bindKey(charKey('v'), Choice::split, "<PRESS> <v> TO EDIT<> CONSULTING THE TAMIL FILE."),
    bindKey(charKey('e'), Choice::edit, "        <e> TO GO BACK TO MAIN EDIT WINDOW."),
    bindKey(charKey('s'), Choice::save, "        <s> TO SAVE <> AND RETURN TO DOS."),
    bindKey(charKey('l'), Choice::load, "        <l> TO LOAD A NEW FILE AFTER SAVING <>."),
    bindKey(charKey('q'), Choice::quit, "        <q> TO QUIT WITHOUT SAVING <>."),
    bindKey(charKey('t'), Choice::table, "        <t> TO CONSULT TRANSLITERATION TABLE."),
    bindKey(charKey('c'), Choice::colors, "        <c> SET UP COLOR FOR EDIT AND DISPLAY WINDOWS"),
};
constexpr display::BindingGroup<Choice> kMenuGroups[] = {{"", kMenuKeys}};
constexpr display::Keymap<Choice> kMenuKeymap{{}, kMenuGroups};
ELUVIR_KEYMAP_ASSERT(kMenuKeymap.sound());

// Steps 7 and after of the menu text, for the name `name`.
void writeMenuText(Context& ctx, const std::string& name) {
  display::Display& d = ctx.display;
  d.writetext("         FILE IN MEMORY IS <" + name + ">.");
  d.newline();
  d.newline();
  d.movecursor(3, 0);
  for (const Binding<Choice>& b : kMenuKeys) {
    std::string line(b.help);
    if (const std::size_t slot = line.find("<>"); slot != std::string::npos) {
      line.insert(slot + 1, name);
    }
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
  const Binding<Choice>* chosen = kMenuKeymap.step(charKey(key)).binding;
  // Any other key ends the run as it always has, but a text not saved yet
  // is not to go with it: only q quits without saving.
  if (chosen == nullptr) {
    document::keepAfterStrayKey(ctx, "the main menu", terminal::charKey(key));
    return Next::notice;
  }
  switch (chosen->command) {
    case Choice::split:
      return document::splitscreen(ctx) ? Next::menu : Next::notice;
    case Choice::edit:
      return Next::editcycle;
    case Choice::quit:
      return Next::notice;
    case Choice::save:
      ctx.display.blankwindow();
      (void)document::savedocument(ctx);  // saved or not, the notice follows
      return Next::notice;
    case Choice::load:
      return document::savedocument(ctx) ? Next::openfile : Next::notice;
    // The colour setup given no number, or a table that is not there, ends
    // the run through the notice screen; a text not saved yet is not to go
    // with it.
    case Choice::colors:
      if (colorsetup(ctx)) return Next::menu;
      document::keepAfterFailure(ctx, "the colour setup ended without a colour number", true);
      return Next::notice;
    case Choice::table:
      if (tableviewer(ctx)) return Next::menu;
      document::keepAfterFailure(
          ctx, "the transliteration table could not be shown (there is no " + tableFileName() + ")",
          true);
      return Next::notice;
  }
  return Next::notice;
}

}  // namespace eluvir::menu
