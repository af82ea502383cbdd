// The game installed the way a player installs it: `cmake --install` into a prefix, then started
// from there, away from the source tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/Shell.h"
#include "support/WayIn.h"

namespace {
namespace fs = std::filesystem;
using df::test::Quote;
using df::test::Shell;

// A file that cannot be opened gives an empty string, not an error. A caller then sees a failed
// search instead of a read failure, so a check that something is absent means little on its own.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The install runs once for the suite and both tests read the same prefix. Its result is only
// stored in the set-up, so each test must assert the exit code first; that also puts the command's
// output into the failure message.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps two test runs on one machine out of each other's prefix. Leftovers
    // under the same id are removed before installing, so a stale file cannot satisfy a check.
    prefix = fs::temp_directory_path() / ("df_install_" + std::to_string(::getpid()));
    fs::remove_all(prefix);
    // The install command needs the build tree, taken here as the folder above the one that holds
    // the test binaries. Moving the binaries a level deeper would break this.
    const fs::path build = fs::path(DF_TEST_BIN_DIR).parent_path();
    install = Shell("cmake --install " + Quote(build.string()) + " --prefix " + Quote(prefix.string()));
  }
  static void TearDownTestSuite() { fs::remove_all(prefix); }
  static inline fs::path prefix;
  static inline df::test::RunResult install;
};

TEST_F(Installed, PutsTheGameItsAssetsAndTheDesktopEntryInThePrefix) {
  ASSERT_EQ(install.code, 0) << install.output;
  for (const char* file : {"bin/doodlefix", "share/doodlefix/assets/Settings/GameSettings.json",
                           "share/doodlefix/assets/Scenes/Game.json", "share/applications/com.doodlefix.game.desktop",
                           "share/icons/hicolor/scalable/apps/com.doodlefix.game.svg",
                           "share/icons/hicolor/48x48/apps/com.doodlefix.game.png",
                           "share/icons/hicolor/256x256/apps/com.doodlefix.game.png",
                           "share/metainfo/com.doodlefix.game.metainfo.xml"})
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  const std::string desktop = ReadFile(prefix / "share/applications/com.doodlefix.game.desktop");
  EXPECT_NE(desktop.find("Exec=doodlefix"), std::string::npos);
  EXPECT_NE(desktop.find("Icon=com.doodlefix.game"), std::string::npos);
  // The metainfo's screenshot is the one installed in this prefix.
  const std::string meta = ReadFile(prefix / "share/metainfo/com.doodlefix.game.metainfo.xml");
  const fs::path shot = prefix / "share/doodlefix/screenshots/level1.png";
  // The prefix is chosen only when the test runs, so this absolute path can match only if it was
  // filled in during the install. It also proves the text is not empty, which the search for '@'
  // below relies on.
  EXPECT_NE(meta.find("file://" + shot.string()), std::string::npos) << meta;
  EXPECT_TRUE(fs::is_regular_file(shot));
  EXPECT_EQ(meta.find('@'), std::string::npos) << "a placeholder was left unfilled";
}

TEST_F(Installed, StartsFromThePrefixWithItsOwnAssets) {
  ASSERT_EQ(install.code, 0) << install.output;
  const std::string game = Quote((prefix / "bin/doodlefix").string());
  auto version = Shell(game + " --version");
  EXPECT_EQ(version.code, 0);
  // The literals join into one string, so the whole output must match, newline included.
  EXPECT_EQ(version.output, "DoodleFix " DF_TEST_VERSION "\n");

  // The player's data goes inside the prefix too, so the suite's tear-down removes it.
  const fs::path data = prefix / "data";
  const fs::path log = prefix / "game.log";
  // Started from elsewhere, so nothing is found relative to the working folder.
  auto run = Shell("cd / && SDL_VIDEODRIVER=dummy " + game + " --headless " + df::test::GameFrames(40) + " --data-dir " +
                   Quote(data.string()) + " --log " + Quote(log.string()));
  ASSERT_EQ(run.code, 0) << run.output;
  const std::string lines = ReadFile(log);
  EXPECT_NE(lines.find("I Assets folder " + (prefix / "share/doodlefix/assets").string()), std::string::npos) << lines;
  EXPECT_TRUE(fs::is_regular_file(data / "user.db"));
}

}  // namespace
