/*
 * Plays the part of a Java advert library on the desktop, with timed panels in place of real
 * videos. RegisterStandIn registers a factory, and MakeClass builds a class whose methods share
 * one Library holding the settings, the open video and the open leave question. A video request
 * goes through ShowVideo to an AdVideoPanel, which counts game time and finishes in End, either by
 * itself or through its button. Results travel back as JSON messages over the Java bridge to the
 * callback object. While a video shows, drawing and audio are held and the game is told it lost
 * the focus; End undoes all three.
 */
#include "platform/desktop/DesktopAdLibrary.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/Platform.h"
#include "platform/desktop/JavaStandIns.h"

namespace df {

// Does not fail: an unreadable asset gives the built-in defaults, and a number out of range is
// replaced on its own while the other fields keep their loaded values.
DesktopAdLibrarySettings DesktopAdLibrarySettings::Load() {
  auto loaded = Assets::LoadObject<DesktopAdLibrarySettings>(SETTINGS_ASSET_PATH);
  if (!loaded) {
    Log::Error(std::string("Desktop ad library: cannot read ") + SETTINGS_ASSET_PATH + "; using its defaults");
    return {};
  }
  // A video of no length (or a negative one) would pay before it was seen.
  const DesktopAdLibrarySettings defaults;
  // Accepts finite values from `low` to 3600 seconds. A rewardVideoSeconds of 0 lies below 0.1 and
  // falls back to its default, whereas a fullSkipAfterSeconds of 0 is valid and offers the skip
  // button from the start.
  auto check = [](float& value, float fallback, float low, const char* name) {
    if (std::isfinite(value) && value >= low && value <= 3600.f) return;
    Log::Error(std::string("Desktop ad library: ") + name + " " + std::to_string(value) + " is out of range; using " +
               std::to_string(fallback));
    value = fallback;
  };
  check(loaded->rewardVideoSeconds, defaults.rewardVideoSeconds, 0.1f, "rewardVideoSeconds");
  check(loaded->fullVideoSeconds, defaults.fullVideoSeconds, 0.1f, "fullVideoSeconds");
  check(loaded->fullSkipAfterSeconds, defaults.fullSkipAfterSeconds, 0.f, "fullSkipAfterSeconds");
  return *loaded;
}

void DesktopAdLibrarySettings::Describe(Fields<DesktopAdLibrarySettings>& f) {
  using S = DesktopAdLibrarySettings;
  // Each string repeats its member's name, so the two have to be changed together. The two
  // countdown texts are format patterns that receive the whole seconds left.
  f("rewardVideoSeconds", &S::rewardVideoSeconds)("fullVideoSeconds", &S::fullVideoSeconds)(
      "fullSkipAfterSeconds", &S::fullSkipAfterSeconds)("callbackMethod", &S::callbackMethod);
  f("adLabel", &S::adLabel)("rewardCountdown", &S::rewardCountdown)(
      "closeText", &S::closeText)("fullCountdown", &S::fullCountdown)("skipText", &S::skipText);
  f("exitQuestion", &S::exitQuestion)("exitYes", &S::exitYes)("exitNo", &S::exitNo);
}

namespace {

// Callback kinds as the library numbers them.
constexpr int CALLBACK_INTERSTITIAL = 1;
constexpr int CALLBACK_REWARD = 2;

constexpr Color OUTLINE{0.227f, 0.227f, 0.227f, 1.f};  // #3a3a3a
constexpr Color SCREEN{0.12f, 0.13f, 0.15f, 1.f};
constexpr Color WARM{0.961f, 0.773f, 0.259f, 1.f};   // #f5c542
constexpr Color GREY{0.812f, 0.847f, 0.890f, 1.f};   // #cfd8e3
constexpr Color SHADE{0.f, 0.f, 0.f, 0.55f};

// The library's state shared by its methods and panels (one per bridge).
struct Library {
  std::string callbackObject;
  DesktopAdLibrarySettings settings;
  // End does not reset this; ShowVideo and ExitGame count on the Ref testing false once the panel
  // is destroyed.
  Ref<GameObject> video;   // the reward or full-screen panel on screen
  Ref<GameObject> dialog;  // the leave question on screen

  // Packs one result into a JSON object and sends it to the configured method of the callback
  // object. The "callbackObj" entry carries the callback kind, 1 or 2, not the name of that
  // object; `position` is the string the caller passed when asking for the video.
  void Send(const std::string& function, const std::string& text, const std::string& position, int callbackObj) const {
    nlohmann::json m = {{"function", function}, {"message", text}, {"position", position}, {"callbackObj", callbackObj}};
    Platform::Java().SendMessage(callbackObject, settings.callbackMethod, m.dump());
  }
};

GameObject* Node(const char* name, GameObject* parent, Vec2 position, Vec2 size) {
  GameObject* g = GameObject::Create(name, parent);
  g->localPosition = {position.x, position.y, 0};
  g->AddComponent<RectTransform>()->sizeDelta = size;
  return g;
}

// An image takes touches unless `raycast` is false, so full-size backgrounds block what lies
// behind them by default.
Image* Fill(GameObject* g, Color color, bool raycast = true, const std::string& sprite = {}) {
  auto* img = g->AddComponent<Image>();
  img->color = color;
  img->raycastTarget = raycast;
  img->sprite = sprite;
  return img;
}

Text* Label(GameObject* g, const std::string& text, float size, Color color) {
  auto* t = g->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->alignment = TextAnchor::MiddleCenter;
  // The label lies over its button's face and must let the touch through to it.
  t->raycastTarget = false;
  return t;
}

// A rounded button: its face, a dark label, and `onClick`.
GameObject* MakeButton(const char* name, GameObject* parent, Vec2 position, Vec2 size, Color face,
                       const std::string& text, std::function<void()> onClick) {
  GameObject* b = Node(name, parent, position, size);
  Fill(b, face, true, "Art/UiButton");
  b->AddComponent<Button>()->onClick.Add(std::move(onClick));
  Label(Node("Label", b, {0, 0}, size), text, 44, OUTLINE);
  return b;
}

// A root object above every scene.
GameObject* Overlay(const char* name) {
  GameObject* g = GameObject::Create(name);
  g->DontDestroyOnLoad();
  g->AddComponent<RectTransform>()->sizeDelta = {1080, 1920};
  return g;
}

// A playing "video": counts down in game time and ends by itself, or earlier through its button.
class AdVideoPanel : public Component {
 public:
  enum class Kind { Reward, Full };

  // Shared ownership keeps the settings and callback target alive for as long as the panel exists.
  std::shared_ptr<Library> library;
  Kind kind = Kind::Reward;
  std::string position;
  float length = 0;
  float skipAfter = 0;
  Ref<Text> countdown;
  Ref<Image> progress;
  Ref<GameObject> skipButton;

  /// On a phone the advert's screen takes every touch: nothing may be drawn on the level below.
  void PauseDrawing() {
    // Looks through both the active and the persistent scene. Only detectors that are enabled now
    // are switched off and remembered, so one the game had disabled itself stays disabled
    // afterwards.
    for (Scene* scene : {&Engine::ActiveScene(), &Engine::PersistentScene()})
      for (const auto& root : scene->roots())
        for (DrawDetector* d : root->GetComponentsInChildren<DrawDetector>(true))
          if (d->enabled()) {
            d->SetEnabled(false);
            _paused.emplace_back(d);
          }
  }

  void Update() override {
    _elapsed += Time::deltaTime;
    // Summed frame times can land a hair below the full length; the small tolerance ends the video
    // on that frame instead of one later.
    if (_elapsed + 1e-4f >= length) {
      End(true);
      return;
    }
    Refresh();
  }

  void Refresh() {
    // Rounds up, so a 15 second video starts at 15 and shows 1 during its last second. The
    // tolerance keeps a sum of 4.99995 from showing 11 where 10 is due.
    const int left = static_cast<int>(std::ceil(length - _elapsed - 1e-4f));
    const auto& s = library->settings;
    if (countdown) countdown->text = Format(kind == Kind::Reward ? s.rewardCountdown : s.fullCountdown, left);
    if (progress) progress->SetFillAmount(length > 0 ? _elapsed / length : 1.f);
    // The button appears once and stays. A skip time longer than the video never shows it, because
    // Update ends the video first.
    if (skipButton && !skipButton->activeSelf() && _elapsed + 1e-4f >= skipAfter) skipButton->SetActive(true);
  }

  void ResumeDrawing() {
    // A detector may have been destroyed while the video ran. Clearing the list makes a second
    // call, from OnDestroy after End, do nothing.
    for (auto& d : _paused)
      if (d) d->SetEnabled(true);
    _paused.clear();
  }

  /// As on a phone, the advert takes the audio: the game's music and sounds hold while it shows.
  void PauseAudio() {
    // Audio that something else has already paused is left alone, and since the flag stays false,
    // ResumeAudio will not start it again.
    if (Audio::Paused()) return;
    Audio::SetPaused(true);
    _audioPaused = true;
  }
  void ResumeAudio() {
    if (!_audioPaused) return;
    _audioPaused = false;
    Audio::SetPaused(false);
  }

  // Covers a panel destroyed without End, for instance by other code: drawing and audio come back,
  // but no result is sent. After a normal End both calls find nothing left to do.
  void OnDestroy() override {
    ResumeDrawing();
    ResumeAudio();
  }

  /// Ends the video: watched to the end, or closed (skipped) before.
  void End(bool watched) {
    // A press on the button and the running out of time can both arrive before the panel is gone;
    // only the first counts, so a result is sent once.
    if (_ended) return;
    _ended = true;
    if (kind == Kind::Reward) {
      if (watched) {
        Log::Info("Desktop ad library: rewarded video watched to the end");
        // A full view sends two messages, the reward first and then the closing; an early close
        // sends only onAdFailed.
        library->Send("onReward", "reward earned", position, CALLBACK_REWARD);
        library->Send("onAdSuccess", "video closed", position, CALLBACK_REWARD);
      } else {
        Log::Info("Desktop ad library: rewarded video closed early");
        library->Send("onAdFailed", "video closed before the end", position, CALLBACK_REWARD);
      }
    } else {
      Log::Info(std::string("Desktop ad library: full-screen video ") + (watched ? "watched" : "skipped"));
      // Skipping a full-screen video still reports success; only the message text tells the two
      // endings apart.
      library->Send("onAdSuccess", watched ? "video watched" : "video skipped", position, CALLBACK_INTERSTITIAL);
    }
    ResumeDrawing();
    ResumeAudio();
    GameObject::Destroy(gameObject());
    // The advert's screen goes, the game has the focus again.
    Engine::ApplicationFocus(true);
  }

 private:
  float _elapsed = 0;
  bool _ended = false;
  bool _audioPaused = false;
  std::vector<Ref<DrawDetector>> _paused;
};

// Builds the panel and starts its clock. One video shows at a time: a second reward request is
// answered with onAdFailed, a second full-screen request is only logged.
void ShowVideo(const std::shared_ptr<Library>& lib, AdVideoPanel::Kind kind, const std::string& position) {
  const bool reward = kind == AdVideoPanel::Kind::Reward;
  if (lib->video) {
    Log::Info("Desktop ad library: a video already shows; request refused");
    if (reward) lib->Send("onAdFailed", "a video already shows", position, CALLBACK_REWARD);
    return;
  }
  const auto& s = lib->settings;
  GameObject* root = Overlay(reward ? DesktopAdLibrary::REWARD_PANEL : DesktopAdLibrary::FULL_PANEL);
  Fill(root, SCREEN);  // takes every touch: the game is behind the advert
  Fill(Node("AdVideo", root, {0, 80}, {1000, 1000}), Color::White(), false, "Art/AdVideo");
  // Plain, like the tags adverts carry (and not one more size of the button face per frame).
  GameObject* tag = Node("AdLabel", root, {-430, 870}, {150, 70});
  Fill(tag, GREY, false);
  Label(Node("Label", tag, {0, 0}, {150, 70}), s.adLabel, 36, OUTLINE);

  // The fields below must be filled before Refresh, which reads the library's settings, the length
  // and the skip time.
  auto* panel = root->AddComponent<AdVideoPanel>();
  panel->library = lib;
  panel->kind = kind;
  panel->position = position;
  panel->length = reward ? s.rewardVideoSeconds : s.fullVideoSeconds;
  panel->skipAfter = reward ? 0.f : s.fullSkipAfterSeconds;
  // How much of the video has played, under the picture.
  Fill(Node("AdProgressTrack", root, {0, -460}, {1000, 20}), OUTLINE, false);
  Image* bar = Fill(Node("AdProgress", root, {0, -460}, {1000, 20}), WARM, false);
  bar->type = ImageType::Filled;
  bar->fillMethod = FillMethod::Horizontal;
  bar->fillAmount = 0;
  panel->progress = bar;
  panel->countdown = Label(Node(DesktopAdLibrary::COUNTDOWN_TEXT, root, {0, -600}, {1000, 110}), "", 54, Color::White());
  // The button's handler holds a Ref rather than a bare pointer, so a press after the panel has
  // gone does nothing.
  Ref<AdVideoPanel> self(panel);
  auto close = [self] {
    if (self) self->End(false);
  };
  if (reward) {
    MakeButton(DesktopAdLibrary::CLOSE_BUTTON, root, {400, 860}, {220, 100}, GREY, s.closeText, close);
  } else {
    GameObject* skip = MakeButton(DesktopAdLibrary::SKIP_BUTTON, root, {400, 860}, {220, 100}, WARM, s.skipText, close);
    // Hidden until Refresh finds that the skip time has passed.
    skip->SetActive(false);
    panel->skipButton = skip;
  }
  // Fills in the countdown, created empty above, before the first Update; with a skip time of 0 it
  // also reveals the skip button at once.
  panel->Refresh();
  panel->PauseDrawing();
  panel->PauseAudio();
  // From here on further videos are refused and exitGame leaves the leave question closed.
  lib->video = root;
  Log::Info(std::string("Desktop ad library: ") + (reward ? "rewarded" : "full-screen") + " video of " +
            std::to_string(static_cast<int>(panel->length)) + " s");
  // The advert's screen comes to the front: the game loses the focus.
  Engine::ApplicationFocus(false);
}

// Resets the reference at once, so a following exitGame opens a new question instead of closing
// the old one again.
void CloseDialog(const std::shared_ptr<Library>& lib) {
  if (lib->dialog) GameObject::Destroy(lib->dialog.Get());
  lib->dialog = nullptr;
}

// Acts on what is on screen: a running video swallows the request, an open question is closed as
// if answered with no, and otherwise the question is opened.
void ExitGame(const std::shared_ptr<Library>& lib) {
  if (lib->video) {
    Log::Info("Desktop ad library: back key goes to the video");
    return;
  }
  if (lib->dialog) {
    CloseDialog(lib);
    return;
  }
  const auto& s = lib->settings;
  GameObject* root = Overlay(DesktopAdLibrary::EXIT_DIALOG);
  // The dark layer covers the whole canvas and takes touches, so the game below cannot be pressed
  // while the question is open.
  Fill(root, SHADE);
  GameObject* box = Node("ExitDialogPanel", root, {0, 0}, {860, 540});
  Fill(box, Color::White(), true, "Art/UiPanel");
  Label(Node("ExitQuestion", box, {0, 100}, {780, 200}), s.exitQuestion, 54, OUTLINE);
  // The handlers do not keep the library alive. If it has gone by the time of the press, yes still
  // quits the game and only the closing of the dialog is left out.
  std::weak_ptr<Library> weak = lib;
  MakeButton(DesktopAdLibrary::EXIT_YES_BUTTON, box, {-200, -150}, {330, 140}, GREY, s.exitYes, [weak] {
    Log::Info("Desktop ad library: the player leaves the game");
    if (auto l = weak.lock()) CloseDialog(l);
    Platform::App().Quit();
  });
  MakeButton(DesktopAdLibrary::EXIT_NO_BUTTON, box, {200, -150}, {330, 140}, WARM, s.exitNo, [weak] {
    if (auto l = weak.lock()) CloseDialog(l);
  });
  lib->dialog = root;
  Log::Info("Desktop ad library: asks whether to leave the game");
}

// Makes a method that does nothing but log its call, in the form login("a", "b"), and returns no
// value.
JavaClass::Method Logged(std::string name) {
  return [name](const JavaArgs& args) -> std::optional<std::string> {
    std::string line = "Desktop ad library: " + name + "(";
    for (size_t i = 0; i < args.size(); ++i) line += (i ? ", \"" : "\"") + args[i] + "\"";
    Log::Info(line + ")");
    return std::nullopt;
  };
}

}  // namespace

// The three working methods capture the same Library, so a video opened by one is seen by the
// others. Each call of MakeClass makes its own, and two classes do not know of each other's
// panels.
std::shared_ptr<JavaClass> DesktopAdLibrary::MakeClass(const std::string& className, const std::string& callbackObject,
                                                       DesktopAdLibrarySettings settings) {
  auto lib = std::make_shared<Library>();
  lib->callbackObject = callbackObject;
  lib->settings = std::move(settings);
  auto cls = std::make_shared<JavaClass>(className);
  // A call without arguments gets an empty position, which is then sent back in the result
  // messages.
  auto first = [](const JavaArgs& args) { return args.empty() ? std::string() : args[0]; };
  cls->AddMethod("showRewardAd", [lib, first](const JavaArgs& args) -> std::optional<std::string> {
    ShowVideo(lib, AdVideoPanel::Kind::Reward, first(args));
    return std::nullopt;
  });
  cls->AddMethod("fullRewardAd", [lib, first](const JavaArgs& args) -> std::optional<std::string> {
    ShowVideo(lib, AdVideoPanel::Kind::Full, first(args));
    return std::nullopt;
  });
  cls->AddMethod("exitGame", [lib](const JavaArgs&) -> std::optional<std::string> {
    ExitGame(lib);
    return std::nullopt;
  });
  // These calls are accepted and logged but show nothing and send no callback, the interstitial
  // and banner requests included.
  for (const char* name : {"initSDK", "login", "Login", "Permissions", "OppoMaster", "showInterstitialAd", "showBannerAd"})
    cls->AddMethod(name, Logged(name));
  return cls;
}

void DesktopAdLibrary::RegisterStandIn(const std::string& className, const std::string& callbackObject) {
  // The settings are read when the factory runs, not at registration, so the asset need not be
  // readable yet at this point.
  JavaStandIns::Register(className, [className, callbackObject] {
    return MakeClass(className, callbackObject, DesktopAdLibrarySettings::Load());
  });
}

}  // namespace df
