#include "terminal/terminal_caps.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/utf8.h"
#include "tamil/font.h"
#include "tamil/glyph_plan.h"
#include "tamil/word_layout.h"

namespace eluvir::terminal {

// The terminfo database, read through ncurses' low-level functions. They
// live at the end of this file because <term.h> defines capability names
// such as `bell` and `lines` as macros.
namespace terminfo {
std::string string(const char* cap);
std::string withParams(const char* cap, int p1, int p2 = 0);
std::string expand(const std::string& format, int p1, int p2 = 0);
int number(const char* cap);
bool flag(const char* cap);
}  // namespace terminfo

std::string stripPadding(std::string_view cap) {
  std::string out;
  out.reserve(cap.size());
  for (std::size_t i = 0; i < cap.size(); ++i) {
    if (cap[i] == '$' && i + 1 < cap.size() && cap[i + 1] == '<') {
      const std::size_t close = cap.find('>', i + 2);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    out += cap[i];
  }
  return out;
}

TerminalCaps capsFromTerminfo() {
  TerminalCaps caps;
  caps.moveTo.reserve(kScreenRows * kScreenCols);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      caps.moveTo.push_back(terminfo::withParams("cup", row, col));
    }
  }
  if (!terminfo::string("hpa").empty()) {
    for (int col = 0; col < kScreenCols; ++col)
      caps.columnTo.push_back(terminfo::withParams("hpa", col));
  }
  if (!terminfo::string("cuf").empty()) {
    caps.rightBy.emplace_back();
    for (int n = 1; n < kScreenCols; ++n) caps.rightBy.push_back(terminfo::withParams("cuf", n));
  }
  caps.carriageReturn = terminfo::string("cr");
  if (!terminfo::string("vpa").empty()) {
    for (int row = 0; row < kScreenRows; ++row)
      caps.rowTo.push_back(terminfo::withParams("vpa", row));
  }
  caps.clear = terminfo::string("clear");
  caps.clearToEnd = terminfo::string("el");
  caps.reset = terminfo::string("sgr0");
  caps.bold = terminfo::string("bold");
  caps.blink = terminfo::string("blink");
  caps.reverse = terminfo::string("rev");
  caps.underline = terminfo::string("smul");
  const int colours = terminfo::number("colors");
  const bool hasColour =
      colours >= 8 && !terminfo::string("setaf").empty() && !terminfo::string("setab").empty();
  if (hasColour) {
    const int foregrounds = colours >= 16 ? 16 : 8;
    for (int c = 0; c < foregrounds; ++c)
      caps.foreground.push_back(terminfo::withParams("setaf", c));
    for (int c = 0; c < 8; ++c) caps.background.push_back(terminfo::withParams("setab", c));
    const char* term = std::getenv("TERM");
    if (foregrounds == 8 && takesBrightForegrounds(term != nullptr ? term : "", caps.foreground)) {
      for (int c = 0; c < 8; ++c) caps.foreground.push_back("\x1b[9" + std::to_string(c) + "m");
    }
  }
  caps.hideCursor = terminfo::string("civis");
  caps.showCursor = terminfo::string("cnorm");
  // 4: a steady underline. Only with the way back, or the shell would keep it.
  caps.defaultCursor = terminfo::string("Se");
  if (!caps.defaultCursor.empty()) caps.underlineCursor = terminfo::withParams("Ss", 4);
  if (caps.underlineCursor.empty()) caps.defaultCursor.clear();
  caps.acsOn = terminfo::string("smacs");
  caps.acsOff = terminfo::string("rmacs");
  // The strings that move rows are kept as their templates and expanded
  // when a scroll is sent: the region's reset depends on the terminal's
  // height, which changes while the program runs.
  if (std::string csr = terminfo::string("csr"); !csr.empty()) {
    caps.scrollRegion = [csr](int top, int bottom) { return terminfo::expand(csr, top, bottom); };
  }
  // One line by its own string where there is one: shorter than the count.
  auto lines = [](const char* many, const char* one) -> std::function<std::string(int)> {
    std::string format = terminfo::string(many);
    std::string single = terminfo::string(one);
    if (format.empty() && single.empty()) return {};
    return [format, single](int n) {
      if (!single.empty() && (n == 1 || format.empty())) {
        std::string out;
        for (int i = 0; i < n; ++i) out += single;
        return out;
      }
      return terminfo::expand(format, n);
    };
  };
  caps.deleteLines = lines("dl", "dl1");
  caps.insertLines = lines("il", "il1");
  caps.scrollForward = terminfo::string("ind");
  caps.scrollReverse = terminfo::string("ri");
  caps.eraseKeepsColour = terminfo::flag("bce");
  return caps;
}

bool takesBrightForegrounds(std::string_view term, const std::vector<std::string>& foregrounds) {
  // Eight-colour entries (xterm's own default, mlterm, rxvt) leave the
  // bright half to bold, and a terminal then draws the whole of a bright
  // text in its bold face, which a thin Tamil outline does not survive. The
  // aixterm codes 90-97 give the bright colours without bold; every
  // xterm-like terminal has taken them for decades, so they are used where
  // the entry's own colours are the plain ECMA-48 ones, which rules out the
  // entries whose colour strings are something else.
  if (!xtermLike(term) || foregrounds.size() != 8) return false;
  for (int c = 0; c < 8; ++c) {
    if (foregrounds[static_cast<std::size_t>(c)] != "\x1b[3" + std::to_string(c) + "m")
      return false;
  }
  return true;
}

bool terminfoDirectColour() {
  // RGB is a flag in most entries and a number or a string in a few.
  return terminfo::flag("RGB") || terminfo::flag("Tc") || terminfo::number("RGB") > 0 ||
         !terminfo::string("RGB").empty();
}

bool canAddressCursor() {
  return !terminfo::string("cup").empty();
}

TerminalModes modesFromTerminfo() {
  TerminalModes modes;
  modes.autowrapOff = terminfo::string("rmam");
  modes.autowrapOn = terminfo::string("smam");
  // screen's and tmux's entries lack the strings, but both obey the DEC
  // autowrap mode; without it a width they disagree on could wrap a row.
  if (modes.autowrapOff.empty()) {
    const char* term = std::getenv("TERM");
    const std::string_view name = term != nullptr ? term : "";
    if (name.starts_with("screen") || name.starts_with("tmux")) {
      modes.autowrapOff = "\x1b[?7l";
      modes.autowrapOn = "\x1b[?7h";
    }
  }
  modes.keypadOn = terminfo::string("smkx");
  modes.keypadOff = terminfo::string("rmkx");
  modes.bell = terminfo::string("bel");
  modes.acsEnable = terminfo::string("enacs");
  modes.acsPairs = terminfo::string("acsc");
  // Line-drawing characters are no use without a way into that set.
  if (terminfo::string("smacs").empty()) modes.acsPairs.clear();
  // Bracketed paste: a paste arrives as text between two marks, so that
  // its line ends are not Enter keys. Entries older than the capabilities
  // lack them on terminals that have had the mode for years.
  modes.pasteOn = terminfo::string("BE");
  modes.pasteOff = terminfo::string("BD");
  modes.pasteStart = terminfo::string("PS");
  modes.pasteEnd = terminfo::string("PE");
  const char* term = std::getenv("TERM");
  if (modes.pasteOn.empty() && xtermLike(term != nullptr ? term : "")) {
    modes.pasteOn = "\x1b[?2004h";
    modes.pasteOff = "\x1b[?2004l";
  }
  if (modes.pasteOn.empty() || modes.pasteOff.empty()) {
    modes.pasteOn.clear();
    modes.pasteOff.clear();
  }
  // A terminal that reports its cursor (u7) answers the status report the
  // key decoder asks for while an Esc waits.
  modes.answersReports = !terminfo::string("u7").empty();
  if (modes.pasteStart.empty() || modes.pasteEnd.empty()) {
    modes.pasteStart = "\x1b[200~";
    modes.pasteEnd = "\x1b[201~";
  }
  return modes;
}

bool xtermLike(std::string_view term) {
  for (std::string_view family :
       {"xterm", "rxvt", "screen", "tmux", "vte", "gnome", "konsole", "kitty", "alacritty", "foot",
        "mlterm", "wezterm", "st-", "putty", "iterm", "contour", "ghostty"}) {
    if (term.starts_with(family)) return true;
  }
  return term == "st";
}

OutputCharset OutputCharset::fromLocale() {
  OutputCharset charset;
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) {
    // A locale that is named but not installed: the C locale is what the
    // C library falls back to as well.
    loc = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }
  if (loc != static_cast<locale_t>(nullptr)) {
    charset.codeset = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
  }
  charset.utf8 = charset.codeset == "UTF-8" || charset.codeset == "utf8";
  return charset;
}

bool takesDirectColour(const os::EnvLookup& env, bool terminfoRgb) {
  const std::string colorterm = env("COLORTERM").value_or("");
  return terminfoRgb || colorterm == "truecolor" || colorterm == "24bit";
}

namespace {

// A UTF-8 locale for widths: glibc's width table is the same in every UTF-8
// locale, and C.UTF-8 is always there.
class Utf8Locale {
 public:
  Utf8Locale() : loc_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {}
  ~Utf8Locale() {
    if (loc_ != static_cast<locale_t>(nullptr)) freelocale(loc_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;
  locale_t get() const { return loc_; }

 private:
  locale_t loc_;
};

/// The line-drawing character (VT100 alternate set) for a frame piece or
/// symbol, and the ASCII stand-in where the terminal has none.
struct Fallback {
  char32_t cp;
  char acs;
  char ascii;
};

// Frame pieces by the arms they have; the double and mixed lines of the PC
// set take the single-line piece of the same shape.
constexpr Fallback kFallbacks[] = {
    {U'│', 'x', '|'},
    {U'║', 'x', '|'},
    {U'─', 'q', '-'},
    {U'═', 'q', '-'},
    {U'┌', 'l', '+'},
    {U'╔', 'l', '+'},
    {U'╒', 'l', '+'},
    {U'╓', 'l', '+'},
    {U'┐', 'k', '+'},
    {U'╗', 'k', '+'},
    {U'╕', 'k', '+'},
    {U'╖', 'k', '+'},
    {U'└', 'm', '+'},
    {U'╚', 'm', '+'},
    {U'╘', 'm', '+'},
    {U'╙', 'm', '+'},
    {U'┘', 'j', '+'},
    {U'╝', 'j', '+'},
    {U'╛', 'j', '+'},
    {U'╜', 'j', '+'},
    {U'├', 't', '+'},
    {U'╠', 't', '+'},
    {U'╞', 't', '+'},
    {U'╟', 't', '+'},
    {U'┤', 'u', '+'},
    {U'╣', 'u', '+'},
    {U'╡', 'u', '+'},
    {U'╢', 'u', '+'},
    {U'┴', 'v', '+'},
    {U'╩', 'v', '+'},
    {U'╧', 'v', '+'},
    {U'╨', 'v', '+'},
    {U'┬', 'w', '+'},
    {U'╦', 'w', '+'},
    {U'╤', 'w', '+'},
    {U'╥', 'w', '+'},
    {U'┼', 'n', '+'},
    {U'╬', 'n', '+'},
    {U'╪', 'n', '+'},
    {U'╫', 'n', '+'},
    {U'░', 'h', '#'},
    {U'▒', 'a', '#'},
    {U'▓', 'a', '#'},
    {U'█', '0', '#'},
    {U'■', '0', '#'},
    {U'▄', 0, '#'},
    {U'▌', 0, '#'},
    {U'▐', 0, '#'},
    {U'▀', 0, '#'},
    {U'°', 'f', 'o'},
    {U'±', 'g', '#'},
    {U'≤', 'y', '<'},
    {U'≥', 'z', '>'},
    {U'π', '{', '*'},
    {U'£', '}', 'L'},
    {U'·', '~', '.'},
    {U'∙', '~', '.'},
    {U'•', '~', '*'},
    {U'♦', '`', '*'},
    {U'↑', '-', '^'},
    {U'↓', '.', 'v'},
    {U'→', '+', '>'},
    {U'←', ',', '<'},
    {U'►', '+', '>'},
    {U'◄', ',', '<'},
    {U'▲', '-', '^'},
    {U'▼', '.', 'v'},
    {U'↕', 0, '|'},
    {U'↔', 0, '-'},
    {U'\u00A0', 0, ' '},
    // Letters of the PC set without their accents.
    {U'Ç', 0, 'C'},
    {U'ü', 0, 'u'},
    {U'é', 0, 'e'},
    {U'â', 0, 'a'},
    {U'ä', 0, 'a'},
    {U'à', 0, 'a'},
    {U'å', 0, 'a'},
    {U'ç', 0, 'c'},
    {U'ê', 0, 'e'},
    {U'ë', 0, 'e'},
    {U'è', 0, 'e'},
    {U'ï', 0, 'i'},
    {U'î', 0, 'i'},
    {U'ì', 0, 'i'},
    {U'Ä', 0, 'A'},
    {U'Å', 0, 'A'},
    {U'É', 0, 'E'},
    {U'æ', 0, 'a'},
    {U'Æ', 0, 'A'},
    {U'ô', 0, 'o'},
    {U'ö', 0, 'o'},
    {U'ò', 0, 'o'},
    {U'û', 0, 'u'},
    {U'ù', 0, 'u'},
    {U'ÿ', 0, 'y'},
    {U'Ö', 0, 'O'},
    {U'Ü', 0, 'U'},
    {U'¢', 0, 'c'},
    {U'¥', 0, 'Y'},
    {U'ƒ', 0, 'f'},
    {U'á', 0, 'a'},
    {U'í', 0, 'i'},
    {U'ó', 0, 'o'},
    {U'ú', 0, 'u'},
    {U'ñ', 0, 'n'},
    {U'Ñ', 0, 'N'},
    {U'ª', 0, 'a'},
    {U'º', 0, 'o'},
    {U'¡', 0, '!'},
    {U'«', 0, '<'},
    {U'»', 0, '>'},
    {U'ß', 0, 'B'},
    {U'¬', 0, '-'},
    {U'÷', 0, '/'},
    {U'≈', 0, '~'},
    {U'≡', 0, '='},
    {U'√', 0, 'v'},
    {U'²', 0, '2'},
};

const Fallback* fallbackFor(char32_t cp) {
  for (const Fallback& f : kFallbacks) {
    if (f.cp == cp) return &f;
  }
  return nullptr;
}

// The glyph in `codeset`, when that set has it as one printable character.
std::optional<std::string> convert(const std::string& utf8, const std::string& codeset) {
  iconv_t cd = iconv_open(codeset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in = utf8;
  char out[16];
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char* outPtr = out;
  std::size_t outLeft = sizeof out;
  const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
  std::string result(out, static_cast<std::size_t>(outPtr - out));
  // One byte that is no control character, or a multibyte character of the set.
  if (result.empty()) return std::nullopt;
  for (char c : result) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f || (b >= 0x80 && b < 0xa0 && result.size() == 1)) return std::nullopt;
  }
  return result;
}

}  // namespace

int displayWidth(std::string_view utf8) {
  static_assert(sizeof(wchar_t) == 4, "code points are wide characters");
  const auto points = base::decodeUtf8(utf8);
  if (!points) return -1;
  Utf8Locale utf8Locale;
  if (utf8Locale.get() == static_cast<locale_t>(nullptr)) return static_cast<int>(points->size());
  const locale_t previous = uselocale(utf8Locale.get());
  int width = 0;
  for (char32_t cp : *points) {
    const int w = wcwidth(static_cast<wchar_t>(cp));
    if (w < 0) {
      width = -1;
      break;
    }
    width += w;
  }
  uselocale(previous);
  return width;
}

GlyphTable buildGlyphTable(const tamil::GlyphMap& map, const OutputCharset& charset,
                           std::string_view acsPairs, screen_font::TamilDrawing tamil) {
  GlyphTable table;
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    GlyphTable::Entry& entry = table.entries[code];
    const std::string glyph(map.glyph(code));
    const auto points = base::decodeUtf8(glyph).value_or(U"?");
    if (code == 0 || glyph.empty()) {
      entry = {" ", 1, false, false};
      continue;
    }
    if (points.size() == 1 && points[0] >= 0x20 && points[0] < 0x7f) {
      entry = {glyph, 1, false, false};
      continue;
    }
    const bool inFont =
        tamil == screen_font::TamilDrawing::font || tamil == screen_font::TamilDrawing::fontSingles;
    if (charset.utf8 && inFont && map.isTamil(code) && tamil::fontGlyph(code) != 0) {
      // A private-use code point: one column for every terminal.
      std::string bytes;
      base::appendUtf8(bytes, tamil::fontGlyph(code));
      entry = {bytes, 1, false, true};
      continue;
    }
    if (charset.utf8) {
      const int width = displayWidth(glyph);
      entry.bytes = width == 0 ? " " + glyph : glyph;  // a lone mark gets a blank to sit on
      // A character glibc does not know may take two columns somewhere.
      entry.width = static_cast<std::uint8_t>(width < 0 ? 2 : width);
      entry.tamil = tamil == screen_font::TamilDrawing::runs && map.isTamil(code);
      continue;
    }
    const Fallback* fallback = points.size() == 1 ? fallbackFor(points[0]) : nullptr;
    if (fallback && fallback->acs != 0) {
      // acsc lists pairs: the VT100 line-drawing character, then what this
      // terminal wants for it while the line-drawing set is on.
      for (std::size_t i = 0; i + 1 < acsPairs.size(); i += 2) {
        if (acsPairs[i] == fallback->acs) {
          entry = {std::string(1, acsPairs[i + 1]), 1, true, false};
          break;
        }
      }
      if (entry.acs) continue;
    }
    if (auto converted = convert(glyph, charset.codeset)) {
      entry = {*converted, 1, false, false};
    } else if (fallback) {
      entry = {std::string(1, fallback->ascii), 1, false, false};
    } else {
      entry = {"?", 1, false, false};
    }
  }
  if (charset.utf8 && tamil == screen_font::TamilDrawing::runs && map.hasTamil()) {
    table.tamilRun = [map](std::string_view codes, std::string& out) {
      map.appendTamilRun(codes, out);
    };
  }
  if (charset.utf8 && tamil == screen_font::TamilDrawing::font && map.hasTamil()) {
    table.tamilWord = tamil::fontWord;
  }
  return table;
}

}  // namespace eluvir::terminal

// ---------------------------------------------------------------------------
#include <term.h>

namespace eluvir::terminal::terminfo {

std::string string(const char* cap) {
  const char* value = tigetstr(cap);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return stripPadding(value);
}

std::string withParams(const char* cap, int p1, int p2) {
  const char* format = tigetstr(cap);
  if (format == nullptr || format == reinterpret_cast<char*>(-1)) return {};
  const char* value = tiparm(format, p1, p2);
  return value == nullptr ? std::string() : stripPadding(value);
}

std::string expand(const std::string& format, int p1, int p2) {
  const char* value = tiparm(format.c_str(), p1, p2);
  return value == nullptr ? std::string() : stripPadding(value);
}

int number(const char* cap) {
  return tigetnum(cap);
}

bool flag(const char* cap) {
  return tigetflag(cap) > 0;
}

}  // namespace eluvir::terminal::terminfo

bool eluvir::terminal::setupTerminfo() {
  // Reading an entry again replaces the one in use, which would otherwise
  // stay allocated for good.
  TERMINAL* const previous = cur_term;
  int status = 0;
  if (setupterm(nullptr, 1, &status) != 0) return false;
  if (previous != nullptr && previous != cur_term) del_curterm(previous);
  return true;
}
