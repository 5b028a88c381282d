// The `scrivex` command reads its input in pieces as they come. Given its
// input as a stream of separate reads (a socket of packets, one read each),
// in every mode (font codes, --utf8, --decode), it must succeed and write the
// same bytes, and say the same on standard error (the characters without a
// font code), as when the whole input comes in one read.
//
// Input: a byte of choices (scheme, mode), the seed of the split points,
// then the input.

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "fuzz.h"
#include "scrivex/cli.h"

namespace {

using eluvir::fuzz::Input;
using eluvir::fuzz::Rng;
using eluvir::fuzz::shown;
using eluvir::scrivex::CommandIo;

std::string contents(int fd) {
  std::string s(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
  FUZZ_CHECK(::pread(fd, s.data(), s.size(), 0) == static_cast<ssize_t>(s.size()), "short read");
  ::close(fd);
  return s;
}

/// The command run on `input` given as packets of the sizes between the cut
/// points; its standard output and error, after checking that it succeeded.
std::pair<std::string, std::string> command(const std::vector<std::string>& args,
                                            std::string_view input,
                                            const std::vector<std::size_t>& at) {
  int sockets[2];
  FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sockets) == 0, "no socket pair");
  for (std::size_t i = 0; i + 1 < at.size(); ++i) {
    // A packet of no bytes would read as the end of the input.
    if (at[i + 1] == at[i]) continue;
    const ssize_t n = ::send(sockets[1], input.data() + at[i], at[i + 1] - at[i], 0);
    FUZZ_CHECK(n == static_cast<ssize_t>(at[i + 1] - at[i]), "a packet was not sent whole");
  }
  ::close(sockets[1]);
  CommandIo io;
  io.in = sockets[0];
  io.out = ::memfd_create("stdout", 0);
  io.err = ::memfd_create("stderr", 0);
  FUZZ_CHECK(io.out >= 0 && io.err >= 0, "no memory files");
  const int status = eluvir::scrivex::runCommand(args, io);
  ::close(sockets[0]);
  const std::string out = contents(io.out);
  const std::string err = contents(io.err);
  FUZZ_CHECK(status == 0, "scrivex failed (" + std::to_string(status) + "): " + err);
  return {out, err};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t choices = in.byte();
  Rng rng(in.u32());
  const std::string_view text = in.rest();
  std::vector<std::string> args{"--scheme", (choices & 1) != 0 ? "itrans" : "phonetic"};
  const int mode = (choices >> 1) % 3;
  if (mode == 1) args.push_back("--utf8");
  if (mode == 2) args.push_back("--decode");
  args.push_back("-");
  args.push_back("-");
  const auto [whole, wholeErr] = command(args, text, {0, text.size()});
  // Few packets, so that they all fit into the socket before it is read.
  const auto [pieces, piecesErr] =
      command(args, text, eluvir::fuzz::cutPoints(rng, text.size(), 48));
  FUZZ_CHECK(pieces == whole, args[2] + ": pieces gave " + shown(pieces) +
                                  " where the whole gave " + shown(whole) + " for " + shown(text));
  FUZZ_CHECK(piecesErr == wholeErr, args[2] + ": pieces said " + shown(piecesErr) +
                                        " where the whole said " + shown(wholeErr));
  return 0;
}
