#pragma once
// `eluvir --install-font`: copies the ELUVIR screen fonts into the user's own
// font directory, for a user who cannot install them for the whole system,
// and refreshes fontconfig's cache so that terminals started afterwards find
// them.

#include <cstdio>
#include <functional>
#include <string>

namespace eluvir::screen_font {

/// Reads one environment variable: its value, or nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

/// Where the fonts come from and where they go.
struct FontInstallPlaces {
  std::string fonts;    // the directory that holds the TTFs
  std::string conf;     // the fontconfig snippet; empty when there is none
  std::string fontDir;  // the user's font directory they are copied into
  std::string confDir;  // where the user's fontconfig reads snippets; empty: none
};

/// The places for a program in `programDir`: the fonts of an installed program
/// (<prefix>/share/fonts/truetype/eluvir, the snippet in
/// <prefix>/share/fontconfig/conf.avail) or of a build tree (<build>/fonts);
/// the user's font directory $XDG_DATA_HOME/fonts/eluvir (default
/// ~/.local/share/fonts/eluvir; on macOS ~/Library/Fonts) and the snippet's
/// $XDG_CONFIG_HOME/fontconfig/conf.d (default ~/.config/fontconfig/conf.d).
/// False with a one-line reason when the fonts or the home cannot be found.
[[nodiscard]] bool findFontInstallPlaces(const std::string& programDir,
                                         const EnvironmentLookup& env, FontInstallPlaces& places,
                                         std::string& error);

/// Copies the fonts and the snippet (each replaced whole, never left half
/// written), then runs `fcCache` (looked up on PATH; empty: not run) on the
/// font directory. Says what it did on `out` and what failed on `err`;
/// returns the exit status: 0 done, 1 failed.
int installFont(const FontInstallPlaces& places, const std::string& fcCache, std::FILE* out,
                std::FILE* err);

/// The whole command: the places for the running program and the real
/// environment, fc-cache from PATH.
int installFontCommand(std::FILE* out, std::FILE* err);

}  // namespace eluvir::screen_font
