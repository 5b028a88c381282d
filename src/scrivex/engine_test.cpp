#include "scrivex/engine.h"

#include <gtest/gtest.h>

#include "scrivex/table.h"
#include "tamil/font.h"

namespace eluvir::scrivex {
namespace {

// The Tamil, as UTF-8, that a Latin text gives with a scheme.
std::string tamilOf(std::string_view latin, const Scheme& scheme) {
  return codesToUtf8Text(transliterate(latin, scheme));
}

struct Case {
  const char* latin;
  const char* tamil;
};

TEST(PhoneticTest, WordsAsTamilWritersSpellThem) {
  const Case cases[] = {
      {"naan namathu manathu", "நான் நமது மனது"},
      {"bandham", "பந்தம்"},
      {"mandai", "மண்டை"},
      {"nandri", "நன்றி"},
      {"nanri", "நன்றி"},
      {"katru", "கற்று"},
      {"thangam", "தங்கம்"},
      {"manjaL", "மஞ்சள்"},
      {"paLLi veRRi", "பள்ளி வெற்றி"},
      {"annam", "அன்னம்"},
      {"enna", "என்ன"},
      {"thamizh", "தமிழ்"},
      {"vaNakkam", "வணக்கம்"},
      {"lakshmi", "லக்ஷ்மி"},
      {"aHkam", "அஃகம்"},
      {"aqthu", "அஃது"},
      {"Naan", "நான்"},
      {"Lakshmi Raaman Hari", "லக்ஷ்மி ராமன் ஹரி"},
      {"Kannan Murugan Chennai", "கன்னன் முருகன் சென்னை"},
      {"vaNakkam, ulagam!", "வணக்கம், உலகம்!"},
      {"kaadu kiLi kiiri kudam kuuttam", "காடு கிளி கீரி குடம் கூட்டம்"},
      {"kelu kEL kai kodu kOdu kauthaari", "கெலு கேள் கை கொடு கோடு கௌதாரி"},
      {"ee oo ae", "ஈ ஊ ஏ"},
      {"aa A i ii I u uu U e E ai o O au", "ஆ ஆ இ ஈ ஈ உ ஊ ஊ எ ஏ ஐ ஒ ஓ ஔ"},
      {"ulagam ulakam", "உலகம் உலகம்"},
      {"sri srirangam Sri", "ஸ்ரீ ஸ்ரீரங்கம் ஸ்ரீ"},
      {"xaththiriyan", "க்ஷத்திரியன்"},
      {"kshE", "க்ஷே"},
      {"fan", "ஃபன்"},
      {"jeyam shanmugam SaraSvathi Zri", "ஜெயம் ஷன்முகம் ஸரஸ்வதி ஶ்ரி"},
      {"nhaan ^naan", "நான் னான்"},
      {"gnaanam nGa", "ஞானம் ங"},
      {"njaayiRu", "ஞாயிறு"},
      {"singh", "சிங்ஹ்"},
      {"sanku panchu", "சங்கு பஞ்சு"},
      {"vandhaan inthiya kaNdam kantam", "வந்தான் இந்திய கண்டம் கண்டம்"},
      {"train tram", "ட்ரைன் ட்ரம்"},
      {"pon_kaasu k_a", "பொன்காசு க்அ"},
      {"vazhi vazi", "வழி வழி"},
      {"paer vaendum", "பேர் வேண்டும்"},
      {"2024 varai", "2024 வரை"},
  };
  for (const Case& c : cases) EXPECT_EQ(tamilOf(c.latin, phoneticScheme()), c.tamil) << c.latin;
}

TEST(ItransTest, KeysOfTheInputMethod) {
  const Case cases[] = {
      {"naan", "நாந்"},
      {"nanRi na^nRi", "நந்றி நன்றி"},
      {"tamiz", "தமிழ்"},
      {"vaNakkam", "வணக்கம்"},
      {"T Th t th", "ட் ட் த் த்"},
      {"~Na ~na N^a JNa", "ங ஞ ங ஞ"},
      {"kaaL kaald", "காள் காள்"},
      {"Ea Oa ee oo", "ஏஅ ஓஅ ஏ ஓ"},
      {"kE kee kO koo kau kai", "கே கே கோ கோ கௌ கை"},
      {"sha Sha shha sa ha", "ஶ ஷ ஷ ஸ ஹ"},
      {"xa kSha ksha", "க்ஷ க்ஷ க்ஷ"},
      {"GYaa^nam dnyaa^nam", "ஜ்ஞானம் ஜ்ஞானம்"},
      {"SRI", "ஶ்ரீ"},
      {"0123456789", "௦௧௨௩௪௫௬௭௮௯"},
      {"aqthu aHthu", "அஃது அஃது"},
      {"k.ha", "க்அ"},
      {"rha Ja za la", "ற ழ ழ ல"},
      {"ca da fa", "cஅ dஅ fஅ"},
  };
  for (const Case& c : cases) EXPECT_EQ(tamilOf(c.latin, itransScheme()), c.tamil) << c.latin;
}

TEST(EscapesTest, EnglishPassesThrough) {
  const Case cases[] = {
      {"##Hello world## vaNakkam", "Hello world வணக்கம்"},
      {"naan ##is## naan", "நான் is நான்"},
      {"##line one\nline two## amma", "line one\nline two அம்ம"},
      {"##open to the end", "open to the end"},
      {"##a # b##", "a # b"},
      {"\\naan", "nஆன்"},
      {"vaNakkam\\!\\\\", "வணக்கம்!\\"},
      {"a # b", "அ # ப்"},
      {"k\\", "க்\\"},
      {"caf\xC3\xA9", ""},  // checked below: bytes above 127 are kept
  };
  for (const Case& c : cases) {
    if (*c.tamil == '\0') continue;
    EXPECT_EQ(tamilOf(c.latin, phoneticScheme()), c.tamil) << c.latin;
  }
  EXPECT_EQ(transliterate("caf\xC3\xA9 \x80", phoneticScheme()),
            std::string(1, static_cast<char>(tamil::consonantCode(tamil::cCa))) +
                static_cast<char>(tamil::aythamCode()) +
                static_cast<char>(tamil::pulliCode(tamil::cPa)) + "\xC3\xA9 \x80");
}

TEST(LineEndsTest, AreWrittenAsCrLf) {
  const Case cases[] = {
      {"a\nb", "அ\r\nப்"},
      {"a\r\nb\r\n", "அ\r\nப்\r\n"},
      {"kal\n", "கல்\r\n"},
      {"a\rb", "அ\rப்"},
      {"\n\n", "\r\n\r\n"},
      {"##x\r\ny##", "x\r\ny"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tamil::codesToNfc(transliterate(c.latin, phoneticScheme())), c.tamil) << c.latin;
  }
}

TEST(StreamingTest, AnySplitGivesTheSameCodes) {
  const std::string text =
      "naan vaNakkam ##Hello\r\n## thangam\\n manjaL katru\r\nnandri lakshmi sri f_a\n";
  for (const Scheme* scheme : {&phoneticScheme(), &itransScheme()}) {
    const std::string whole = transliterate(text, *scheme);
    for (std::size_t piece = 1; piece <= 7; ++piece) {
      Transliterator t(*scheme);
      std::string out, held;
      for (std::size_t i = 0; i < text.size(); i += piece) {
        held += text.substr(i, piece);
        held.erase(0, t.feed(held, false, out));
      }
      EXPECT_EQ(t.feed(held, true, out), held.size());
      EXPECT_EQ(out, whole) << scheme->name << " " << piece;
    }
  }
}

TEST(StreamingTest, EveryCodeIsOneTheFontDefines) {
  const std::string codes = transliterate("naan thamizh kaNdaen xa sri fa q 12", phoneticScheme());
  for (char c : codes) {
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u < 128 || tamil::isTamilCode(u)) << static_cast<int>(u);
  }
}

}  // namespace
}  // namespace eluvir::scrivex
