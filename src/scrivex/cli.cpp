// The `scrivex` command: its options, its modes, and the conversion of IN
// to OUT through the stages of stages.h.

#include "scrivex/cli.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "savefile/savefile.h"
#include "scrivex/stages.h"
#include "scrivex/table.h"
#include "tamil/font.h"

#ifndef SCRIVEX_VERSION
// Must stay a string literal, since the --version text is built by joining adjacent literals.
#define SCRIVEX_VERSION "0"
#endif

namespace eluvir::scrivex {
namespace {

// parse fills the flags, names and files, while mode keeps its default until runCommand has
// checked which flags go together. An empty scheme or input means "not given", which lets the
// environment and then the default supply it.
struct Options {
  Mode mode = Mode::codes;
  bool utf8 = false;
  bool decode = false;
  bool romanize = false;
  bool table = false;
  bool fontMap = false;
  bool help = false;
  bool version = false;
  std::string scheme;
  std::string input;  // how IN's bytes above 127 are read: auto, codes or utf8
  std::vector<std::string> files;
};

// Reads the arguments; on a bad one returns the message.
std::optional<std::string> parse(const std::vector<std::string>& args, Options& o) {
  // Options and files may come in any order, and a repeated --scheme or --input keeps the last
  // value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--utf8") {
      o.utf8 = true;
    } else if (a == "--decode") {
      o.decode = true;
    } else if (a == "--romanize") {
      o.romanize = true;
    } else if (a == "--table") {
      o.table = true;
    } else if (a == "--font-map") {
      o.fontMap = true;
    } else if (a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--scheme") {
      // The bound is tested before ++i steps onto the name. Whatever argument follows is taken as
      // the name, even one that starts with a dash.
      if (i + 1 == args.size()) {
        return "option '--scheme' needs a name (phonetic, tanglish or itrans)";
      }
      o.scheme = args[++i];
    } else if (a.rfind("--scheme=", 0) == 0) {
      // 9 is the length of "--scheme=", so "--scheme=itrans" leaves "itrans". A bare "--scheme="
      // leaves an empty name, which counts as not given.
      o.scheme = a.substr(9);
    } else if (a == "--input") {
      if (i + 1 == args.size()) return "option '--input' needs a name (auto, codes or utf8)";
      o.input = args[++i];
    } else if (a.rfind("--input=", 0) == 0) {
      o.input = a.substr(8);
    } else if (a == "--") {
      // Uses up the remaining arguments, which ends the outer loop too: "-- --utf8 out" gives the
      // files "--utf8" and "out".
      for (++i; i < args.size(); ++i) o.files.push_back(args[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is too short for this branch and becomes a file name, standing for a standard
      // stream.
      return "unknown option '" + a + "' (see scrivex --help)";
    } else {
      o.files.push_back(a);
    }
  }
  return std::nullopt;
}

[[nodiscard]] bool emit(const std::string& path, std::string_view text, const CommandIo& io) {
  Output out(path, io.out);
  // The chain stops at the first step that fails, so errno is still that step's when the message
  // is made.
  if (!out.open() || !out.write(text) || !out.commit()) {
    say(io.err, "cannot write '" + path + "': " + std::strerror(errno));
    return false;
  }
  return true;
}

// The command's conversion, stage after stage on each piece of the input.
int convert(const Options& o, const Scheme& scheme, const CommandIo& io) {
  // The input is opened before the output, so a missing input ends the command with the output
  // untouched.
  Reader in(o.files[0], io.in);
  if (!in.open(io.err)) return 1;
  Output out(o.files[1], io.out);
  auto cannotWrite = [&out, &io] {
    // ELOOP can have other causes, so the link itself is checked before its owner is blamed.
    const bool foreign = errno == ELOOP && savefile::isForeignLink(out.path());
    say(io.err, "cannot write '" + out.path() + "': " +
                    (foreign ? "it is a symbolic link of another user's" : std::strerror(errno)));
    return 1;
  };
  // The output needs to know whether it is also the input, which must be read to its end before it
  // is replaced, and the input's mode, so that the result is no more readable than its source.
  if (!out.open(in.isTheFile(o.files[1]), in.fileMode())) return cannotWrite();
  Converter converter(o.mode, scheme, o.files[0], io.err);
  // The input's bytes above 127: font codes, or UTF-8 (see unicode_input.h),
  // decided from the input unless the caller said which.
  InputEncoding encoding = encodingNamed(o.input);
  do {
    if (!in.read(io.err)) return 1;
    const std::string_view text = in.text();
    if (o.mode != Mode::decode) {
      const std::optional<InputEncoding> decided = decideInput(encoding, text, in.done());
      // In a do-while, continue goes to the condition, not to the top. The loop therefore relies
      // on decideInput giving an answer once in.done() is true; otherwise it would end with this
      // text unconverted.
      if (!decided) continue;  // read on until the deciding text is in
      encoding = *decided;
    }
    std::size_t used = 0;
    const std::string_view result = converter.feed(text, in.done(), encoding, used);
    // What feed did not use, such as a character cut by the end of a read, stays in the reader and
    // is offered again with the next piece.
    in.keepFrom(used);
    if (!out.write(result)) return cannotWrite();
    if (in.done() && !out.write(converter.finish())) return cannotWrite();
  } while (!in.done());
  converter.sayTotal();
  // Every failure above returns before this commit, so an unfinished conversion is never
  // committed.
  if (!out.commit()) return cannotWrite();
  return 0;
}

}  // namespace

int runCommand(const std::vector<std::string>& args, const CommandIo& io) {
  Options o;
  if (auto error = parse(args, o)) {
    say(io.err, *error);
    return 2;
  }
  std::string schemeName = o.scheme;
  // A variable that is set but empty counts as unset.
  if (schemeName.empty() && io.schemeEnv != nullptr && *io.schemeEnv != '\0') {
    schemeName = io.schemeEnv;
  }
  if (schemeName.empty()) schemeName = kDefaultScheme;
  if (o.input.empty() && io.inputEnv != nullptr && *io.inputEnv != '\0') o.input = io.inputEnv;
  if (o.input.empty()) o.input = "auto";
  // Checked after the merge, so a bad name from the environment is refused like one from the
  // option.
  if (o.input != "auto" && o.input != "codes" && o.input != "utf8") {
    say(io.err, "unknown input '" + o.input + "' (auto, codes or utf8)");
    return 2;
  }
  if (o.version) return emit("-", "scrivex " SCRIVEX_VERSION "\n", io) ? 0 : 1;
  // The font map and decoding use no scheme, so a bad one does not stop them.
  const bool schemeUnused = o.fontMap || (o.decode && !o.help && !o.table);
  // A name known to exist stands in when the scheme is unused, so the null check below passes.
  // Help and the table print the scheme, so they need the real one even beside --decode.
  const Scheme* scheme = schemeNamed(schemeUnused ? std::string("phonetic") : schemeName);
  if (scheme == nullptr) {
    say(io.err, "unknown scheme '" + schemeName + "' (phonetic, tanglish or itrans)");
    return 2;
  }
  if (o.help) return emit("-", helpText(*scheme), io) ? 0 : 1;
  if (o.table || o.fontMap) {
    if (o.files.size() > 1 || (o.table && o.fontMap)) {
      say(io.err, "--table and --font-map take at most one output file (see scrivex --help)");
      return 2;
    }
    const std::string path = o.files.empty() ? "-" : o.files[0];
    std::string text;
    if (o.fontMap) {
      text = tamil::fontMapText();
    } else {
      text = tableCodes(*scheme);
      // Only the table is affected by --utf8; the font map is written the same either way.
      if (o.utf8) text = codesToUtf8Text(text);
    }
    return emit(path, text, io) ? 0 : 1;
  }
  if (o.files.size() != 2) {
    say(io.err, "expected IN and OUT (see scrivex --help)");
    return 2;
  }
  if (o.romanize && (o.decode || o.utf8)) {
    say(io.err, "--romanize writes Latin letters; it takes neither --utf8 nor --decode");
    return 2;
  }
  if (o.romanize && !scheme->separator) {
    // The spelling keeps letters apart with "_", which this scheme lacks.
    say(io.err, "--romanize writes the phonetic and tanglish schemes, not '" +
                    std::string(scheme->name) + "'");
    return 2;
  }
  // The order matters: --decode together with --utf8 is accepted and runs as decode.
  o.mode = o.romanize ? Mode::romanize
           : o.decode ? Mode::decode
           : o.utf8   ? Mode::utf8
                      : Mode::codes;
  return convert(o, *scheme, io);
}

}  // namespace eluvir::scrivex
