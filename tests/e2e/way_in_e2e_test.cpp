// The way into the game, played headless from build index 0 through pointer input: the health
// notice, the privacy terms (accept or decline), the permission panel, the progress bar over the
// game scene's background load, and a returning player's straight road to the bar. The bridge is
// the recording one, so the calls the publisher's library would get are counted.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefs.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "gameplay/GameController.h"
#include "platform/Platform.h"
#include "platform/fakes/FakeJavaBridge.h"
#include "platform/fakes/FakeUrlOpener.h"
#include "services/Constants.h"
#include "services/UserInfo.h"
#include "ui/game/WindowManager.h"
#include "ui/menu/SettingsWindow.h"
#include "support/WayIn.h"

namespace df {
namespace {

namespace fs = std::filesystem;

// Frames of the way in under the fixed step. The loading scene comes up at the end of frame 1
// and starts at frame 2; the notice's second ends 60 frames later; the bar climbs 2 % a frame
// from the frame after it shows, 49 steps to 98 % and the 50th to "100%", which is drawn once;
// the game scene replaces it at the end of the next frame.
constexpr int64_t NOTICE_ENDS = 62;
constexpr int PERMISSION_DELAY_FRAMES = 30;
constexpr int BAR_FRAMES = 50;
static_assert(NOTICE_ENDS + BAR_FRAMES == test::WAY_IN_FRAMES, "the other runs of the game skip this many frames");

class WayIn : public test::GameRun {
 protected:
  void SetUp() override {
    MakeFolder("df_wayin_");
    InstallFakes();
  }
  /// The recording bridge and URL opener; again for each start, since a shutdown resets them.
  void InstallFakes() {
    Assets::SetRoot(DF_SOURCE_ASSETS);  // the bridge's class name comes from the settings
    auto bridge = std::make_unique<FakeJavaBridge>();
    _bridge = bridge.get();
    _bridge->AddClass(Constants::Instance().JAVA_CLASS);
    Platform::Install(std::move(bridge));
    auto urls = std::make_unique<FakeUrlOpener>();
    _urls = urls.get();
    Platform::Install(std::move(urls));
  }
  Options FirstPlayOptions() const {
    Options o = GameOptions();
    o.returningPlayer = false;
    return o;
  }
  static bool Shown(const char* name) { return GameObject::Find(name) != nullptr; }
  static std::string BarText() {
    GameObject* o = GameObject::Find("SliderText");
    Text* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->text : "";
  }
  size_t Calls(const char* method) const { return _bridge->CallsTo(method).size(); }
  static int64_t Frame() { return Time::frameCount; }

  /// What the bar showed, frame by frame, until the game scene became active.
  struct Bar {
    std::vector<std::string> texts;  // each text once, in order
    int64_t first = 0;               // the frame that showed the first of them
    int64_t active = 0;              // the frame at whose end the game scene came
  };
  Bar RunBar() {
    Bar bar;
    auto look = [&] {
      const std::string t = BarText();
      if (t.empty() || (!bar.texts.empty() && bar.texts.back() == t)) return;
      if (bar.texts.empty()) bar.first = Frame();
      bar.texts.push_back(t);
    };
    look();
    for (int i = 0; i < 200 && SceneManager::ActiveSceneIndex() != 1; ++i) {
      _app.Step();
      look();
    }
    bar.active = Frame();
    return bar;
  }
  /// The texts the bar should show, space-separated: 2 % to 98 %, then "100%".
  static std::string FullBar() {
    std::string texts;
    for (int p = 2; p <= 98; p += 2) texts += "加载：" + std::to_string(p) + "% ";
    return texts + "100%";
  }
  static std::string Joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& t : texts) out += (out.empty() ? "" : " ") + t;
    return out;
  }
  /// From the privacy panel: accept, wait for the permission panel, press it.
  void AcceptAndGrant() {
    Script(nlohmann::json::array({{{"frame", Time::frameCount + 1}, {"type", "click"}, {"object", "ButtonAccept"}}}), 10);
    ASSERT_TRUE(StepUntil([] { return !Shown("PrivacyPanel"); }, 10));
    const int64_t accepted = Frame();
    ASSERT_TRUE(StepUntil([] { return Shown("PermissionPanel"); }, 60));
    EXPECT_EQ(Frame() - accepted, PERMISSION_DELAY_FRAMES) << "the permission panel shows 0.5 s after the accept";
    EXPECT_EQ(Prefs::GetInt(UserInfo::FIRST_PLAY), 1) << "the first play is recorded before the permission step";
    Click("ButtonPermissions");
  }

  FakeJavaBridge* _bridge = nullptr;
  FakeUrlOpener* _urls = nullptr;
};

TEST_F(WayIn, FirstPlayAcceptsGrantsAndReachesTheGameWithFirstPlayStored) {
  Boot(FirstPlayOptions());
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(SceneManager::ActiveSceneIndex(), -1) << "nothing is up before the first frame";
  Steps(1);
  EXPECT_EQ(SceneManager::ActiveSceneIndex(), 0) << "the application starts at build index 0";
  ASSERT_TRUE(StepUntil([] { return Shown("PrivacyPanel"); }, 120));
  EXPECT_EQ(Frame(), NOTICE_ENDS) << "the health notice shows for one second";
  EXPECT_FALSE(Shown("HealthNotice"));
  EXPECT_FALSE(Shown("ProgressBar"));
  EXPECT_EQ(Prefs::GetInt(UserInfo::FIRST_PLAY), 0);

  // The links open the settings window's pages; so does the information page (no button).
  Click("ButtonPrivacy");
  Click("ButtonAgreement");
  EXPECT_EQ(_urls->opened, (std::vector<std::string>{"https://doodlefix.example/privacy", "https://doodlefix.example/agreement"}));
  GameObject::Find("Canvas")->GetComponent<UserInfo>()->OpenUrl();
  const std::string infoPage = _urls->opened.back();

  // The panel waits: the game scene stays held back however long the player reads.
  Steps(300);
  EXPECT_EQ(SceneManager::ActiveSceneIndex(), 0);

  AcceptAndGrant();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(Calls("Permissions"), 1u);
  EXPECT_FALSE(Shown("PermissionPanel"));
  EXPECT_TRUE(Shown("ProgressBar"));
  const Bar bar = RunBar();
  EXPECT_EQ(Joined(bar.texts), FullBar());
  EXPECT_EQ(bar.active - bar.first, BAR_FRAMES) << "the bar runs 50 frames, whatever the real load does";
  ASSERT_TRUE(StepUntil([] { return GameController::instance && GameController::instance->currentLevel; }, 300))
      << "the first screen comes up";
  EXPECT_EQ(Calls("Login"), 0u) << "only a returning player is logged in";
  ASSERT_NE(WindowManager::GetWindowInstance<SettingsWindow>(), nullptr);
  EXPECT_EQ(infoPage, WindowManager::GetWindowInstance<SettingsWindow>()->infoUrl) << "the same page as the settings window's";
  std::ifstream prefs(_dir / "data" / "prefs.json");
  const std::string stored((std::istreambuf_iterator<char>(prefs)), {});
  EXPECT_NE(stored.find("\"FirstPlay\": 1"), std::string::npos) << stored;
}

TEST_F(WayIn, SecondStartGoesStraightToTheBarAndLogsInOnce) {
  Boot(FirstPlayOptions());
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(StepUntil([] { return Shown("PrivacyPanel"); }, 120));
  AcceptAndGrant();
  ASSERT_FALSE(HasFatalFailure());
  RunBar();
  Steps(30);
  _app.Shutdown();

  InstallFakes();
  Boot(FirstPlayOptions());
  ASSERT_FALSE(HasFatalFailure());
  bool privacyShown = false;
  ASSERT_TRUE(StepUntil([&] { privacyShown |= Shown("PrivacyPanel"); return Shown("ProgressBar"); }, 120));
  EXPECT_EQ(Frame(), NOTICE_ENDS) << "the bar comes as the notice ends";
  EXPECT_FALSE(privacyShown);
  EXPECT_EQ(Calls("Login"), 1u);
  const Bar bar = RunBar();
  EXPECT_EQ(Joined(bar.texts), FullBar());
  EXPECT_EQ(bar.first, NOTICE_ENDS + 1) << "the bar climbs from the frame after it shows";
  EXPECT_EQ(bar.active, NOTICE_ENDS + 1 + BAR_FRAMES);
  ASSERT_TRUE(StepUntil([] { return GameController::instance && GameController::instance->currentLevel; }, 300));
  Steps(120);
  EXPECT_EQ(Calls("Login"), 1u) << "once per start";
  EXPECT_EQ(Calls("Permissions"), 0u);
}

// Tools and testers skip the consent panels: the option, and --level (on a fresh folder).
TEST_F(WayIn, ReturningPlayerOptionAndLevelFlagSkipTheConsentPanels) {
  struct Case {
    const char* name;
    bool returningPlayer;
    std::optional<int32_t> level;
    bool dataDir;
    int32_t expectedLevel;
  };
  const Case cases[] = {{"--returning-player", true, std::nullopt, true, 1}, {"--level 3", false, 3, false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o = FirstPlayOptions();
    o.returningPlayer = c.returningPlayer;
    o.level = c.level;
    if (!c.dataDir) o.dataDir.clear();
    Boot(o);
    if (HasFatalFailure()) return;
    bool privacyShown = false;
    ASSERT_TRUE(StepUntil([&] { privacyShown |= Shown("PrivacyPanel"); return Shown("ProgressBar"); }, 120));
    EXPECT_FALSE(privacyShown);
    EXPECT_EQ(Frame(), NOTICE_ENDS);
    ASSERT_TRUE(StepUntil([] { return GameController::instance && GameController::instance->currentLevel; }, 300));
    EXPECT_EQ(GameController::instance->CurrentLevelIndex(), c.expectedLevel);
    EXPECT_EQ(Calls("Login"), 1u);
    _app.Shutdown();
    InstallFakes();
  }
}

// Declining quits at once with exit code 0; the player's folder holds no progress, no
// preference and no device identity afterwards.
TEST_F(WayIn, DeclineQuitsWithExitZeroAndWritesNothing) {
  const fs::path script = _dir / "decline.json";
  fs::create_directories(_dir);
  std::ofstream(script) << R"([{"frame": 70, "type": "click", "object": "ButtonDecline"}])";
  const fs::path data = _dir / "data";
  const fs::path logFile = _dir / "game.log";
  std::vector<std::string> args = {"doodlefix", "--headless", "--frames", "400", "--data-dir", data.string(),
                                   "--script", script.string(), "--log", logFile.string(), "--seed", "7"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  EXPECT_EQ(RunGame(static_cast<int>(argv.size()), argv.data()), 0);
  std::ifstream in(logFile);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("I Quit after 71 frames"), std::string::npos) << text;
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(data)) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"game.lock"}) << "only the running game's lock";
}

}  // namespace
}  // namespace df
