// eluvir: the bilingual Tamil-English word processor and viewer.

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/program.h"
#include "os/devices.h"
#include "os/signals.h"
#include "screen_font/install.h"
#include "terminal/drawing_setup.h"
#include "terminal/terminal_console.h"

namespace {

constexpr char kUsage[] =
    "Usage: eluvir [--help | --version | --install-font | --setup-drawing]\n"
    "\n"
    "ELUVIR is a bilingual Tamil-English word processor and viewer for the\n"
    "terminal. It asks for the name of a document, lets you edit it full screen\n"
    "in Latin letters, hands a copy to the transliterator scrivex and shows the\n"
    "Tamil result read-only. Its main menu offers a split screen, editing\n"
    "again, saving, loading another file, the transliteration table and the\n"
    "window colours. The keys of every screen are in eluvir(1).\n"
    "\n"
    "--install-font copies the ELUVIR screen fonts (the Tamil cell font and the\n"
    "complete monospace family) into your own font directory and refreshes the\n"
    "font cache, for terminals that do not find the fonts installed with the\n"
    "program.\n"
    "\n"
    "--setup-drawing shows a Tamil line in each way ELUVIR can draw Tamil and\n"
    "keeps the one you pick for this kind of terminal (in\n"
    "$XDG_CONFIG_HOME/eluvir/drawing); the first run in a terminal where the\n"
    "choice can only be guessed (tmux, screen, rxvt-unicode, ssh, sudo) asks\n"
    "the same.\n"
    "\n"
    "Files: the document you name; backup.doc and backup.tam in the current\n"
    "directory (the hand-off to the transliterator); table.tam, read from the\n"
    "current directory or the program's data directory.\n"
    "\n"
    "Environment: COMSPEC names the command interpreter of the hand-off\n"
    "(default /bin/sh); ELUVIR_FONT=cp437 shows the plain PC character set\n"
    "instead of the Tamil font; ELUVIR_TAMIL=font, runs or glyphs chooses how\n"
    "Tamil is drawn (font: the ELUVIR screen font, chosen by itself where it is\n"
    "installed; runs and glyphs: Unicode Tamil in another font), before the\n"
    "choice kept by --setup-drawing; ESCDELAY is how\n"
    "long a lone Esc waits, in milliseconds, on a terminal that answers no status\n"
    "report; ELUVIR_LIVE=on makes the split screen's bottom window follow the\n"
    "edit.\n"
    "\n"
    "Exit status: 0 after an ordinary run, 1 when the terminal cannot be used,\n"
    "a run-time error ended the run or --install-font failed, 2 for a bad\n"
    "argument, 3 when a text did not reach its file (it is then kept in an\n"
    "emergency file, named on standard error), 130 after an interruption,\n"
    "129 after a hang-up and 143 after SIGTERM (the text being edited is kept\n"
    "as after a failed save).\n";

}  // namespace

int main(int argc, char** argv) {
  // A write past the file size limit fails and is reported, from here on.
  eluvir::os::installOptionSignals();
  if (argc > 1) {
    if (std::strcmp(argv[1], "--help") == 0 && argc == 2) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[1], "--setup-drawing") == 0 && argc == 2) {
      std::setlocale(LC_ALL, "");
      return eluvir::terminal::setupDrawing(stdout, stderr);
    }
    if (std::strcmp(argv[1], "--install-font") == 0 && argc == 2) {
      return eluvir::screen_font::installFontCommand(stdout, stderr);
    }
    if (std::strcmp(argv[1], "--version") == 0 && argc == 2) {
      std::printf("eluvir %s\n", ELUVIR_VERSION);
      return 0;
    }
    std::fprintf(stderr, "eluvir: unknown argument '%s' (try eluvir --help)\n", argv[1]);
    return 2;
  }

  std::setlocale(LC_ALL, "");
  // Ctrl-Break is noted from here on (os/signals.h says what every signal
  // does); the handling of before comes back when this goes out of scope,
  // at the very end of the run.
  const eluvir::os::RunSignals runSignals;
  // Where how Tamil is drawn can only be guessed, the first run here asks.
  eluvir::terminal::setupDrawingIfUnsure(stdout, stderr);
  std::string error;
  std::unique_ptr<eluvir::terminal::TerminalConsole> console =
      eluvir::terminal::TerminalConsole::open(error);
  if (!console) {
    std::fprintf(stderr, "eluvir: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<eluvir::os::DeviceOpener> devices = eluvir::os::systemDevices();
  eluvir::app::RunEnd end;
  std::vector<eluvir::state::Loss> losses;
  {
    eluvir::state::Context ctx(*console, devices.get());
    end = eluvir::app::runprogram(ctx);
    console->finish(ctx.display.cursor());
    losses = std::move(ctx.losses);
  }
  // What did not reach its file, and where it is, once the screen is left:
  // finish left the cursor on a line of its own below what stays on the
  // screen, so the last screen stays readable above it.
  for (const eluvir::state::Loss& loss : losses) {
    std::fprintf(stderr, "eluvir: %s\n", eluvir::state::describe(loss).c_str());
  }
  return eluvir::app::exitStatus(end, losses);
}
