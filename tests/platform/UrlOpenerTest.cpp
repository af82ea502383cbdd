#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/Log.h"
#include "platform/desktop/DesktopUrlOpener.h"
#include "platform/fakes/FakeAppInfo.h"

namespace df {
namespace {

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

TEST(UrlOpener, OnlyTheGamesOwnKindsOfLinkAreOpenable) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/privacy?a=1&b=2", true},
      {"HTTP://example.com/", true},
      {"mailto:help@example.com?subject=Doodle%20Fix&body=Hi", true},
      {"mailto:help.desk+game@mail.example.com", true},
      {"market://details?id=com.doodlefix.game", true},
      {"x-custom+app.v2:thing", false},  // another program's scheme
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<script>x</script>", false},
      {"x-www-browser:https://example.com", false},
      {"https:example.com", false},
      {"mailto:help@example.com?attach=/home/me/.ssh/id_rsa&subject=x", false},  // through the address setting
      {"mailto:help@example.com?subject=x&cc=other@example.com", false},
      {"mailto:a@example.com,b@example.com", false},
      {"mailto:", false},
      {"mailto:@example.com", false},
      {"", false},
      {"--help", false},  // would read as an option of the opener
      {"-https://example.com", false},
      {"example.com/page", false},  // no scheme
      {"https://exa mple.com", true},  // a space is harmless without a shell
      {"https://example.com/\nrm -rf /", false},
      {"https://example.com/\x7f", false},
      {"ht\ttp://example.com", false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(IsOpenableUrl(url), ok) << '"' << url << '"';
}

TEST(UrlOpener, HandsTheUrlOverAsOneArgumentWithoutAShell) {
  std::vector<Argv> spawned;
  bool spawnWorks = true;
  DesktopUrlOpener opener([&](const Argv& argv) {
    spawned.push_back(argv);
    return spawnWorks;
  });
  const std::string tricky = "https://example.com/a b;$(touch x)'\"|&`";
  EXPECT_TRUE(opener.OpenURL(tricky));
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0], (Argv{"xdg-open", tricky}));

  LogCapture log;
  EXPECT_FALSE(opener.OpenURL("--version"));
  EXPECT_EQ(spawned.size(), 1u) << "a refused URL starts nothing";
  EXPECT_TRUE(log.ContainsError("Refused"));

  spawnWorks = false;
  EXPECT_FALSE(opener.OpenURL("https://example.com"));
  EXPECT_TRUE(log.ContainsError("xdg-open"));
}

// Waits up to 5 s for a file that a child process makes.
bool AppearsSoon(const fs::path& p) {
  for (int i = 0; i < 500; ++i) {
    if (fs::exists(p)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(UrlOpener, RealSpawnPassesShellCharactersLiterally) {
  FakeAppInfo scratch;
  const fs::path dir = scratch.PersistentDataPath();
  // A shell would split this at ';', expand $(...) and strip the quotes; spawned directly it is
  // one file name.
  const std::string name = "a;b $(echo c) `d` 'e\" *";
  ASSERT_TRUE(DesktopUrlOpener::SpawnDetached({"touch", (dir / name).string()}));
  EXPECT_TRUE(AppearsSoon(dir / name));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // A descriptor left open across exec (a log, a socket) does not reach the started program.
  const int inherited = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inherited, 3);
  const std::string fd = std::to_string(inherited);
  ASSERT_TRUE(DesktopUrlOpener::SpawnDetached(
      {"sh", "-c", "if [ -e /proc/self/fd/" + fd + " ]; then touch " + (dir / "had").string() + "; else touch " +
                       (dir / "none").string() + "; fi"}));
  EXPECT_TRUE(AppearsSoon(dir / "none"));
  EXPECT_FALSE(fs::exists(dir / "had"));
  ::close(inherited);

  EXPECT_FALSE(DesktopUrlOpener::SpawnDetached({"doodlefix-no-such-program-xyz"}));
  EXPECT_FALSE(DesktopUrlOpener::SpawnDetached({}));
}

}  // namespace
}  // namespace df
