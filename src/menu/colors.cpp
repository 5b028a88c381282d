#include "menu/menu.h"

#include <string>

namespace eluvir::menu {

namespace {
namespace cat = display::catalogue;

/// One choice of the setup: its number, the line that lists it, and the
/// colour pair it gives. The labels do not always name the colours a choice
/// gives; both are as the setup has always had them.
struct ColorChoice {
  std::int16_t number;
  std::string_view label;
  state::ColorPair pair;
};
constexpr ColorChoice kChoices[] = {
    {1, "     1           Yellow          Black", {14, 7}},
    {2, "     2           Purple          Black", {13, 7}},
    {3, "     3           Light blue      Black", {11, 7}},
    {4, "     4           Cyan            Black", {12, 7}},
    {5, "     5           White           Blue", {23, 7}},
    {6, "     6           Yellow(dark)    Blue", {30, 7}},
    {7, "     7           Light Blue      Blue", {27, 7}},
    {8, "     8           White           Black", {7, 7}},
    {9, "     9           Green           Blue", {18, 64}},
};
/// What any number the list does not show gives.
constexpr state::ColorPair kOtherChoice{30, 7};
}  // namespace

state::ColorPair colorchoice(std::int16_t choice) {
  for (const ColorChoice& c : kChoices) {
    if (c.number == choice) return c.pair;
  }
  return kOtherChoice;
}

std::optional<std::int16_t> parseinteger(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  bool negative = false;
  if (i < line.size() && line[i] == '-') {
    negative = true;
    ++i;
  }
  // At least one digit must follow the blanks and the sign, so an empty line, "-" and "- 5" all
  // fail.
  if (i >= line.size() || line[i] < '0' || line[i] > '9') return std::nullopt;
  long value = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    value = value * 10 + (line[i] - '0');
    // Checked after each digit, so value cannot grow past 327679 and never overflows; "32768" and
    // "-32768" both fail at the last digit.
    if (value > 32767) return std::nullopt;
  }
  for (; i < line.size(); ++i) {
    // "12 " gives 12, while "12a" and "1 2" fail.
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
  for (const ColorChoice& c : kChoices) {
    d.writetext(c.label);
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
