#pragma once
// The `scrivex` command: its options, its files and its errors.

#include <string>
#include <vector>

namespace eluvir::scrivex {

/// The command's standard streams as file descriptors, and its environment.
struct CommandIo {
  int in = 0;
  int out = 1;
  int err = 2;
  const char* schemeEnv = nullptr;  // the value of SCRIVEX_SCHEME, if set
  const char* inputEnv = nullptr;   // the value of SCRIVEX_INPUT, if set
};

/// Runs `scrivex` with the arguments after the program name; returns the exit
/// status: 0 done, 1 a file could not be read or written, 2 bad usage.
[[nodiscard]] int runCommand(const std::vector<std::string>& args, const CommandIo& io);

}  // namespace eluvir::scrivex
