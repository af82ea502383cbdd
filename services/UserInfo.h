#pragma once
// The first scene's component: the health notice for a second, then on first play the privacy
// terms (accept, or decline and quit) and the permission panel, and a progress bar over the
// background load of the game scene, whose activation waits until the bar is full. A player
// who accepted once ("FirstPlay" 1) goes straight to the bar, and the bridge logs them in.
#include <memory>
#include <string>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"

namespace df {

class Slider;
class Text;

class UserInfo : public Component {
 public:
  /// Preference set to 1 once the player accepted the privacy terms; never set back.
  static constexpr const char* FIRST_PLAY = "FirstPlay";
  /// Build index of the scene loaded behind the bar.
  static constexpr int GAME_SCENE = 1;
  /// How long the health notice shows, and the pause between accept and the permission panel.
  static constexpr double NOTICE_SECONDS = 1.0;
  static constexpr double PERMISSION_DELAY = 0.5;
  /// Percent the bar climbs per frame (not per second), and where it counts as full.
  static constexpr float STEP_PERCENT = 2.f;
  static constexpr float FULL_PERCENT = 99.f;
  /// Frames per second of the first scene (the game scene's loader sets its own): the bar's
  /// pace is per frame, and a window without a target would spin.
  static constexpr int FRAME_RATE = 60;

  // Scene objects.
  Ref<GameObject> UserPanel;
  Ref<GameObject> jiankangImage;
  Ref<GameObject> Permissions;
  Ref<GameObject> privacyPanel;
  Ref<Slider> slider;
  Ref<GameObject> sliderObj;
  Ref<Text> sliderText;
  /// The information page (the settings window's), and the privacy and agreement pages.
  std::string infoUrl;

  /// The background load of the game scene.
  std::shared_ptr<SceneLoadOperation> async;
  /// The progress shown, in percent.
  float curentNum = 0;
  /// Whether the bar runs.
  static bool StartLoad;
  /// The health notice's second and the bar's frames are held (a start-up timing run cuts them,
  /// so that what is measured is the work, not the waits).
  static bool holdScreens;

  // Button handlers.
  void UserAccect();
  void Quit();
  void PermissionsButton();
  void OpenUrl();
  void OpenPrivacy();
  void OpenAgreement();
  /// Starts loading the scene of that name in the background (no caller in the game).
  void LoadScene(const std::string& name);

  void Start() override;
  void Update() override;
  bool OnMessage(const std::string& method, const std::string& argument) override;

  static void Describe(Fields<UserInfo>& f);

 private:
  static Routine StartSequence(Ref<UserInfo> self);
  static Routine AcceptRoutine(Ref<UserInfo> self);
  static Routine ToGame(Ref<UserInfo> self);
  static void SetShown(const Ref<GameObject>& o, bool shown);
  void Open(const std::string& url, const char* what);
};

}  // namespace df
