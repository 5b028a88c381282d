/*
 * Runs the installer against scratch directories, with an environment built from a map and a shell
 * script in place of fc-cache, so the user's own fonts and settings are not touched. Each test
 * lays out a program directory, resolves the places from it, and checks either those paths or the
 * files, messages and status that follow from installing. The streams handed to the installer are
 * temporary files that are read back afterwards.
 */
#include "screen_font/install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>

#include "support/scratch.h"

namespace eluvir::screen_font {
namespace {

using testing_support::readBytes;
using testing_support::ScratchDir;
using testing_support::writeBytes;
namespace fs = std::filesystem;

// An environment of the test's own making.
EnvironmentLookup envOf(std::map<std::string, std::string> vars) {
  // The lambda owns the map, so the pointers it hands out stay valid as long as that function
  // object lives.
  return [vars = std::move(vars)](const char* name) -> const char* {
    const auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

// What a function wrote to a stream.
class Capture {
 public:
  Capture() : file_(std::tmpfile()) {}
  ~Capture() { std::fclose(file_); }
  std::FILE* file() const { return file_; }
  std::string text() const {
    // The same stream is written and then read, and C requires a flush or a reposition between the
    // two.
    std::fflush(file_);
    std::rewind(file_);
    std::string s;
    // `c` is an int so that a 0xFF byte is not mistaken for EOF.
    for (int c; (c = std::fgetc(file_)) != EOF;) s += static_cast<char>(c);
    return s;
  }

 private:
  std::FILE* file_;
};

// A fake fc-cache that notes its arguments and exits with `status`.
std::string fakeFcCache(const ScratchDir& dir, int status) {
  // The returned path contains a slash, so the installer runs this very script and does not search
  // PATH. The arguments land in "fc-cache.args" beside it, joined by spaces and ended by a
  // newline.
  const fs::path script = dir / "fc-cache";
  writeBytes(script, "#!/bin/sh\necho \"$@\" > '" + (dir / "fc-cache.args").string() + "'\nexit " +
                         std::to_string(status) + "\n");
  ::chmod(script.c_str(), 0755);
  return script.string();
}

struct Layout {
  const char* name;
  const char* programDir;  // under the scratch directory
  const char* fonts;
  const char* conf;
};

// Both layouts must give the same result in the user's directories; only the source paths differ.
TEST(FontInstallTest, CopiesTheFontsOfAnInstalledOrBuiltProgramToTheUser) {
  const Layout layouts[] = {
      {"installed", "usr/bin", "usr/share/fonts/truetype/eluvir",
       "usr/share/fontconfig/conf.avail/65-eluvir-tamil.conf"},
      {"build tree", "build", "build/fonts", "build/fonts/65-eluvir-tamil.conf"},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    ScratchDir dir("font-install");
    fs::create_directories(dir / l.programDir);
    fs::create_directories(dir / l.fonts);
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // after "mono". This shows that the copy is binary.
    writeBytes(dir / l.fonts / "EluvirMono-Regular.ttf", std::string("mono\0font", 9));
    writeBytes(dir / l.fonts / "EluvirTamil-Regular.ttf", "tamil font");
    fs::create_directories((dir / l.conf).parent_path());
    writeBytes(dir / l.conf, "<fontconfig/>");
    // An older copy is replaced whole.
    fs::create_directories(dir / "home/.local/share/fonts/eluvir");
    // At 21 bytes this is longer than the 9-byte replacement, so writing over it without
    // truncating would leave a tail that the comparison catches.
    writeBytes(dir / "home/.local/share/fonts/eluvir/EluvirMono-Regular.ttf",
               "an older, longer font");

    FontInstallPlaces places;
    std::string error;
    ASSERT_TRUE(findFontInstallPlaces((dir / l.programDir).string(),
                                      envOf({{"HOME", (dir / "home").string()}}), places, error))
        << error;
    Capture out, err;
    EXPECT_EQ(installFont(places, fakeFcCache(dir, 0), out.file(), err.file()), 0) << err.text();
    const fs::path fonts = dir / "home/.local/share/fonts/eluvir";
    EXPECT_EQ(readBytes(fonts / "EluvirMono-Regular.ttf"), std::string("mono\0font", 9));
    EXPECT_EQ(readBytes(fonts / "EluvirTamil-Regular.ttf"), "tamil font");
    EXPECT_EQ(readBytes(dir / "home/.config/fontconfig/conf.d/65-eluvir-tamil.conf"),
              "<fontconfig/>");
    EXPECT_EQ(readBytes(dir / "fc-cache.args"), "-f " + fonts.string() + "\n");
    EXPECT_NE(out.text().find("Eluvir Mono"), std::string::npos) << out.text();
    EXPECT_EQ(err.text(), "");
    // Nothing but the fonts is left in the font directory.
    int files = 0;
    for (const auto& e : fs::directory_iterator(fonts)) files += e.is_regular_file() ? 1 : 0;
    // A leftover temporary file or a snippet copied to the wrong place would raise this count.
    EXPECT_EQ(files, 2);
  }
}

TEST(FontInstallTest, XdgDirectoriesWinOverHomeWhenAbsolute) {
  ScratchDir dir("font-install");
  fs::create_directories(dir / "build/fonts");
  writeBytes(dir / "build/fonts/EluvirMono-Regular.ttf", "mono");
  FontInstallPlaces places;
  std::string error;
  // There is no HOME here, which is accepted because both XDG directories are absolute.
  ASSERT_TRUE(findFontInstallPlaces(
      (dir / "build").string(), envOf({{"XDG_DATA_HOME", "/data"}, {"XDG_CONFIG_HOME", "/config"}}),
      places, error));
  EXPECT_EQ(places.fontDir, "/data/fonts/eluvir");
  EXPECT_EQ(places.confDir, "/config/fontconfig/conf.d");
  EXPECT_EQ(places.conf, "");  // a build without the snippet installs the fonts alone
  // The relative XDG_DATA_HOME is ignored and the unset XDG_CONFIG_HOME is derived, so both now
  // come from HOME.
  ASSERT_TRUE(findFontInstallPlaces((dir / "build").string(),
                                    envOf({{"HOME", "/home/u"}, {"XDG_DATA_HOME", "relative"}}),
                                    places, error));
  EXPECT_EQ(places.fontDir, "/home/u/.local/share/fonts/eluvir");
}

// The steps build on each other: the places resolved halfway through serve all the install
// attempts after them.
TEST(FontInstallTest, FailuresSayWhatFailedAndExitWithOne) {
  ScratchDir dir("font-install");
  FontInstallPlaces places;
  std::string error;
  // No fonts anywhere near the program.
  fs::create_directories(dir / "bin");
  // HOME is set, so the absent fonts are the only possible reason for the failure.
  EXPECT_FALSE(
      findFontInstallPlaces((dir / "bin").string(), envOf({{"HOME", "/h"}}), places, error));
  EXPECT_NE(error.find("share/fonts/truetype/eluvir"), std::string::npos) << error;
  // No home to install into.
  fs::create_directories(dir / "bin/fonts");
  writeBytes(dir / "bin/fonts/EluvirMono-Regular.ttf", "mono");
  EXPECT_FALSE(findFontInstallPlaces((dir / "bin").string(), envOf({}), places, error));
  EXPECT_NE(error.find("HOME"), std::string::npos) << error;

  // Resolving only builds the path of the home and does not need it to exist, which lets the next
  // block put a plain file there.
  ASSERT_TRUE(findFontInstallPlaces((dir / "bin").string(),
                                    envOf({{"HOME", (dir / "home").string()}}), places, error));
  {
    // The font directory cannot be made: a file stands where it would go.
    writeBytes(dir / "home", "a file");
    Capture out, err;
    EXPECT_EQ(installFont(places, "", out.file(), err.file()), 1);
    EXPECT_NE(err.text().find("cannot make the font directory"), std::string::npos) << err.text();
    // Removed so that the next install can create a directory of this name.
    fs::remove(dir / "home");
  }
  {
    // fc-cache fails: the fonts are there, and the user is told.
    Capture out, err;
    // The tool's own status, 3, appears only in the message; the installer still returns 1.
    EXPECT_EQ(installFont(places, fakeFcCache(dir, 3), out.file(), err.file()), 1);
    EXPECT_NE(err.text().find("exit status 3"), std::string::npos) << err.text();
    EXPECT_EQ(readBytes(fs::path(places.fontDir) / "EluvirMono-Regular.ttf"), "mono");
  }
  {
    // No fc-cache at all is no failure.
    Capture out, err;
    // The path has a slash and nothing stands there, so the lookup comes back empty without trying
    // PATH, and a real fc-cache on the machine cannot affect the result.
    EXPECT_EQ(installFont(places, (dir / "no-such-fc-cache").string(), out.file(), err.file()), 0);
    EXPECT_NE(out.text().find("no "), std::string::npos) << out.text();
  }
}

}  // namespace
}  // namespace eluvir::screen_font
