#pragma once
// The window levels are played on. It has no game rules of its own: it follows the controller's
// level cycle (begin load -> loaded -> play -> complete -> next, skip or restart) and turns the
// player's presses into calls of the controller, the adverts facade, analytics and the player's
// record. It owns the level container, the top panel (level number, key counter, level list,
// settings, hint, skip, restart and keys-for-video buttons), the pencil and the rule that blocks
// drawing over controls and popups, the white shroud, the ring of error marks, the completion
// sequence and the popups in its hierarchy.
//
// Button calls bound in the scene are the handler names below (OnButtonNextLevelClicked, ...).
#include <string>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/ScopedConnection.h"
#include "ui/game/BaseWindow.h"

namespace df {

class CanvasGroup;
class ErrorWidget;
class GameController;
class GameWindowAnimation;
class GraphicRaycaster;
class HintWidget;
class Image;
class NeedMoreKeysWidget;
class PreCompleteWidget;
class RectTransform;
class SkipLevelWidget;
class Text;

/// A list of levels inside a window that can be rebuilt from the player's records (the level
/// list implements it; the game window only asks it to reload).
class ILevelListData {
 public:
  virtual ~ILevelListData() = default;
  virtual void LoadData() = 0;
};

class GameWindow : public BaseWindow {
 public:
  /// How many error marks are kept and reused.
  static constexpr int ERROR_MARK_COUNT = 20;

  /// Parent of the level instance.
  Ref<GameObject> levelContainer;
  /// Hand pointer walked by the level tutorial.
  Ref<GameObject> tutorialHand;

  // Completion.
  Ref<PreCompleteWidget> preCompleteWidget;
  /// The completion panel.
  Ref<GameObject> completeWidget;
  /// Seconds between the victory and the pre-complete step.
  float delayToComplete = 1;
  /// Seconds between the pre-complete step and the after-level advert request.
  float delayToAds = 1;
  Ref<GameObject> buttonNextLevel;
  /// Second button of the completion panel; only ever hidden here.
  Ref<GameObject> buttonWatchAd;
  /// Anchors the two completion buttons are shuffled between (both or neither).
  Ref<GameObject> leftButtonPosition;
  Ref<GameObject> rightButtonPosition;
  /// Confetti: shown and played, its children included.
  Ref<GameObject> winnerParticleSystem;
  Ref<Text> currentWinLevelText;

  // Top panel.
  Ref<Text> keyCountText;
  Ref<GraphicRaycaster> topPanelGraphicRaycaster;
  Ref<Text> currentLevelText;
  Ref<Text> currentLongLevelText;
  Ref<GameObject> buttonSettings;
  Ref<GameObject> skipContainer;
  /// Video badge of the hint button: while it shows, the button gives one hint this level.
  Ref<GameObject> watchedAdIcon;
  /// The hint-by-video button's face and badge, and the face it wears while it has nothing to
  /// show (a tutorial level, or every open shape's markers already out).
  Ref<Image> hintVideoButton;
  Ref<Image> hintVideoBadge;
  std::string hintVideoOffSprite;

  // Popups.
  Ref<GameObject> levelListWidget;
  Ref<HintWidget> hintWidget;
  Ref<HintWidget> bigPicHintWidget;
  Ref<NeedMoreKeysWidget> getMoreKeysWidget;
  Ref<SkipLevelWidget> skipLevelWidget;
  Ref<GameObject> dailyRewardWidget;
  /// Optional notice that an advert is not ready.
  Ref<GameObject> adNotReadyWidget;

  // Error marks.
  ObjectTemplate errorWidget;
  Ref<GameObject> errorContainer;

  // Shroud.
  Ref<CanvasGroup> whiteShroud;
  /// Opacity per second.
  float hideWhiteShroudSpeed = 5;

  // Pencil.
  Ref<Image> pensil;
  /// Areas a press may not start drawing on (the top panel, buttons).
  std::vector<Ref<RectTransform>> deactivateEraseInTransforms;

  /// Pointer position of the current frame, window pixels.
  static Vec2 lastTouchPosition;

  /// Shroud opacity 1, shroud shown.
  void ActivateWhiteShroud();
  /// A popup of this window is open: completion panel, daily reward, get-more-keys, level list
  /// or a hint popup.
  bool AnyWidgetActive() const;
  /// A press at this world point may not draw: a popup is open or the point is on an active
  /// blocking rectangle (edges included).
  bool InsideUI(Vec3 worldPosition) const;
  /// The pencil follows a press (true) or goes (false); see the blocking rules above.
  void SetPensilState(bool state);

  // Handlers.
  void OnButtonNextLevelClicked();
  void OnButtonSkipClicked();
  void OnButtonShowRewardVideoForKeys();
  void OnButtonResetClicked();
  void OnButtonShowLevelsClicked();
  void OnShowHintButtonClicked();
  void OnShowAdButtonClicked();
  void OnButtonSettings();
  /// Home: the menu window.
  void OnButtonMenuClicked();
  void ShowAdNotReadyWidget();
  void CloseAdNotReadyWidget();
  void GoToOppo();

  // Reward callbacks.
  void OnSkipLevelAfterAd();
  /// Keys for a video: stored at once, then a key flies to the counter.
  void OnVideoRewarded();
  void OnVideoRewardedAndShowHint();
  /// Counts `count` keys in at the counter once a flying key lands (they are stored already).
  void AddKey(int count);

  /// One wrong stroke: sound, vibration and the next mark of the ring at the touch point.
  void ShowError();
  void OnChangeKeyCount();

  /// The hint-by-video button offers a hint now (else it looks off and a tap only sounds the error).
  bool HintVideoOffered() const;
  /// The completion sequence has chosen the next level and shows the next-level button.
  bool NextLevelReady() const { return _nextLevelReady; }
  /// Step of the completion sequence to run next, 0 when none is under way.
  int CompletionStep() const { return _completionStep; }
  /// The error-mark ring (made by the start routine).
  const std::vector<Ref<ErrorWidget>>& ErrorMarks() const { return _errorWidgetBuffer; }
  int ErrorMarkIndex() const { return _errorWigetIndex; }
  /// Keys granted but still flying to the counter.
  int KeysInFlight() const { return _keysInFlight; }
  bool SkipInterstitialAfterLevel() const { return _skipIntAdAfterLevel; }
  /// The start routine has subscribed to the controller and loads (or loaded) the first level.
  bool StartedUp() const { return _startedUp; }

  bool OnMessage(const std::string& method, const std::string& argument) override;

  void Start() override;
  void Update() override;

  static void Describe(Fields<GameWindow>& f);

 protected:
  void OnWindowShow(void* showParams) override;
  /// The game screen lies under every other window; its arrival is the white shroud's.
  bool OpensWithMotion() const override { return false; }

 private:
  static Routine StartUp(Ref<GameWindow> self);
  static Routine CompleteSequence(Ref<GameWindow> self);
  static Routine FadeShroud(Ref<GameWindow> self);
  static Routine WaitOutOfUI(Ref<GameWindow> self);
  static Routine ErrorRoutine(Ref<GameWindow> self);
  static Routine BeforeLevelAd();
  bool CurrentLevelComplete() const;
  /// Some trigger of the level still waits for its markers (none on a tutorial level: it lays them itself).
  bool HintWouldShowSomething() const;
  /// The hint-by-video button looks off exactly while a tap on it would be refused.
  void RefreshHintVideoLook();
  void OnLevelBeginLoad();
  void OnLevelLoaded();
  void OnLevelLoadError();
  void OnLevelComplete();
  /// At the win: the next level in order is stored as the one to play and opened in the list.
  void ReachNextLevelNow(const GameController& c);
  /// "LevelCounts" becomes levelNumber + 1 unless it is already beyond it.
  static void RaiseLevelCounts(int32_t levelNumber);
  void SetTopPanelActive(bool value);
  void ReloadLevelList();
  void RequestHintVideo();
  void RequestKeysVideo();
  void ShowHintNow();
  void ShuffleCompletionButtons();
  void StartCompletionSequence();
  void StartShroudFade();
  void SetPencilAlpha(float alpha);
  void MakeErrorMarks();

  std::vector<Ref<ErrorWidget>> _errorWidgetBuffer;
  int _errorWigetIndex = 0;
  bool _skipIntAdAfterLevel = false;
  bool _disableWaitAdsBeforeLEvel = false;
  // Kept while the window is hidden: a level may finish loading behind another window.
  ScopedConnection _controllerEvents;
  ScopedConnection _playerEvents;
  bool _nextLevelReady = false;
  int _completionStep = 0;
  RoutineId _completionRoutine = 0;
  int _keysInFlight = 0;
  bool _startedUp = false;
  std::string _hintVideoOnSprite;
  bool _hintVideoOnSpriteKept = false;
};

}  // namespace df
