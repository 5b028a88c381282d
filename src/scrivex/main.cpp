// scrivex: Latin-letter Tamil to the Tamil font code (see scrivex --help).

#include <cstdlib>
#include <string>
#include <vector>

#include "scrivex/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  eluvir::scrivex::CommandIo io;
  io.schemeEnv = std::getenv("SCRIVEX_SCHEME");
  return eluvir::scrivex::runCommand(args, io);
}
