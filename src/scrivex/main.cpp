// scrivex: Latin-letter Tamil to the Tamil font code (see scrivex --help).

#include <cstdlib>
#include <string>
#include <vector>

#include "savefile/savefile.h"
#include "scrivex/cli.h"

int main(int argc, char** argv) {
  // Killed in the middle of an output, scrivex leaves no part of it behind.
  eluvir::savefile::removeTemporariesOnSignals();
  std::vector<std::string> args(argv + 1, argv + argc);
  eluvir::scrivex::CommandIo io;
  io.schemeEnv = std::getenv("SCRIVEX_SCHEME");
  io.inputEnv = std::getenv("SCRIVEX_INPUT");
  return eluvir::scrivex::runCommand(args, io);
}
