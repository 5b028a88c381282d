// loadfiletext against a plain model of its byte rules: every CR dropped,
// wherever it stands; at most kMaxFileText bytes kept; the text ends at the
// first Ctrl-Z or NUL. The reads come in chunks as large as the room left,
// so the files that matter are those near the limit: the input can put a
// long run of one filler (letters, CRs, CR LF pairs, lines) before or
// after its own bytes.
//
// Input: the filler choice, its length (around the limit), then the bytes.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fuzz.h"
#include "state/files.h"
#include "support/scratch.h"

namespace {

using eluvir::fuzz::Input;
using eluvir::fuzz::shown;
using eluvir::state::kMaxFileText;

std::string model(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    if (c != '\r') text += c;
  }
  if (text.size() > kMaxFileText) text.resize(kMaxFileText);
  const std::size_t cut = text.find_first_of(std::string_view("\x1a\0", 2));
  if (cut != std::string::npos) text.resize(cut);
  return text;
}

std::string filler(std::uint8_t kind, std::size_t size) {
  static constexpr std::string_view kUnits[] = {"a",      "\r", "\r\n", "line of text\r\n",
                                                "\r\r\n", "x\r"};
  const std::string_view unit = kUnits[kind % std::size(kUnits)];
  std::string out;
  out.reserve(size + unit.size());
  while (out.size() < size) out += unit;
  out.resize(size);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static eluvir::testing_support::ScratchDir dir("fuzz-load");
  Input in(data, size);
  const std::uint8_t choice = in.byte();
  const std::size_t length = in.byte() * 4u;
  std::string bytes(in.rest());
  // Choice 0..5: no filler. Otherwise a filler of about the limit, less 512
  // up to more than 512, before or after the bytes.
  if (choice % 13 >= 1) {
    const std::string fill = filler(choice % 13 / 2, kMaxFileText - 512 + length);
    bytes = choice % 2 == 0 ? fill + bytes : bytes + fill;
  }
  const std::string path = (dir / "file").string();
  eluvir::testing_support::writeBytes(path, bytes);
  const std::optional<std::string> text = eluvir::state::loadfiletext(path);
  FUZZ_CHECK(text.has_value(), "a file that cannot be read");
  const std::string expected = model(bytes);
  FUZZ_CHECK(*text == expected,
             "read " + std::to_string(text->size()) + " bytes where the rules give " +
                 std::to_string(expected.size()) + " (" + std::to_string(bytes.size()) +
                 " in the file): " + shown(text->substr(0, 64)));
  return 0;
}
