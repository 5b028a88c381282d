#include "scrivex/stages.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch.h"

namespace eluvir::scrivex {
namespace {

namespace fs = std::filesystem;
using testing_support::namesIn;
using testing_support::readBytes;
using testing_support::writeBytes;

// A scratch directory, and standard error on a file there.
class StagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    err_ = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  void TearDown() override { ::close(err_); }

  testing_support::ScratchDir dir_{"scrivex-stages"};
  int err_ = -1;
};

// What was not used comes first in the next piece, and a reader that is
// asked to read on keeps all of it, however many pieces that makes.
TEST_F(StagesTest, ReadKeepsWhatWasNotUsed) {
  std::string text;
  for (int i = 0; text.size() < 3 * kPiece + 5; ++i) text += std::to_string(i) + " ";
  writeBytes(dir_ / "in.txt", text);
  Reader in((dir_ / "in.txt").string(), -1);
  ASSERT_TRUE(in.open(err_));
  ASSERT_TRUE(in.read(err_));
  EXPECT_EQ(in.text(), text.substr(0, kPiece));
  in.keepFrom(kPiece - 3);
  ASSERT_TRUE(in.read(err_));
  EXPECT_EQ(in.text(), text.substr(kPiece - 3, kPiece + 3));
  // Reading on: nothing used.
  ASSERT_TRUE(in.read(err_));
  ASSERT_TRUE(in.read(err_));
  EXPECT_FALSE(in.done());
  EXPECT_EQ(in.text(), text.substr(kPiece - 3));
  ASSERT_TRUE(in.read(err_));
  EXPECT_TRUE(in.done());
  EXPECT_EQ(in.text(), text.substr(kPiece - 3));
  EXPECT_TRUE(in.isTheFile((dir_ / "in.txt").string()));
  EXPECT_FALSE(in.isTheFile((dir_ / "other.txt").string()));
  EXPECT_EQ(readBytes(dir_ / "stderr"), "");
}

TEST_F(StagesTest, DecideWaitsForTheTextThatDecides) {
  using enum InputEncoding;
  const std::string latin = "naan vaNakkam ";
  const std::string full = "\xC3\xA9" + std::string(kDecidingBytes, 'a');
  const struct {
    InputEncoding was;
    std::string text;
    bool ends;
    std::optional<InputEncoding> decided;
  } cases[] = {
      // Said by the caller, or decided before: it holds.
      {fontCode, latin + "\xC3\xA9", false, fontCode},
      {utf8, latin + "\xA9", true, utf8},
      // Nothing above 127 yet: nothing to decide on.
      {undecided, latin, false, undecided},
      // The deciding text is not all in.
      {undecided, latin + "\xC3\xA9 naan", false, std::nullopt},
      {undecided, latin + "\xC3", false, std::nullopt},
      // ...unless the input ends there.
      {undecided, latin + "\xC3\xA9 naan", true, utf8},
      {undecided, latin + "\xA9 naan", true, fontCode},
      {undecided, latin + "\xC3", true, fontCode},
      // All of it in: decided without the rest, a sequence cut at its end
      // taken as whole where the input goes on.
      {undecided, latin + full, false, utf8},
      {undecided, latin + full.substr(0, kDecidingBytes - 1) + "\xC3", false, utf8},
      {undecided, latin + full.substr(0, kDecidingBytes - 1) + "\xA9", false, fontCode},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decideInput(c.was, c.text, c.ends), c.decided)
        << c.text.substr(0, 40) << (c.ends ? " (ends)" : "");
  }
  EXPECT_EQ(encodingNamed("codes"), fontCode);
  EXPECT_EQ(encodingNamed("utf8"), utf8);
  EXPECT_EQ(encodingNamed("auto"), undecided);
}

// A run of Tamil longer than half a piece that may go on is cut between
// syllables: only its last syllable waits, so that memory stays a few
// pieces whatever the input.
TEST_F(StagesTest, ConvertHoldsBackOnlyWhatTheNextPieceCanChange) {
  std::string tamil;
  while (tamil.size() < 2 * kPiece) tamil += "கொக்ஷெ";
  const std::string text = "naan " + tamil;
  for (const Mode mode : {Mode::utf8, Mode::codes}) {
    Converter whole(mode, phoneticScheme(), "-", err_);
    std::size_t used = 0;
    std::string expected(whole.feed(text + "ko", true, InputEncoding::utf8, used));
    expected += whole.finish();

    Converter pieces(mode, phoneticScheme(), "-", err_);
    std::string out(pieces.feed(text, false, InputEncoding::utf8, used));
    EXPECT_LE(text.size() - used, std::string("க்ஷெ").size()) << static_cast<int>(mode);
    out += pieces.feed(text.substr(used) + "ko", true, InputEncoding::utf8, used);
    out += pieces.finish();
    EXPECT_EQ(out, expected) << static_cast<int>(mode);
  }
  EXPECT_EQ(readBytes(dir_ / "stderr"), "");
}

TEST_F(StagesTest, DecodeHoldsACrForWhatFollowsIt) {
  const struct {
    const char* first;
    const char* second;
    const char* utf8;
  } cases[] = {
      {"a\r", "\nb", "a\nb"},
      {"a\r", "b", "a\rb"},
      {"a\r", "", "a\r"},
      {"a", "\r\n", "a\n"},
  };
  for (const auto& c : cases) {
    Converter decode(Mode::decode, phoneticScheme(), "-", err_);
    std::size_t used = 0;
    std::string out(decode.feed(c.first, false, InputEncoding::undecided, used));
    EXPECT_EQ(used, std::string_view(c.first).size());
    out += decode.feed(c.second, true, InputEncoding::undecided, used);
    out += decode.finish();
    EXPECT_EQ(out, c.utf8) << c.first << "|" << c.second;
  }
}

// An output that is left before its commit, as one is when the input fails
// halfway, leaves the old file as it was and nothing beside it.
TEST_F(StagesTest, WriteReplacesTheFileOnlyAtTheCommit) {
  const fs::path target = dir_ / "out.tam";
  writeBytes(target, "earlier");
  {
    Output out(target.string(), -1);
    ASSERT_TRUE(out.open());
    ASSERT_TRUE(out.write("half of "));
    EXPECT_EQ(readBytes(target), "earlier");
  }
  EXPECT_EQ(readBytes(target), "earlier");
  {
    Output out(target.string(), -1);
    ASSERT_TRUE(out.open());
    ASSERT_TRUE(out.write("all of "));
    ASSERT_TRUE(out.write("it"));
    EXPECT_EQ(readBytes(target), "earlier");
    ASSERT_TRUE(out.commit());
  }
  EXPECT_EQ(readBytes(target), "all of it");
  EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"out.tam", "stderr"}));
}

}  // namespace
}  // namespace eluvir::scrivex
