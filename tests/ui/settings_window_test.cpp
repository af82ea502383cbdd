// The settings window on a small scene with a real player database: switches shown from the
// record and stored the moment they flip, the test vibration, the swipe that closes the window,
// the mail link's escaping, the links handed to the system and the language button's cycle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/GameLoader.h"
#include "gameplay/GameSettings.h"
#include "localisation/LocaleService.h"
#include "localisation/LocaleSettings.h"
#include "persistence/DbFixture.h"
#include "persistence/UserRecord.h"
#include "persistence/UserTable.h"
#include "platform/fakes/FakeHaptics.h"
#include "platform/fakes/FakeUrlOpener.h"
#include "ui/game/WindowManager.h"
#include "ui/menu/SettingsWindow.h"
#include "ui/menu/Switcher.h"

namespace df {
namespace {

// ShowWindow picks a window by its type, so the tests need a second type to switch to and return
// to.
struct PlayWindow : BaseWindow {};

// A switch as the scene builds one: a track with the knob and its two (hidden) positions.
Switcher* MakeSwitcher(const std::string& name, GameObject* parent) {
  GameObject* track = GameObject::Create(name, parent);
  track->AddComponent<RectTransform>()->sizeDelta = {200, 96};
  track->AddComponent<Image>();
  // Each part gets its own transform and image. The two end positions at -52 and 52 set the knob's
  // travel of 104, which the sliding test below relies on.
  auto part = [&](const char* n, float x, const char* sprite) {
    GameObject* g = GameObject::Create(n, track);
    auto* r = g->AddComponent<RectTransform>();
    r->sizeDelta = {84, 84};
    g->localPosition = {x, 0, 0};
    g->AddComponent<Image>()->sprite = sprite;
    return r;
  };
  RectTransform* left = part("Off", -52, "off");
  RectTransform* right = part("On", 52, "on");
  RectTransform* knob = part("Knob", -52, "off");
  left->gameObject()->SetActive(false);
  right->gameObject()->SetActive(false);
  // The parts are assigned after the component is added, so an activation during AddComponent
  // would find none of them. Tests that use a switch on its own turn its object off and on again
  // for that reason.
  auto* s = track->AddComponent<Switcher>();
  s->leftTransform = left;
  s->rightTransform = right;
  s->buttonTransform = knob;
  s->leftImage = left->gameObject()->GetComponent<Image>();
  s->rightImage = right->gameObject()->GetComponent<Image>();
  s->buttonImage = knob->gameObject()->GetComponent<Image>();
  s->useColor = true;
  // The two colours share their green value and differ in red and blue, so the sliding test can
  // check one channel that moves and one that must not.
  s->leftColor = {0.8f, 0.8f, 0.8f, 1};
  s->rightColor = {0.6f, 0.8f, 0.4f, 1};
  return s;
}

class SettingsTest : public test::DbTest {
 protected:
  // The database comes first because the windows read the player's record. The settings and
  // platform fakes follow, and the windows are shown last.
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(StartUp()) << UserDBManager::LastError();
    auto s = std::make_shared<GameSettings>();
    // The swipe has to exceed this value: 20 does not close the window, 21 does.
    s->deltaSwipeForWindows = 20;
    s->vibrationDuration = 40;
    s->vibrationAmplitude = 60;
    // The spaces and the newline are deliberate input for the mail link, which has to trim the
    // address. The comma and line break in the body have to come out escaped.
    s->emailAddress = "  help@doodlefix.example \n";
    s->emailSubject = "Help me";
    s->emailBody = "Hi,\nthe game";
    s->privacyUrl = "https://doodlefix.example/privacy";
    s->agreementUrl = "https://doodlefix.example/agreement";
    GameSettings::SetInstance(s);
    auto h = std::make_unique<FakeHaptics>();
    // The raw pointer is taken before ownership moves to Platform, and stays usable only while
    // Platform keeps this fake installed.
    haptics = h.get();
    Platform::Install(std::move(h));
    auto u = std::make_unique<FakeUrlOpener>();
    urls = u.get();
    Platform::Install(std::move(u));

    // The window manager's state is static and outlives a test, so it is cleared both here and in
    // TearDown.
    WindowManager::ResetState();
    auto* manager = GameObject::Create("WindowManager")->AddComponent<WindowManager>();
    play = GameObject::Create("Play")->AddComponent<PlayWindow>();
    GameObject* w = GameObject::Create("Settings");
    window = w->AddComponent<SettingsWindow>();
    window->musicSwitcher = music = MakeSwitcher("Music", w);
    window->soundSwitcher = sound = MakeSwitcher("Sound", w);
    window->vibrationSwitcher = vibration = MakeSwitcher("Vibration", w);
    window->buttonBack = GameObject::Create("Back", w);
    window->buttonSwitchLanguage = GameObject::Create("Language", w);
    manager->windows = {play, window};
    WindowManager::Init(manager);
    // Starting on the play window gives the settings window something to go back to.
    WindowManager::ShowWindow<PlayWindow>();
  }
  void TearDown() override {
    WindowManager::ResetState();
    // The loader instance and the language source are static too, and may refer to things a test
    // made. They are cleared before the base class takes the database down.
    GameLoader::instance = nullptr;
    LocaleService::ResetInstance();
    LocaleService::SetRecordLanguageSource(nullptr);
    DbTest::TearDown();
  }
  // This is the live record, so a change made through it reaches the database only with Save().
  UserRecord& Player() { return *UserDBManager::user->Current(); }
  // Reads the database directly instead of the loaded record, so it shows what was really stored.
  std::string Stored(const char* field) { return test::RawDb(DbPath()).Value("User", 1, field); }
  void Open() { WindowManager::ShowWindow<SettingsWindow>(); }
  bool IsOpen() const { return WindowManager::CurrentWindow() == window; }
  static void FingerDown() { Input::onFingerDown.Invoke(Finger{}); }
  // Sends a gesture without a finger-down event, which lets the swipe test leave that event out.
  static void Move(float dx, float dy) {
    Gesture g;
    g.fingers.push_back(Finger{});
    g.screenDelta = {dx, dy};
    Input::onGesture.Invoke(g);
  }

  FakeHaptics* haptics = nullptr;
  FakeUrlOpener* urls = nullptr;
  PlayWindow* play = nullptr;
  SettingsWindow* window = nullptr;
  Switcher* music = nullptr;
  Switcher* sound = nullptr;
  Switcher* vibration = nullptr;
};

TEST_F(SettingsTest, OpeningShowsTheRecordAndEachFlipIsStoredAtOnce) {
  // The three values are mixed so that a switch wired to the wrong field shows up, and so that
  // both an "on" and an "off" text are stored for the comparisons below.
  Player().isMusic = false;
  Player().isSound = true;
  Player().isVibration = false;
  Player().Save();
  GameObject* loaderObject = GameObject::Create("Loader");
  auto* track = loaderObject->AddComponent<AudioSource>();
  auto* loader = loaderObject->AddComponent<GameLoader>();
  loader->SetEnabled(false);  // its start-up is not under test
  loader->music = track;
  GameLoader::instance = loader;
  // The track starts off like the setting, and the language button starts visible, so that the
  // changes expected below can be seen.
  track->SetEnabled(false);
  window->buttonSwitchLanguage->SetActive(true);

  Open();
  EXPECT_FALSE(music->state);
  EXPECT_TRUE(sound->state);
  EXPECT_FALSE(vibration->state);
  // No Step() has run here, so opening must place the knob directly instead of letting it slide.
  EXPECT_EQ(sound->buttonTransform->gameObject()->localPosition.x, 52) << "the knob stands where the setting is at once";
  EXPECT_EQ(sound->buttonImage->sprite, "on");
  EXPECT_EQ(music->buttonTransform->gameObject()->localPosition.x, -52);
  EXPECT_EQ(music->buttonImage->sprite, "off");
  EXPECT_FALSE(window->buttonSwitchLanguage->activeSelf()) << "the language button is hidden on every opening";

  music->SwapState();
  EXPECT_TRUE(Player().isMusic);
  // Comparing two fields that are both on checks the stored form without fixing what text the
  // database uses for it.
  EXPECT_EQ(Stored("isMusic"), Stored("isSound")) << "stored as the same text as the other 'on'";
  EXPECT_TRUE(track->enabled()) << "the background music starts";
  sound->SwapState();
  EXPECT_FALSE(Player().isSound);
  EXPECT_EQ(Stored("isSound"), Stored("isVibration"));
  // Without this check the two equalities would also pass if on and off were stored alike.
  EXPECT_NE(Stored("isSound"), Stored("isMusic"));
  music->SwapState();
  EXPECT_FALSE(track->enabled());

  // Closed, the switches no longer reach the record.
  WindowManager::OnBackButtonClicked();
  ASSERT_EQ(WindowManager::CurrentWindow(), play);
  // The sound setting is off in the record, so a handler still attached after closing would turn
  // it on.
  sound->SwapState();
  EXPECT_FALSE(Player().isSound);
}

TEST_F(SettingsTest, TurningVibrationOnVibratesOnceAndOffNot) {
  Player().isVibration = true;
  Player().Save();
  // Opened three times: the handlers must not pile up.
  for (int i = 0; i < 3; ++i) {
    Open();
    WindowManager::ShowWindow<PlayWindow>();
  }
  Open();
  ASSERT_TRUE(vibration->state);
  vibration->SwapState();
  EXPECT_FALSE(Player().isVibration);
  EXPECT_TRUE(haptics->calls.empty()) << "turning it off gives no vibration";
  vibration->SwapState();
  EXPECT_TRUE(Player().isVibration);
  using Call = FakeHaptics::Call;
  // The list is compared whole, so count and order matter. The 40 and 60 come from GameSettings.
  // This is the fourth opening, and handlers left from the earlier ones would add further calls.
  EXPECT_EQ(haptics->calls, (std::vector<Call>{{Call::Vibrate, 40, 60}, {Call::LightImpact, 0, 0}}));
}

// Four things must hold: a finger went down since this opening, the move goes right, it is longer
// than the threshold, and it is wider than it is tall. The pair 60, -61 and 60, 59 marks the last
// limit and shows that the sign of the vertical part does not matter to it.
TEST_F(SettingsTest, ARightwardSwipeAfterAFingerDownClosesTheWindow) {
  struct Case {
    const char* name;
    bool fingerDown;
    float dx, dy;
    bool closes;
  };
  const Case cases[] = {
      {"no finger down since opening", false, 100, 0, false},
      {"exactly the threshold", true, 20, 0, false},
      {"just over the threshold", true, 21, 0, true},
      {"more down than across", true, 60, -61, false},
      {"diagonal, more across", true, 60, 59, true},
      {"leftward", true, -100, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    ASSERT_TRUE(IsOpen());
    if (c.fingerDown) FingerDown();
    Move(c.dx, c.dy);
    EXPECT_EQ(!IsOpen(), c.closes);
    if (c.closes) {
      EXPECT_EQ(WindowManager::CurrentWindow(), play) << "the swipe goes back";
    }
    // Leaving the window after each case makes the next Open() a fresh opening, which forgets the
    // earlier finger-down.
    WindowManager::ShowWindow<PlayWindow>();
  }

  // A finger-down while the window was open before does not carry over to the next opening.
  Open();
  FingerDown();
  WindowManager::ShowWindow<PlayWindow>();
  Open();
  Move(100, 0);
  EXPECT_TRUE(IsOpen());
  // Once a finger went down, short moves do nothing and the first long one closes.
  FingerDown();
  // A move that is too short must not use up the finger-down, since the long move after it still
  // has to close the window.
  Move(5, 0);
  EXPECT_TRUE(IsOpen());
  Move(100, 0);
  EXPECT_FALSE(IsOpen());
}

// Letters, digits and -._~()* pass through; other bytes become % and two lowercase hex digits. A
// space is %20 and not a plus sign, and a real plus becomes %2b. Text is handled byte by byte, so
// a two-byte character gives two escapes.
TEST_F(SettingsTest, MailLinkEscapesEveryByteButASmallSet) {
  const std::pair<std::string, std::string> cases[] = {
      {"Help me", "Help%20me"},
      {"[v.1.0]", "%5bv.1.0%5d"},
      {"\xc3\xa9", "%c3%a9"},  // é: its two UTF-8 bytes
      {"-._~()*", "-._~()*"},
      {"a+b", "a%2bb"},
      {"100%&x=1", "100%25%26x%3d1"},
      {"line\nnext", "line%0anext"},
      {"AZaz09", "AZaz09"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SettingsWindow::MyEscapeURL(in), out) << in;

  GameSettings s;
  s.emailAddress = " help@doodlefix.example\t";
  s.emailSubject = "Help me";
  s.emailBody = "Hi there";
  // The version and device are joined to the subject before escaping, so the brackets and spaces
  // around them are escaped too. The address is trimmed, and the ? and & that separate the parts
  // stay as they are.
  EXPECT_EQ(SettingsWindow::ContactMailLink(s, "1.0", "abc-1"),
            "mailto:help@doodlefix.example?subject=Help%20me%20%5bv.1.0%5d%20device%20abc-1&body=Hi%20there");
}

TEST_F(SettingsTest, LinkButtonsHandTheirAddressesToTheSystem) {
  Open();
  // The handlers are called by name through OnMessage, so renaming one without its message name
  // fails here.
  window->OnMessage("OnButtonContactClicked", "");
  window->OnMessage("OnButtonPrivacyClicked", "");
  window->OnMessage("OnButtonAgreementClicked", "");
  // The fixture's device: version 2.3.4, identifier "device-é-42".
  EXPECT_EQ(urls->opened, (std::vector<std::string>{
                              "mailto:help@doodlefix.example?subject=Help%20me%20%5bv.2.3.4%5d%20device%20device-%c3%a9-42"
                              "&body=Hi%2c%0athe%20game",
                              "https://doodlefix.example/privacy", "https://doodlefix.example/agreement"}));

  LogCapture log;
  // SetUp makes new settings for each test, so clearing a field here does not reach the others.
  GameSettings::Instance()->privacyUrl.clear();
  urls->result = false;
  window->OnButtonPrivacyClicked();
  window->OnButtonAgreementClicked();
  // Three links were opened above and the agreement is the fourth. The fake records it even though
  // it reports failure, while the empty privacy address adds nothing.
  EXPECT_EQ(urls->opened.size(), 4u) << "an empty address is not handed over";
  EXPECT_TRUE(log.ContainsError("no privacy policy address"));
  EXPECT_TRUE(log.ContainsError("could not open the user agreement"));
}

TEST_F(SettingsTest, LanguageButtonStepsThroughTheTableAndWrapsToEnglish) {
  // The source is set before the first use of the service in this test, so the starting language
  // does not depend on the player's record.
  LocaleService::SetRecordLanguageSource([] { return std::string("English"); });
  LocaleService& locale = LocaleService::Instance();
  // The wrap case below starts from Turkish and means something only while that is the table's
  // last entry.
  ASSERT_EQ(locale.SupportedLanguages().back().first, "Turkish");
  const std::pair<std::string, std::string> cases[] = {
      {"Turkish", "English"},                // the last one goes back to English
      {"Japanese", "ChineseSimplified"},     // the next one in the table
      {"Klingon", "Klingon"},                // not in the table: nothing happens
  };
  for (const auto& [from, to] : cases) {
    locale.SetCurrentLanguage(from);
    const uint64_t changes = locale.LanguageChanges();
    // True is expected even for Klingon: it says that the message was handled, not that the
    // language changed.
    EXPECT_TRUE(window->OnMessage("OnButtonSwitchLanguageClicked", ""));
    EXPECT_EQ(locale.CurrentLanguage(), to) << from;
    // The counter is read after SetCurrentLanguage, so only the button's own change is counted:
    // one step, or none for an unknown language.
    EXPECT_EQ(locale.LanguageChanges(), changes + (from == to ? 0 : 1)) << from;
    // The choice is the player's: stored at once, so the next start takes it.
    if (from != to) {
      EXPECT_EQ(Player().language, to) << from;
      EXPECT_EQ(Stored("language"), to) << from;
    }
  }
  // This also shows that SetCurrentLanguage alone does not write to the record, since Klingon was
  // set that way and is not stored.
  EXPECT_EQ(Stored("language"), "ChineseSimplified") << "a press that changes nothing stores nothing";
}

// The build's locale settings decide whether the window offers the language button.
TEST_F(SettingsTest, LanguageButtonFollowsTheLocaleSettingsOnEveryOpening) {
  for (bool shown : {true, false}) {
    auto settings = std::make_shared<LocaleSettings>();
    settings->forcedLanguage.clear();
    settings->showLanguageButton = shown;
    LocaleSettings::SetInstance(settings);
    // The button starts in the opposite state, so the check passes only if opening the window
    // really sets it.
    window->buttonSwitchLanguage->SetActive(!shown);
    Open();
    EXPECT_EQ(window->buttonSwitchLanguage->activeSelf(), shown);
    WindowManager::ShowWindow<PlayWindow>();
  }
  // TearDown does not reset these settings, so they are put back here; otherwise later tests would
  // run with the last ones.
  LocaleSettings::ResetInstance();
}

TEST_F(SettingsTest, SwitchShowsOffOnEveryActivationUnlessToldToKeepItsState) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keeps its state" : "resets to off");
    Switcher* s = MakeSwitcher(keep ? "Kept" : "Reset", nullptr);
    s->notUseDefaultState = keep;
    // The state is set directly, without SwapState(), so the knob has not moved yet. Its place and
    // sprite after the toggle must come from the activation itself.
    s->state = true;
    s->gameObject()->SetActive(false);
    s->gameObject()->SetActive(true);
    EXPECT_EQ(s->state, keep);
    EXPECT_EQ(s->buttonTransform->gameObject()->localPosition.x, keep ? 52 : -52);
    EXPECT_EQ(s->buttonImage->sprite, keep ? "on" : "off");
  }
}

TEST_F(SettingsTest, KnobSlidesAtItsSpeedAndTheTrackFollowsIt) {
  Switcher* s = MakeSwitcher("Lone", nullptr);
  auto* track = s->gameObject()->GetComponent<Image>();
  s->gameObject()->SetActive(false);  // becomes active again with its parts set
  s->gameObject()->SetActive(true);
  ASSERT_EQ(s->Distance(), 104);
  s->SwapState();
  // The sprite changes with the flip, before the knob has moved at all.
  EXPECT_EQ(s->buttonImage->sprite, "on");
  s->Step(0.1f);  // 500 units a second
  // In 0.1 s the knob covers 50 of its 104 units, from -52 to -2. The track's red has then gone
  // 50/104 of the way from 0.8 to 0.6, about 0.704.
  EXPECT_NEAR(s->buttonTransform->gameObject()->localPosition.x, -2, 1e-4);
  EXPECT_NEAR(track->color.g, 0.8f, 1e-4);
  EXPECT_NEAR(track->color.r, 0.8f - 0.2f * 50 / 104, 1e-4);
  // A full second would carry the knob 500 units, far past the end, so the step has to stop at the
  // right position. The colour must then equal rightColor exactly, with no rounding left over.
  s->Step(1);
  EXPECT_EQ(s->buttonTransform->gameObject()->localPosition.x, 52) << "and stops there";
  EXPECT_EQ(track->color, s->rightColor);
}

}  // namespace
}  // namespace df
