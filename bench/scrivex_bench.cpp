// Throughput and peak memory of `scrivex` on a large realistic document and
// on a 1 GB input, beside the m17n input-method engine with its ta-itrans
// method on the same text in ITRANS spelling (where the benchmark was built
// with m17n; without it, or with --m17n-mb 0, the peer is left out).
//
// The document is made from a Tamil word list (the aspell-ta dictionary when
// `aspell` has it, else a short built-in list), romanized in both schemes,
// with punctuation, line ends and English passages mixed in. Every file is
// made in a temporary directory and removed at the end.
//
// Usage: scrivex_bench [--scrivex PATH] [--mb N] [--gb N] [--m17n-mb N] [--runs N]
//        scrivex_bench --documents DIR [--mb N]   (only writes doc.txt and
//        doc-itrans.txt into DIR, for profiling the program on them)

#ifdef SCRIVEX_BENCH_M17N
#include <m17n.h>
#endif
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/utf8.h"
#include "scrivex/engine.h"
#include "scrivex/table.h"
#include "tamil/font.h"

#ifndef SCRIVEX_PATH
#define SCRIVEX_PATH "scrivex"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<std::u32string> builtinWords() {
  const char* words[] = {"வணக்கம்", "தமிழ்", "நான்",   "நன்றி",  "அன்பு",  "மலர்", "கற்று",  "தங்கம்",
                         "மஞ்சள்",  "பள்ளி", "வெற்றி", "கொண்டு", "பொங்கல்", "வீடு", "கோயில்", "மக்கள்",
                         "உலகம்",  "ஆண்டு", "செய்தி", "நாடு",  "மொழி",  "இந்த", "அவர்கள்"};
  std::vector<std::u32string> out;
  for (const char* w : words) {
    out.push_back(eluvir::base::decodeUtf8(w).value());
  }
  return out;
}

// Tamil words from aspell's dictionary, as code points.
std::vector<std::u32string> loadWords(bool& fromAspell) {
  std::vector<std::u32string> out;
  FILE* pipe = ::popen("aspell -d ta dump master 2>/dev/null", "r");
  if (pipe != nullptr) {
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      std::string_view text(line);
      if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
      // A word of the Tamil block alone: every letter three bytes long.
      const std::u32string u = eluvir::base::decodeUtf8(text).value_or(U"");
      const bool tamil =
          std::all_of(u.begin(), u.end(), [](char32_t cp) { return cp >= 0x800 && cp <= 0xffff; });
      if (tamil && !u.empty()) out.push_back(u);
    }
    ::pclose(pipe);
  }
  fromAspell = out.size() > 1000;
  if (!fromAspell) out = builtinWords();
  return out;
}

// Latin spellings of the consonants, vowels and signs, per scheme.
struct Spelling {
  const char* consonant[0x80]{};
  const char* vowel[0x80]{};
  const char* sign[0x80]{};
};

Spelling phoneticSpelling() {
  Spelling s;
  const std::pair<char32_t, const char*> cons[] = {
      {U'க', "k"},  {U'ங', "ng"}, {U'ச', "s"},  {U'ஞ', "nj"}, {U'ட', "t"}, {U'ண', "N"},
      {U'த', "th"}, {U'ந', "n"},  {U'ப', "p"},  {U'ம', "m"},  {U'ய', "y"}, {U'ர', "r"},
      {U'ல', "l"},  {U'வ', "v"},  {U'ழ', "zh"}, {U'ள', "L"},  {U'ற', "R"}, {U'ன', "n"},
      {U'ஜ', "j"},  {U'ஷ', "sh"}, {U'ஸ', "S"},  {U'ஹ', "h"},  {U'ஶ', "Z"}};
  for (auto [cp, l] : cons) s.consonant[cp - 0x0B80] = l;
  const std::pair<char32_t, const char*> vowels[] = {
      {U'அ', "a"}, {U'ஆ', "aa"}, {U'இ', "i"}, {U'ஈ', "ii"}, {U'உ', "u"},  {U'ஊ', "uu"}, {U'எ', "e"},
      {U'ஏ', "E"}, {U'ஐ', "ai"}, {U'ஒ', "o"}, {U'ஓ', "O"},  {U'ஔ', "au"}, {U'ஃ', "q"}};
  for (auto [cp, l] : vowels) s.vowel[cp - 0x0B80] = l;
  const std::pair<char32_t, const char*> signs[] = {
      {U'ா', "aa"}, {U'ி', "i"},  {U'ீ', "ii"}, {U'ு', "u"}, {U'ூ', "uu"}, {U'ெ', "e"},
      {U'ே', "E"},  {U'ை', "ai"}, {U'ொ', "o"}, {U'ோ', "O"}, {U'ௌ', "au"}, {U'்', ""}};
  for (auto [cp, l] : signs) s.sign[cp - 0x0B80] = l;
  return s;
}

Spelling itransSpelling() {
  Spelling s = phoneticSpelling();
  const std::pair<char32_t, const char*> cons[] = {
      {U'ங', "~N"}, {U'ச', "ch"}, {U'ஞ', "~n"}, {U'ட', "T"}, {U'த', "t"}, {U'ந', "n"},
      {U'ழ', "z"},  {U'ன', "^n"}, {U'ஷ', "Sh"}, {U'ஸ', "s"}, {U'ஶ', "sh"}};
  for (auto [cp, l] : cons) s.consonant[cp - 0x0B80] = l;
  return s;
}

std::string romanize(const std::u32string& word, const Spelling& s) {
  std::string out;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char32_t cp = word[i];
    if (cp < 0x0B80 || cp >= 0x0C00) continue;
    const std::size_t k = cp - 0x0B80;
    if (s.consonant[k] != nullptr) {
      out += s.consonant[k];
      const char32_t next = i + 1 < word.size() ? word[i + 1] : 0;
      if (next >= 0x0B80 && next < 0x0C00 && s.sign[next - 0x0B80] != nullptr) {
        out += s.sign[next - 0x0B80];
        ++i;
      } else {
        out += 'a';
      }
    } else if (s.vowel[k] != nullptr) {
      out += s.vowel[k];
    }
  }
  return out;
}

// A document of `bytes` bytes: the same run of words in both spellings.
void makeDocuments(const std::vector<std::u32string>& words, std::size_t bytes,
                   std::string& phonetic, std::string& itrans) {
  const Spelling ps = phoneticSpelling(), is = itransSpelling();
  const char* english[] = {"##See page 12 of the report.##", "##Microsoft Word##",
                           "##the meeting is at 10 am##", "##http://example.org/a/b##"};
  std::mt19937 rng(2024);
  int inLine = 0;
  while (phonetic.size() < bytes) {
    const auto& w = words[rng() % words.size()];
    phonetic += romanize(w, ps);
    itrans += romanize(w, is);
    const unsigned r = rng() % 100;
    const char* sep = r < 6 ? ", " : r < 10 ? ". " : " ";
    if (r == 99) {
      const char* e = english[rng() % 4];
      phonetic += std::string(" ") + e + " ";
      itrans += std::string(" ") + e + " ";
    }
    if (++inLine == 12) {
      inLine = 0;
      sep = ".\n";
    }
    phonetic += sep;
    itrans += sep;
  }
}

struct RunResult {
  double seconds = 0;
  long maxRssKb = 0;
  int status = -1;
};

// Runs the program in a fresh copy of this benchmark started with
// "--measure", which forks it from a process that holds none of the big
// documents: the peak memory reported is then the program's own.
RunResult runScrivex(const std::string& self, const std::string& program,
                     const std::vector<std::string>& args) {
  std::string command = "'" + self + "' --measure '" + program + "'";
  for (const auto& a : args) command += " '" + a + "'";
  RunResult r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr || std::fscanf(pipe, "%lf %ld %d", &r.seconds, &r.maxRssKb, &r.status) != 3) {
    std::fprintf(stderr, "cannot run %s\n", program.c_str());
    std::exit(1);
  }
  ::pclose(pipe);
  return r;
}

// The "--measure" side: run, wait, print seconds, peak RSS in kB and status.
int measure(char** argv) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(argv[0], argv);
    std::_Exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%f %ld %d\n", seconds, usage.ru_maxrss,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}

#ifdef SCRIVEX_BENCH_M17N
std::string mtextUtf8(MText* mt) {
  std::string buf(static_cast<std::size_t>(mtext_len(mt)) * 4 + 8, '\0');
  const int n =
      mconv_encode_buffer(msymbol("utf-8"), mt, reinterpret_cast<unsigned char*>(buf.data()),
                          static_cast<int>(buf.size()));
  buf.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return buf;
}

// The m17n engine typing the text key by key; returns its output.
std::string runM17n(const std::string& text, double& seconds) {
  MInputMethod* im = minput_open_im(msymbol("ta"), msymbol("itrans"), nullptr);
  if (im == nullptr) {
    std::fprintf(stderr, "m17n: no ta-itrans input method\n");
    std::exit(1);
  }
  MInputContext* ic = minput_create_ic(im, nullptr);
  std::string out;
  MText* produced = mtext();
  const MSymbol space = msymbol("space"), ret = msymbol("Return");
  const auto start = Clock::now();
  char key[2] = {0, 0};
  for (char c : text) {
    MSymbol k = Mnil;
    if (c == ' ') {
      k = space;
    } else if (c == '\n') {
      k = ret;
    } else {
      key[0] = c;
      k = msymbol(key);
    }
    minput_filter(ic, k, nullptr);
    mtext_del(produced, 0, mtext_len(produced));
    const int handled = minput_lookup(ic, k, nullptr, produced);
    if (mtext_len(produced) > 0) out += mtextUtf8(produced);
    // Return ends the syllable; the line end itself is the application's.
    if (handled < 0 || k == ret) out += c;
  }
  seconds = std::chrono::duration<double>(Clock::now() - start).count();
  m17n_object_unref(produced);
  minput_destroy_ic(ic);
  minput_close_im(im);
  return out;
}
#endif

// The engine in this process over a document in pieces as the command
// reads them, with its automaton or by its rule tables alone: the best of
// `runs` in MB/s, and a sample of the codes, which must be the same both ways.
double engineRate(const std::string& text, const eluvir::scrivex::Scheme& scheme, bool automaton,
                  std::size_t runs, std::string& codes) {
  using eluvir::scrivex::Transliterator;
  constexpr std::size_t kPiece = 1 << 17;
  std::vector<char> buffer(Transliterator::maxCodes(kPiece + 64));
  double best = 0;
  for (std::size_t run = 0; run < runs; ++run) {
    Transliterator engine(scheme, {.automaton = automaton});
    codes.clear();
    const auto start = Clock::now();
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t size = std::min(kPiece, text.size() - at);
      const bool final = at + size == text.size();
      const auto fed =
          engine.feedInto(std::string_view(text).substr(at, size), final, buffer.data());
      // The first codes of each piece stand for all of them: a copy of
      // hundreds of MB would be timed too. (The tests compare all.)
      codes.append(buffer.data(), std::min<std::size_t>(fed.written, 8));
      at += fed.used;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    best = std::max(best, static_cast<double>(text.size()) / 1e6 / seconds);
  }
  return best;
}

void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

double mb(std::size_t bytes) {
  return static_cast<double>(bytes) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--measure") == 0) return measure(argv + 2);
  const std::string self = fs::canonical("/proc/self/exe").string();
  std::string scrivex = SCRIVEX_PATH;
  std::size_t docMb = 100, gb = 1, m17nMb = 2, runs = 3;
  std::string documentsOnly;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--scrivex") scrivex = argv[i + 1];
    if (a == "--mb") docMb = std::stoul(argv[i + 1]);
    if (a == "--gb") gb = std::stoul(argv[i + 1]);
    if (a == "--m17n-mb") m17nMb = std::stoul(argv[i + 1]);
    if (a == "--documents") documentsOnly = argv[i + 1];
    if (a == "--runs") runs = std::max<std::size_t>(1, std::stoul(argv[i + 1]));
  }
  bool fromAspell = false;
  const auto words = loadWords(fromAspell);
  std::printf("words: %zu (%s)\n", words.size(), fromAspell ? "aspell-ta" : "built-in list");

  const fs::path dir = documentsOnly.empty() ? fs::temp_directory_path() /
                                                   ("scrivex-bench-" + std::to_string(::getpid()))
                                             : fs::path(documentsOnly);
  fs::create_directories(dir);
  std::string phonetic, itrans;
  makeDocuments(words, docMb * 1000000, phonetic, itrans);
  writeFile(dir / "doc.txt", phonetic);
  writeFile(dir / "doc-itrans.txt", itrans);
  // The same text in Tamil script, for --romanize to spell back.
  std::size_t tamilSize = 0;
  {
    const std::string tamilText = eluvir::scrivex::codesToUtf8Text(
        eluvir::scrivex::transliterate(phonetic, eluvir::scrivex::phoneticScheme()));
    writeFile(dir / "doc-tamil.txt", tamilText);
    tamilSize = tamilText.size();
  }
  std::printf("document: %.1f MB phonetic, %.1f MB itrans\n", mb(phonetic.size()),
              mb(itrans.size()));
  if (!documentsOnly.empty()) return 0;
  // The automaton against the rule tables alone, the engine by itself.
  for (const auto& [name, text, scheme] :
       {std::tuple{"phonetic", &phonetic, &eluvir::scrivex::phoneticScheme()},
        std::tuple{"itrans", &itrans, &eluvir::scrivex::itransScheme()}}) {
    std::string fast, plain;
    const double withAutomaton = engineRate(*text, *scheme, true, runs, fast);
    const double rulesAlone = engineRate(*text, *scheme, false, runs, plain);
    std::printf("engine (%s): automaton %7.1f MB/s, rules alone %7.1f MB/s = %.2f times%s\n", name,
                withAutomaton, rulesAlone, withAutomaton / rulesAlone,
                fast == plain ? "" : " (THE CODES DIFFER)");
  }
  // Keep only what the peer needs and what the 1 GB input is made of.
  const std::size_t phoneticSize = phonetic.size(), itransSize = itrans.size();
  std::string sample = itrans.substr(0, m17nMb * 1000000);
  sample.resize(sample.rfind('\n') + 1);
  std::string piece = phonetic.substr(0, 10000000);
  piece.resize(piece.rfind('\n') + 1);
  std::string().swap(phonetic);
  std::string().swap(itrans);

  const auto doc = (dir / "doc.txt").string(), docIt = (dir / "doc-itrans.txt").string();
  const auto docTamil = (dir / "doc-tamil.txt").string();
  const auto out = (dir / "out.tam").string();
  // Each run is made `runs` times and the fastest counts (the slowest is
  // shown beside it): on a shared machine the others measure its load.
  // Every run writes a new file: replacing the last run's hundreds of MB
  // would time the freeing of that file too (about 0.2 s for 230 MB). And
  // it starts with the disk idle, the documents and the last output written
  // back first, so that no write-back of them runs beside it.
  auto measured = [&](const char* what, std::size_t bytes, std::vector<std::string> args) {
    args.push_back(out);
    RunResult best;
    double slowest = 0;
    for (std::size_t run = 0; run < runs; ++run) {
      fs::remove(out);
      ::sync();
      const RunResult r = runScrivex(self, scrivex, args);
      if (run == 0 || r.seconds < best.seconds) best = r;
      slowest = std::max(slowest, r.seconds);
    }
    std::printf(
        "%-34s %8.1f MB in %6.2f s = %7.1f MB/s (slowest %5.1f), peak RSS %ld kB, exit %d\n", what,
        mb(bytes), best.seconds, mb(bytes) / best.seconds, mb(bytes) / slowest, best.maxRssKb,
        best.status);
    return best;
  };
  measured("scrivex --scheme phonetic", phoneticSize, {"--scheme", "phonetic", doc});
  measured("scrivex --utf8 --scheme phonetic", phoneticSize,
           {"--utf8", "--scheme", "phonetic", doc});
  // The lexicon scheme on the same phonetic spelling: every word looked up.
  measured("scrivex --scheme tanglish", phoneticSize, {"--scheme", "tanglish", doc});
  const RunResult it =
      measured("scrivex --scheme itrans", itransSize, {"--scheme", "itrans", docIt});
  // Tamil back to Latin, by the bytes of its UTF-8 input.
  measured("scrivex --romanize", tamilSize, {"--romanize", docTamil});

  // The 1 GB input: the document repeated.
  if (gb > 0) {
    const auto big = (dir / "big.txt").string();
    {
      std::ofstream f(big, std::ios::binary);
      std::size_t written = 0;
      while (written < gb * 1000000000) {
        f << piece;
        written += piece.size();
      }
    }
    const auto size = static_cast<std::size_t>(fs::file_size(big));
    measured("scrivex --scheme phonetic, 1 GB", size, {"--scheme", "phonetic", big});
    fs::remove(big);
  }

#ifdef SCRIVEX_BENCH_M17N
  if (m17nMb == 0) {
    fs::remove_all(dir);
    return 0;
  }
  // The peer, on the start of the same ITRANS text (cut at a line end).
  double m17nSeconds = 0;
  M17N_INIT();
  const std::string m17nOut = runM17n(sample, m17nSeconds);
  const double m17nRate = mb(sample.size()) / m17nSeconds;
  std::printf("%-34s %8.1f MB in %6.2f s = %7.2f MB/s\n", "m17n ta-itrans engine",
              mb(sample.size()), m17nSeconds, m17nRate);
  const double ours = mb(itransSize) / it.seconds;
  std::printf("scrivex --scheme itrans / m17n: %.0f times\n", ours / m17nRate);

  // How often both give the same line.
  std::string mine = eluvir::tamil::codesToNfc(
      eluvir::scrivex::transliterate(sample, eluvir::scrivex::itransScheme()));
  std::string lf;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (!(mine[i] == '\r' && i + 1 < mine.size() && mine[i + 1] == '\n')) lf += mine[i];
  }
  std::size_t lines = 0, same = 0, a = 0, b = 0, c = 0;
  while (a < lf.size() && b < m17nOut.size()) {
    const std::size_t ea = lf.find('\n', a), eb = m17nOut.find('\n', b), ec = sample.find('\n', c);
    if (ea == std::string::npos || eb == std::string::npos) break;
    // Lines with English passages differ by design: m17n has no "##".
    if (lf.compare(a, ea - a, m17nOut, b, eb - b) == 0) ++same;
    if (sample.find('#', c) >= ec) {
      ++lines;
      if (std::getenv("SCRIVEX_BENCH_DIFF") != nullptr &&
          lf.compare(a, ea - a, m17nOut, b, eb - b) != 0) {
        std::fprintf(stderr, "in:    %s\nours:  %s\nm17n:  %s\n", sample.substr(c, ec - c).c_str(),
                     lf.substr(a, ea - a).c_str(), m17nOut.substr(b, eb - b).c_str());
      }
    } else if (lf.compare(a, ea - a, m17nOut, b, eb - b) == 0) {
      --same;
    }
    c = ec + 1;
    a = ea + 1;
    b = eb + 1;
  }
  std::printf("lines without English alike with m17n: %zu of %zu\n", same, lines);
#else
  (void)it;
  (void)sample;
  std::printf("m17n peer: not built in\n");
#endif
  fs::remove_all(dir);
  return 0;
}
