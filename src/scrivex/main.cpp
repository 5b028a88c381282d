// scrivex: Latin-letter Tamil to the Tamil font code (see scrivex --help).

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "savefile/savefile.h"
#include "scrivex/cli.h"

int main(int argc, char** argv) {
  // Killed in the middle of an output, scrivex leaves no part of it behind.
  eluvir::savefile::removeTemporariesOnSignals();
  // A write past the file size limit (ulimit -f) fails with EFBIG and is
  // reported like a full disk, instead of ending scrivex without a word (the
  // scrivex column of eluvir's signal table, os/signals.cpp).
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  eluvir::scrivex::CommandIo io;
  io.schemeEnv = std::getenv("SCRIVEX_SCHEME");
  io.inputEnv = std::getenv("SCRIVEX_INPUT");
  return eluvir::scrivex::runCommand(args, io);
}
