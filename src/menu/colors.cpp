#include "menu/menu.h"

#include <string>

namespace eluvir::menu {

namespace {
namespace cat = display::catalogue;

// The labels the setup shows; they do not always name the colours a choice
// gives (see colorchoice).
constexpr std::string_view kChoices[] = {
    "     1           Yellow          Black", "     2           Purple          Black",
    "     3           Light blue      Black", "     4           Cyan            Black",
    "     5           White           Blue",  "     6           Yellow(dark)    Blue",
    "     7           Light Blue      Blue",  "     8           White           Black",
    "     9           Green           Blue",
};
}  // namespace

state::ColorPair colorchoice(std::int16_t choice) {
  switch (choice) {
    case 1:
      return {14, 7};
    case 2:
      return {13, 7};
    case 3:
      return {11, 7};
    case 4:
      return {12, 7};
    case 5:
      return {23, 7};
    case 6:
      return {30, 7};
    case 7:
      return {27, 7};
    case 8:
      return {7, 7};
    case 9:
      return {18, 64};
    default:
      return {30, 7};
  }
}

std::optional<std::int16_t> parseinteger(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  bool negative = false;
  if (i < line.size() && line[i] == '-') {
    negative = true;
    ++i;
  }
  if (i >= line.size() || line[i] < '0' || line[i] > '9') return std::nullopt;
  long value = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    value = value * 10 + (line[i] - '0');
    if (value > 32767) return std::nullopt;
  }
  for (; i < line.size(); ++i) {
    if (line[i] != ' ') return std::nullopt;
  }
  return static_cast<std::int16_t>(negative ? -value : value);
}

std::optional<std::int16_t> inputinteger(Context& ctx) {
  std::optional<std::string> line = ctx.display.inputline();
  if (!line) return std::nullopt;
  return parseinteger(*line);
}

bool colorsetup(Context& ctx) {
  display::Display& d = ctx.display;
  ctx.createwindow(cat::kColorSetup);
  d.newline();
  d.newline();
  d.writetext("Window Number  Letter color    Background color");
  d.newline();
  for (std::string_view line : kChoices) {
    d.writetext(line);
    d.newline();
  }
  d.newline();
  d.writetext("Choose one number and press enter key.");
  d.newline();
  const std::optional<std::int16_t> choice = inputinteger(ctx);
  if (!choice) return false;  // window 8 stays; the notice blanks it
  (void)d.dropwindow();
  (void)ctx.facts.windowcolor.replace(colorchoice(*choice));
  return true;
}

}  // namespace eluvir::menu
