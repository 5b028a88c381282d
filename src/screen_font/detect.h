#pragma once
// Whether the ELUVIR screen font is there to draw with: the font loaded into
// the Linux console, and the fonts that fontconfig knows for graphical
// terminals. The Tamil drawing's automatic choice asks these.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/environment.h"

namespace eluvir::screen_font {

/// True when a console's Unicode map (the code points it has glyphs for)
/// holds the code point of every Tamil code's own glyph in the screen font.
[[nodiscard]] bool unimapHasScreenFont(std::span<const char32_t> mapped);

/// The code points the Linux console on `fd` has glyphs for (GIO_UNIMAP);
/// nullopt where `fd` is no Linux console.
[[nodiscard]] std::optional<std::vector<char32_t>> consoleUnicodeMap(int fd);

/// Where the screen font's files are looked for without asking fontconfig:
/// the font directories fontconfig reads by default, with the subdirectory
/// each way of installing uses (`eluvir --install-font`: fonts/eluvir in the
/// user's data directory; the package: fonts/truetype/eluvir), and
/// fontconfig's cache directories, whose caches name every font it found.
struct FontPlaces {
  std::vector<std::string> fontDirs;
  std::vector<std::string> cacheDirs;
};

/// The places for this environment (HOME, XDG_DATA_HOME, XDG_DATA_DIRS,
/// XDG_CACHE_HOME); nullopt where FONTCONFIG_FILE, FONTCONFIG_PATH or
/// FONTCONFIG_SYSROOT give fontconfig a configuration of the user's own,
/// which may name other directories.
[[nodiscard]] std::optional<FontPlaces> defaultFontPlaces(const os::EnvLookup& env);

/// True when a directory of `places` holds a file of the screen font, or a
/// fontconfig cache there (of the cache version of the fontconfig built
/// against) lists one that still exists.
[[nodiscard]] bool placesHoldScreenFont(const FontPlaces& places);

/// True when an installed family of the screen font is found: in the
/// default places, or, under a configuration of the user's own, by asking
/// fontconfig (which reads every font's cache: several milliseconds).
/// Always false in a build without fontconfig.
[[nodiscard]] bool screenFontInstalled();

/// True when an mlterm font configuration (the text of an aafont file) gives
/// some character set to a family of the screen font. mlterm takes no
/// private-use character from a font it was not told of.
[[nodiscard]] bool aafontNamesScreenFont(std::string_view aafont);

/// True when the user's or the system's mlterm aafont names the screen font
/// (~/.mlterm/aafont, /etc/mlterm/aafont).
[[nodiscard]] bool mltermTakesScreenFont();

/// True when xterm's command line (its arguments) chooses a family of the
/// screen font as its font: -fa/-faceName, or a faceName resource in -xrm.
[[nodiscard]] bool xtermArgsNameScreenFont(const std::vector<std::string>& args);

/// True when X resources (the text of a resource file) give xterm's
/// faceName a family of the screen font.
[[nodiscard]] bool xresourcesNameScreenFont(std::string_view resources);

/// True when the xterm this program runs in draws with the screen font, as
/// far as can be told from here: the command line of the xterm among this
/// process's ancestors (inside tmux, the ancestors of the tmux client of this
/// pane), else the X resources the X server holds (xrdb -query; without
/// xrdb, the user's resource files ~/.Xresources, ~/.Xdefaults,
/// $XENVIRONMENT). xterm takes no private-use character from a font it was
/// not given.
[[nodiscard]] bool xtermTakesScreenFont();

/// True when rxvt-unicode's command line gives it the screen font as its
/// font: -fn "xft:Eluvir Mono", or a font resource in -xrm.
[[nodiscard]] bool rxvtArgsNameScreenFont(const std::vector<std::string>& args);

/// True when X resources give rxvt-unicode's font (URxvt.font, URxvt*font)
/// a family of the screen font.
[[nodiscard]] bool rxvtResourcesNameScreenFont(std::string_view resources);

/// The same as xtermTakesScreenFont for rxvt-unicode, which shows boxes for
/// a private-use character of a font it was not given.
[[nodiscard]] bool rxvtTakesScreenFont();

}  // namespace eluvir::screen_font
