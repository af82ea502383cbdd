/*
 * Runs the game screen: it listens to the level controller's events and turns them into panels,
 * effects, ads, key counts and saved progress. StartUp subscribes and gets the first level going;
 * a load then passes through OnLevelBeginLoad and OnLevelLoaded, and a win through OnLevelComplete
 * into the staged CompleteSequence. Button presses arrive by name in OnMessage. Routines stop when
 * the window is hidden, so the completion stage is kept in a member and OnWindowShow resumes from
 * it. Update and the pencil code share the controller's static canDraw flag and touch position.
 */
#include "ui/game/GameWindow.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/ParticleSystem.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/gesture/GestureLineDrawer.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gameplay/AdsManager.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GameController.h"
#include "gameplay/GameFlowBackend.h"
#include "gameplay/GameSettings.h"
#include "gameplay/GestureTrigger.h"
#include "localisation/LocaleService.h"
#include "persistence/UserCompleteLevelTable.h"
#include "persistence/UserDBManager.h"
#include "persistence/UserHelpLevelTable.h"
#include "persistence/UserTable.h"
#include "services/AnalyticsService.h"
#include "services/TarnSDKManager.h"
#include "ui/game/ErrorWidget.h"
#include "ui/game/GameWindowAnimation.h"
#include "ui/game/HintWidget.h"
#include "ui/game/KeyPrice.h"
#include "ui/game/NeedMoreKeysWidget.h"
#include "ui/game/PreCompleteWidget.h"
#include "ui/game/ScreenFeedback.h"
#include "ui/game/Shown.h"
#include "ui/game/LevelMotion.h"
#include "ui/game/SkipLevelWidget.h"
#include "ui/game/WindowManager.h"

namespace df {

DF_REGISTER_COMPONENT(GameWindow);

// Screen position of the pointer as of the latest Update. ErrorRoutine turns it into a world
// position when it places a mark.
Vec2 GameWindow::lastTouchPosition{};

namespace {
void Tap() { ScreenFeedback::PlaySound(ScreenSound::TapButton); }
UserRecord* Player() { return UserDBManager::user ? UserDBManager::user->Current() : nullptr; }
std::string LevelName(const GameController& c) { return Format("level_{0}", c.LevelIndex()); }
// Plays every effect under the object: clips, whatever answers "Play", and particle systems.
// These start over: a shower cut short by the next level's load (the level list opened during
// the celebration) would otherwise go on from where it froze, with nothing left to emit.
void PlayEffects(GameObject* g) {
  if (!g) return;
  g->SendMessage("Play", "");
  if (auto* particles = g->GetComponent<ParticleSystem>()) {
    particles->Stop(false, true);
    particles->Play(false);
  }
  // An inactive child is skipped together with everything below it, while the object first passed
  // in is played without such a test.
  for (auto& ch : g->children())
    if (ch->activeInHierarchy()) PlayEffects(ch.get());
}
}  // namespace

void GameWindow::Describe(Fields<GameWindow>& f) {
  BaseWindow::Describe(f);
  f("levelContainer", &GameWindow::levelContainer)("tutorialHand", &GameWindow::tutorialHand)(
      "preCompleteWidget", &GameWindow::preCompleteWidget)("completeWidget", &GameWindow::completeWidget)(
      "delayToComplete", &GameWindow::delayToComplete)("delayToAds", &GameWindow::delayToAds)(
      "buttonNextLevel", &GameWindow::buttonNextLevel)("buttonWatchAd", &GameWindow::buttonWatchAd)(
      "leftButtonPosition", &GameWindow::leftButtonPosition)("rightButtonPosition", &GameWindow::rightButtonPosition)(
      "winnerParticleSystem", &GameWindow::winnerParticleSystem)("currentWinLevelText", &GameWindow::currentWinLevelText)(
      "keyCountText", &GameWindow::keyCountText)("topPanelGraphicRaycaster", &GameWindow::topPanelGraphicRaycaster)(
      "currentLevelText", &GameWindow::currentLevelText)("currentLongLevelText", &GameWindow::currentLongLevelText)(
      "buttonSettings", &GameWindow::buttonSettings)("skipContainer", &GameWindow::skipContainer)(
      "watchedAdIcon", &GameWindow::watchedAdIcon)("hintVideoButton", &GameWindow::hintVideoButton)(
      "hintVideoBadge", &GameWindow::hintVideoBadge)("hintVideoOffSprite", &GameWindow::hintVideoOffSprite)(
      "levelListWidget", &GameWindow::levelListWidget)(
      "hintWidget", &GameWindow::hintWidget)("bigPicHintWidget", &GameWindow::bigPicHintWidget)(
      "getMoreKeysWidget", &GameWindow::getMoreKeysWidget)("skipLevelWidget", &GameWindow::skipLevelWidget)(
      "dailyRewardWidget", &GameWindow::dailyRewardWidget)("adNotReadyWidget", &GameWindow::adNotReadyWidget)(
      "errorWidget", &GameWindow::errorWidget)("errorContainer", &GameWindow::errorContainer)(
      "whiteShroud", &GameWindow::whiteShroud)("hideWhiteShroudSpeed", &GameWindow::hideWhiteShroudSpeed)(
      "pensil", &GameWindow::pensil)("deactivateEraseInTransforms", &GameWindow::deactivateEraseInTransforms);
}

// Only covers the screen. The fade is started by OnLevelLoaded, by OnLevelLoadError, or by
// OnWindowShow when a level is already there.
void GameWindow::ActivateWhiteShroud() {
  if (!whiteShroud) return;
  whiteShroud->alpha = 1;
  whiteShroud->gameObject()->SetActive(true);
}

// ---- Start-up and teardown ----

void GameWindow::Start() { StartRoutine(StartUp(Ref<GameWindow>(this)), "Start"); }

// Without a controller or a ready player database this stops before subscribing to anything, so
// the window stays inert. Otherwise the level events are hooked up before the first wait, because
// LoadCurrentLevel further down reports back through them.
Routine GameWindow::StartUp(Ref<GameWindow> self) {
  auto* controller = GameController::instance;
  if (!controller || !GameFlowBackend::Current().PlayerReady()) {
    Log::Error("GameWindow: no game controller or player database; no level is loaded");
    co_return;
  }
  if (self->pensil) SetShown(self->pensil->gameObject(), false);
  SetShown(self->levelListWidget.Get(), false);
  SetShown(self->dailyRewardWidget.Get(), false);
  SetShown(self->skipContainer.Get(), true);
  SetShown(self->buttonNextLevel.Get(), false);
  if (auto* user = UserDBManager::user) self->_playerEvents = user->onChangeKeyCount.Add(self.Get(), &GameWindow::OnChangeKeyCount);
  self->_startedUp = true;
  auto& events = self->_controllerEvents;
  events = controller->onLevelComplete.Add(self.Get(), &GameWindow::OnLevelComplete);
  events += controller->onLevelBeginLoad.Add(self.Get(), &GameWindow::OnLevelBeginLoad);
  events += controller->onLevelLoaded.Add(self.Get(), &GameWindow::OnLevelLoaded);
  events += controller->onError.Add(self.Get(), &GameWindow::ShowError);
  events += controller->onLevelLoadError.Add(self.Get(), &GameWindow::OnLevelLoadError);
  events += controller->onSetTopPanelActive.Add(self.Get(), &GameWindow::SetTopPanelActive);
  SetShown(self->buttonSettings.Get(), true);
  co_await NextFrame();
  // The window or the controller may be gone after a frame's wait, so both are looked up again
  // instead of using the pointer taken at the top.
  if (!self || !GameController::instance) co_return;
  // A level tapped in the menu's level list loaded before this window listened: take it as it
  // is instead of loading it a second time.
  if (GameController::instance->currentLevel) self->OnLevelLoaded();
  else GameController::instance->LoadCurrentLevel();
  // Loading runs handlers outside this routine, so the window is checked once more before its
  // members are used.
  if (!self) co_return;
  self->ReloadLevelList();
  self->OnChangeKeyCount();
  self->MakeErrorMarks();
  self->_playerEvents += GestureLineDrawer::OnPencilState.Add(self.Get(), &GameWindow::SetPensilState);
}

// Fills the pool that ErrorRoutine draws from. The buffer ends up either empty or holding exactly
// ERROR_MARK_COUNT marks, and ErrorRoutine depends on that: it tests only for empty and then
// indexes modulo ERROR_MARK_COUNT.
void GameWindow::MakeErrorMarks() {
  _errorWidgetBuffer.clear();
  if (!errorWidget) return;
  GameObject* parent = errorContainer ? errorContainer.Get() : gameObject();
  for (int i = 0; i < ERROR_MARK_COUNT; ++i) {
    GameObject* copy = errorWidget.Instantiate(parent);
    auto* mark = copy ? copy->GetComponent<ErrorWidget>() : nullptr;
    if (!mark) {
      Log::Error("GameWindow: the error mark template has no ErrorWidget");
      if (copy) GameObject::Destroy(copy);
      _errorWidgetBuffer.clear();
      return;
    }
    copy->SetActive(false);
    _errorWidgetBuffer.emplace_back(mark);
  }
}

void GameWindow::OnWindowShow(void*) {
  // Routines die with the window (settings opened over it); pick up what they left half done.
  if (_completionStep > 0 && !RoutineRunner::IsRunning(_completionRoutine) && CurrentLevelComplete())
    _completionRoutine = StartRoutine(CompleteSequence(Ref<GameWindow>(this)), "CompleteSequence");
  // Resumes a fade that was cut off when the window was hidden. With no level loaded the shroud
  // stays up, and the load's own outcome starts the fade.
  if (whiteShroud && whiteShroud->gameObject()->activeSelf() && GameController::instance &&
      GameController::instance->currentLevel)
    StartShroudFade();
  if (pensil) SetShown(pensil->gameObject(), false);
  GameController::canDraw = true;
}

// ---- Every frame: the pointer and the pencil ----

void GameWindow::Update() {
  lastTouchPosition = Input::MousePosition();
  GameController::touchWorldPosition = Camera::Main().ScreenToWorldPoint(lastTouchPosition);
  // Decided here too, before the level's detectors see this frame's press: a press that starts
  // over a control or under a popup draws nothing.
  RefreshHintVideoLook();
  // An open widget clears canDraw on every frame. Otherwise this changes the flag only on the
  // frame of the press, so a stroke begun on free space is not cut off here when it passes over a
  // control.
  if (AnyWidgetActive()) GameController::canDraw = false;
  else if (Input::GetMouseButtonDown(0)) GameController::canDraw = !InsideUI(GameController::touchWorldPosition);
  if (pensil && pensil->gameObject()->activeSelf()) {
    GameObject* p = pensil->gameObject();
    p->SetWorldPosition(GameController::touchWorldPosition);
    // Setting the world position may move the pencil in depth; zeroing the local z puts it back in
    // its parent's plane.
    p->localPosition.z = 0;
  }
}

// The list of popups that block drawing. Update, InsideUI and SetPensilState all go by it, so a
// new popup that must stop strokes has to be added here.
bool GameWindow::AnyWidgetActive() const {
  return Shown(completeWidget.Get()) || Shown(dailyRewardWidget.Get()) || Shown(getMoreKeysWidget) ||
         Shown(levelListWidget.Get()) || Shown(hintWidget) || Shown(bigPicHintWidget);
}

// An open widget counts as covering every position. Otherwise the listed rectangles are tested in
// turn, and a null or switched-off one is passed over, so a hidden button leaves its area free for
// drawing.
bool GameWindow::InsideUI(Vec3 pos) const {
  if (AnyWidgetActive()) return true;
  for (auto& r : deactivateEraseInTransforms) {
    if (!r || !r->gameObject()->activeSelf()) continue;
    if (r->ContainsWorldPoint({pos.x, pos.y})) return true;
  }
  return false;
}

void GameWindow::SetPencilAlpha(float alpha) {
  if (!pensil) return;
  pensil->color.a = alpha;
}

// Raising the pencil is refused while the window is off or a widget is open, but lowering it goes
// through in either case. Without a pencil image only canDraw is updated, and only on raising.
void GameWindow::SetPensilState(bool state) {
  if (state && (!gameObject()->activeSelf() || AnyWidgetActive())) return;
  if (!pensil) {
    if (state) GameController::canDraw = !InsideUI(GameController::touchWorldPosition);
    return;
  }
  GameObject* p = pensil->gameObject();
  SetShown(p, state);
  if (!state) return;
  SetPencilAlpha(1);
  GameController::canDraw = true;
  // Over a control the pencil stays active but fully transparent and drawing is off. WaitOutOfUI
  // gives both back once the pointer has left the control.
  if (InsideUI(GameController::touchWorldPosition)) {
    SetPencilAlpha(0);
    GameController::canDraw = false;
    if (gameObject()->activeInHierarchy()) StartRoutine(WaitOutOfUI(Ref<GameWindow>(this)), "WaitOutOfUI");
  }
  p->SetWorldPosition(GameController::touchWorldPosition);
  p->localPosition.z = 0;
}

Routine GameWindow::WaitOutOfUI(Ref<GameWindow> self) {
  // Only input and other frames' work move the pointer out: the wait keeps no frames coming.
  auto outside = [&self] { return !self || !self->InsideUI(GameController::touchWorldPosition); };
  // The lambda may hold self by reference because the parameter lives in the routine's frame for
  // as long as it waits. The condition also passes when the window is gone, hence the check that
  // follows.
  co_await PassiveUntil(outside);
  if (!self) co_return;
  self->SetPencilAlpha(1);
  GameController::canDraw = true;
}

// ---- The level cycle ----

bool GameWindow::CurrentLevelComplete() const {
  auto* c = GameController::instance;
  return c && c->currentLevel && c->currentLevel->complete;
}

void GameWindow::ReloadLevelList() {
  for (auto* list : gameObject()->GetComponentsInChildren<ILevelListData>(true)) list->LoadData();
}

// Clears the stage for the level about to load. The order matters: onLevelClear listeners and
// LevelMotion::Leave run while the old level still hangs in the container, and only then is it
// detached.
void GameWindow::OnLevelBeginLoad() {
  auto* c = GameController::instance;
  if (c && !c->onLevelClear.Empty()) c->onLevelClear.Invoke();
  LevelMotion::Leave(levelContainer.Get());
  if (levelContainer) {
    // Detach first: destruction happens at the end of the frame, the new level comes now.
    while (levelContainer->ChildCount() > 0) {
      // Detaching is what lowers ChildCount, so index 0 is a different child on each turn. With
      // Destroy alone the child would still be there and the loop would not end.
      GameObject* child = levelContainer->Child(0);
      child->SetParent(nullptr, true);
      GameObject::Destroy(child);
    }
  }
  if (preCompleteWidget) SetShown(preCompleteWidget->gameObject(), false);
  SetShown(completeWidget.Get(), false);
  SetShown(levelListWidget.Get(), false);
  SetShown(winnerParticleSystem.Get(), false);
  SetShown(buttonNextLevel.Get(), false);
  // A sequence still running would record its next level against the level now loading.
  StopRoutine("CompleteSequence");
  // Zero means no sequence is pending, which keeps OnWindowShow from resuming the old level's
  // celebration on the new level.
  _completionStep = 0;
  _nextLevelReady = false;
}

void GameWindow::OnLevelLoaded() {
  auto* c = GameController::instance;
  if (!c) return;
  GameSettings::ApplyFontStyle(currentLongLevelText.Get(), true, false);
  const int32_t n = c->CurrentLevelIndex();
  if (currentLevelText) currentLevelText->text = std::to_string(n);
  const auto& locale = LocaleService::Instance();
  if (currentLongLevelText) currentLongLevelText->text = Format(locale.GetString("level_number"), n);
  if (currentWinLevelText) currentWinLevelText->text = Format(locale.GetString("level_passed"), n);
  SetTopPanelActive(true);
  auto* ads = AdsManager::Instance;
  if (ads) ads->ShowBanner();
  // No video is requested until the player has at least one completed level on record; the banner
  // does not depend on that.
  if (ads && UserDBManager::userCompleteLevel && UserDBManager::userCompleteLevel->Count() > 0) {
    // While the flag is unset, a load sets it and lets BeforeLevelAd wait for a video to become
    // ready. Once it is set, later loads ask for the video at once.
    if (_disableWaitAdsBeforeLEvel) {
      ads->ShowVideo(false, "", nullptr, false);
    } else {
      _disableWaitAdsBeforeLEvel = true;
      if (gameObject()->activeInHierarchy()) StartRoutine(BeforeLevelAd(), "BeforeLevelAd");
    }
  }
  StartShroudFade();
  SetShown(skipContainer.Get(), true);
  SetShown(watchedAdIcon.Get(), true);
  LevelMotion::Arrive(levelContainer.Get());
}

// Polls for up to three seconds of frame time and shows the video as soon as it is ready. If the
// time runs out first, it ends without showing one. It uses no member of the window and fetches
// the ads manager again each frame, so it takes no Ref.
Routine GameWindow::BeforeLevelAd() {
  float timer = 3;
  while (true) {
    auto* ads = AdsManager::Instance;
    if (!ads) co_return;
    if (ads->IsIntVideoReady() || timer <= 0) {
      if (timer > 0) ads->ShowVideo(false, "before_level", nullptr, false);
      co_return;
    }
    timer -= Time::deltaTime;
    co_await NextFrame();
  }
}

void GameWindow::StartShroudFade() {
  if (whiteShroud && whiteShroud->gameObject()->activeSelf() && gameObject()->activeInHierarchy())
    StartRoutine(FadeShroud(Ref<GameWindow>(this)), "Shroud");
}

// Lowers alpha by speed times frame time: at a speed of 2 a full shroud clears in half a second.
// The floor at 0 makes the loop end exactly there, and switching the object off afterwards turns
// StartShroudFade into a no-op until the shroud is raised again.
Routine GameWindow::FadeShroud(Ref<GameWindow> self) {
  co_await NextFrame();
  while (self && self->whiteShroud && self->whiteShroud->alpha > 0) {
    self->whiteShroud->alpha = std::max(0.f, self->whiteShroud->alpha - Time::deltaTime * self->hideWhiteShroudSpeed);
    co_await NextFrame();
  }
  if (self && self->whiteShroud) self->whiteShroud->gameObject()->SetActive(false);
}

// A failed load still has to uncover the screen, and the old level number is cleared because it no
// longer describes what is shown.
void GameWindow::OnLevelLoadError() {
  if (currentLevelText) currentLevelText->text.clear();
  if (currentLongLevelText) currentLongLevelText->text.clear();
  StartShroudFade();
}

void GameWindow::OnLevelComplete() {
  if (auto* c = GameController::instance) {
    // In the default rounding mode 12.5 seconds are reported as 12 and 13.5 as 14.
    const auto seconds = static_cast<int32_t>(std::nearbyint(c->gameTime));  // halves to even
    GameFlowBackend::Current().LevelFinish(c->FinishReport(1, seconds, "win"));
    // Progress is saved before ReloadLevelList runs below, so the lists are refreshed against the
    // raised counts.
    ReachNextLevelNow(*c);
  }
  StartCompletionSequence();
  ReloadLevelList();
}

void GameWindow::ReachNextLevelNow(const GameController& c) {
  // The win counts when it is won, not when "Next" is pressed: a player who leaves on the won
  // screen comes back to the next level, and finds it open in the list.
  const int32_t count = GameController::LevelCount();
  // Zero or less means that no level is left to play.
  const int32_t next = c.NextLevelInOrder();
  if (next <= 0) {
    RaiseLevelCounts(count);  // every level done: the list opens them all
    return;
  }
  auto& backend = GameFlowBackend::Current();
  // The last loaded level only moves forward here. If level 3 is replayed while the stored value
  // is 10, next is 4 and the stored 10 stays.
  if (next <= count && next > backend.LastLoadedLevel()) backend.SetLastLoadedLevel(next, true);
  RaiseLevelCounts(std::min(next, count));
}

// Raises the stored value and never lowers it. With 5 stored, level 5 stores 6; with 8 stored,
// level 5 changes nothing. With nothing stored yet, level 1 stores 2.
void GameWindow::RaiseLevelCounts(int32_t levelNumber) {
  // "LevelCounts" is one past the highest level reached; the list opens levels up to it.
  const int32_t reached = Prefs::GetInt("LevelCounts", 1);
  if (levelNumber >= reached) Prefs::SetInt("LevelCounts", levelNumber + 1);
}

// Starts the celebration from its first stage. A sequence still running is stopped first, since
// two of them would advance the same _completionStep.
void GameWindow::StartCompletionSequence() {
  StopRoutine("CompleteSequence");
  _completionStep = 1;
  _nextLevelReady = false;
  // A window that is not shown now runs the sequence when it is shown again (OnWindowShow).
  if (gameObject()->activeInHierarchy())
    _completionRoutine = StartRoutine(CompleteSequence(Ref<GameWindow>(this)), "CompleteSequence");
}

// Hides both buttons and swaps their places at random, with even odds. Without a right position
// both go to the left one; without a left position neither is moved. CompleteSequence decides
// later what becomes visible.
void GameWindow::ShuffleCompletionButtons() {
  SetShown(buttonNextLevel.Get(), false);
  SetShown(buttonWatchAd.Get(), false);
  if (!leftButtonPosition) return;
  const bool nextOnLeft = Random::Value() <= 0.5f;
  GameObject* left = leftButtonPosition.Get();
  GameObject* right = rightButtonPosition ? rightButtonPosition.Get() : left;
  if (buttonNextLevel) buttonNextLevel->SetWorldPosition((nextOnLeft ? left : right)->WorldPosition());
  if (buttonWatchAd) buttonWatchAd->SetWorldPosition((nextOnLeft ? right : left)->WorldPosition());
  SetShown(buttonWatchAd.Get(), false);
}

// A staged routine that can be picked up again. Each stage stores the number of the next one
// before it waits, so a run cut off by hiding the window does not repeat finished work: stopped
// during delayToComplete, it resumes at stage 2 without a second victory sound; stopped during
// delayToAds, it resumes at stage 3 and asks for the video straight away.
Routine GameWindow::CompleteSequence(Ref<GameWindow> self) {
  if (self->_completionStep == 1) {
    self->ShuffleCompletionButtons();
    ScreenFeedback::PlaySound(ScreenSound::Victory);
    SetShown(self->completeWidget.Get(), true);
    SetShown(self->winnerParticleSystem.Get(), true);
    PlayEffects(self->winnerParticleSystem.Get());
    LevelMotion::Won(self->levelContainer.Get());
    self->_completionStep = 2;
    co_await Seconds(self->delayToComplete);
    if (!self) co_return;
  }
  if (self->_completionStep == 2) {
    ScreenFeedback::PlaySound(ScreenSound::PreComplete);
    if (self->preCompleteWidget) self->preCompleteWidget->Init();
    // The controller moves on here, while the won level is still on screen. The Next button
    // therefore only has to load.
    if (GameController::instance) GameController::instance->NextLevel();
    // A hint paid for with a video spares the player the after_level video once: the flag is used
    // up here and stage 3 is skipped together with its delay.
    if (self->_skipIntAdAfterLevel) {
      self->_skipIntAdAfterLevel = false;
      self->_completionStep = 4;
    } else {
      self->_completionStep = 3;
      co_await Seconds(self->delayToAds);
      if (!self) co_return;
    }
  }
  if (self->_completionStep == 3) {
    if (AdsManager::Instance) AdsManager::Instance->ShowVideo(false, "after_level", nullptr, false);
    self->_completionStep = 4;
    co_await Seconds(0.5);
    if (!self) co_return;
  }
  if (AdsManager::Instance) AdsManager::Instance->ShowFullscreenVideo();
  SetShown(self->buttonNextLevel.Get(), true);
  SetShown(self->buttonWatchAd.Get(), false);
  // Marks the sequence as finished, so showing the window again does not restart it.
  self->_completionStep = 0;
  self->_nextLevelReady = true;
}

// ---- Buttons ----

void GameWindow::OnButtonNextLevelClicked() {
  Tap();
  auto* c = GameController::instance;
  if (!c) return;
  // CompleteSequence has already called NextLevel, so calling it here as well would advance twice.
  c->LoadCurrentLevel();
  RaiseLevelCounts(c->CurrentLevelIndex());
}

void GameWindow::OnButtonSkipClicked() {
  if (CurrentLevelComplete()) return;
  Tap();
  // The skip happens only in the reward callback; without an ads manager the press does nothing
  // beyond its sound. The callback holds a Ref because the window may be gone by the time the
  // video ends.
  if (AdsManager::Instance)
    AdsManager::Instance->ShowVideo(true, "", [self = Ref<GameWindow>(this)] {
      if (self) self->OnSkipLevelAfterAd();
    }, false);
}

void GameWindow::OnSkipLevelAfterAd() {
  auto* c = GameController::instance;
  if (!c) return;
  // The count grows by at most one, and only while it is below this level's number: on level 7 a
  // count of 6 becomes 7, while a count of 7 or more stays. Skipping an already counted level
  // again thus adds nothing.
  if (UserRecord* player = Player(); player && player->levelCompleteCount.GetValue() < c->CurrentLevelIndex()) {
    player->levelCompleteCount = SafeInt(player->levelCompleteCount.GetValue() + 1);
    player->Save();
    AnalyticsService::LevelCompleteCount(player->levelCompleteCount.GetValue());
  }
  ReloadLevelList();
  // Both reports read the controller, so they must come before NextLevel; afterwards they would
  // describe the following level.
  AnalyticsService::LevelSkip("normal", LevelName(*c));
  GameFlowBackend::Current().LevelFinish(c->FinishReport(0, 0, "skip"));
  c->NextLevel();
  c->LoadCurrentLevel();
  // A skipped level opens the next one as "Next" would; without this, two skips padlock the
  // skipped levels and the level played now.
  RaiseLevelCounts(c->CurrentLevelIndex());
}

void GameWindow::OnButtonShowRewardVideoForKeys() {
  Tap();
  RequestKeysVideo();
}

void GameWindow::RequestKeysVideo() {
  if (AdsManager::Instance)
    AdsManager::Instance->ShowVideo(true, "", [self = Ref<GameWindow>(this)] {
      if (self) self->OnVideoRewarded();
    }, false);
}

void GameWindow::OnVideoRewarded() {
  const int32_t count = GameController::Settings().addKeyForReward;
  auto* anim = gameObject()->GetComponent<GameWindowAnimation>();
  // Stored at once, so quitting during the flight loses nothing; the counter waits for the key.
  if (anim && count > 0) _keysInFlight += count;
  // _keysInFlight is raised before the keys are stored, so a counter refresh in between still
  // shows the old total. With 5 keys and a reward of 3, it shows 8 - 3 = 5 until the flying key
  // lands. Without an animation or a positive reward, the counter is simply refreshed.
  if (auto* user = UserDBManager::user) user->AddKey(count);
  if (!anim || count <= 0) {
    OnChangeKeyCount();
    return;
  }
  anim->LaunchFlyKey(count, [self = Ref<GameWindow>(this)](int n) {
    if (self) self->AddKey(n);
  });
}

// Called as flying keys land, to release their share to the counter. The floor at 0 matters
// because a negative amount in flight would make the counter show more keys than are stored.
void GameWindow::AddKey(int count) {
  _keysInFlight = std::max(0, _keysInFlight - count);
  OnChangeKeyCount();
}

void GameWindow::OnButtonResetClicked() {
  if (CurrentLevelComplete()) return;
  Tap();
  auto* c = GameController::instance;
  if (!c) return;
  // Reported before the reload, while the controller still holds the attempt that is being given
  // up.
  GameFlowBackend::Current().LevelFinish(c->FinishReport(0, 0, "restart"));
  c->LoadCurrentLevel();
}

void GameWindow::OnButtonShowLevelsClicked() {
  Tap();
  if (pensil) SetShown(pensil->gameObject(), false);
  if (!levelListWidget) return;
  const bool open = !levelListWidget->activeSelf();
  levelListWidget->SetActive(open);
  // The level and the list take turns: the container's first child is hidden while the list is
  // open and comes back when it closes.
  if (levelContainer && levelContainer->ChildCount() > 0) SetShown(levelContainer->Child(0), !open);
  if (open) return;
  auto* c = GameController::instance;
  // Reached only when the list closes. With 50 levels, a current index of 51 has no level behind
  // it, so play goes back to level 1.
  if (c && c->CurrentLevelIndex() > GameController::LevelCount()) c->LoadLevel(1);
  if (AdsManager::Instance) AdsManager::Instance->ShowVideo(false, "", nullptr, false);
}

// One gesture that is neither finished nor already hinted is enough. Without a level the answer is
// false.
bool GameWindow::HintWouldShowSomething() const {
  auto* c = GameController::instance;
  if (!c || !c->currentLevel) return false;
  for (auto& t : c->currentLevel->GestureTriggers())
    if (t && !t->Complete() && !t->HintShowed()) return true;
  return false;
}

// Tries the ways to a hint in order: nothing new to show, already bought for this level, paid with
// keys, and last a video for keys. A hidden watchedAdIcon means that a hint was already taken
// since the level loaded, so the press is ignored.
void GameWindow::OnShowHintButtonClicked() {
  if (CurrentLevelComplete() || (watchedAdIcon && !watchedAdIcon->activeSelf())) return;
  if (!HintWouldShowSomething()) {
    // A tutorial level laid its markers for its hand already: the hint is taken and counted like
    // any other, but nothing new is shown, so nothing is charged.
    if (auto* c = GameController::instance; !c || !c->currentLevel || !c->OnTutorialLevel()) return;
    Tap();
    ShowHintNow();
    return;
  }
  Tap();
  // A hint bought on this level stays bought: the hint table remembers it across restarts of
  // the level and of the game, and the markers come back for free.
  auto* c = GameController::instance;
  auto* help = UserDBManager::userHelpLevel;
  // The lookup and the AddHelp call below must use the same LevelIndex key, or a bought hint would
  // not be found again.
  if (c && help && help->GetHelp(c->LevelIndex()) > 0) {
    ShowHintNow();
    return;
  }
  const int32_t cost = GameController::Settings().hintCostInKeys;
  // The purchase is recorded only after RemoveKey has succeeded, so a failed payment leaves no
  // free hint behind and falls through to the video offer.
  if (CanPayKeys(cost) && UserDBManager::user->RemoveKey(cost)) {
    if (c && help) help->AddHelp(c->LevelIndex());
    ShowHintNow();
    return;
  }
  // Too few keys: offer a video for keys.
  if (getMoreKeysWidget) getMoreKeysWidget->Show([self = Ref<GameWindow>(this)] {
    if (self) self->RequestKeysVideo();
  });
  else RequestKeysVideo();
}

bool GameWindow::HintVideoOffered() const { return !CurrentLevelComplete() && HintWouldShowSomething(); }

void GameWindow::RefreshHintVideoLook() {
  if (!hintVideoButton) return;
  // The scene's own sprite is saved once, before this method can replace it; saved later, it might
  // already be the off sprite.
  if (!_hintVideoOnSpriteKept) {
    _hintVideoOnSpriteKept = true;
    _hintVideoOnSprite = hintVideoButton->sprite;
  }
  // Without an off sprite the button keeps its normal face and the badge stays white, even when no
  // hint is on offer.
  const bool on = HintVideoOffered() || hintVideoOffSprite.empty();
  const std::string& face = on ? _hintVideoOnSprite : hintVideoOffSprite;
  // Update calls this every frame, so sprite and tint are written only when they differ.
  if (hintVideoButton->sprite != face) hintVideoButton->sprite = face;
  if (hintVideoBadge) {
    const Color tint = on ? Color::White() : Color{0.69f, 0.69f, 0.69f, 1.f};  // #b0b0b0, the refused grey
    if (!(hintVideoBadge->color == tint)) hintVideoBadge->color = tint;
  }
}

// The route to a hint that is paid with a video: no keys are charged and nothing is entered in the
// hint table, so this hint is not remembered after a restart.
void GameWindow::OnShowAdButtonClicked() {
  if (CurrentLevelComplete()) return;
  if (!HintWouldShowSomething()) {
    // Nothing left to show (a tutorial level lays its own markers, or the hint is out): the
    // button looks off, and a tap says so instead of doing nothing.
    ScreenFeedback::PlaySound(ScreenSound::ErrorElement);
    return;
  }
  Tap();
  if (getMoreKeysWidget) getMoreKeysWidget->ShowForHint([self = Ref<GameWindow>(this)] {
    if (self) self->RequestHintVideo();
  });
  else RequestHintVideo();
}

void GameWindow::RequestHintVideo() {
  if (AdsManager::Instance)
    AdsManager::Instance->ShowVideo(true, "", [self = Ref<GameWindow>(this)] {
      if (self) self->OnVideoRewardedAndShowHint();
    }, false);
}

void GameWindow::ShowHintNow() {
  if (auto* c = GameController::instance; c && c->currentLevel) c->currentLevel->ShowHint(false);
  SetShown(skipContainer.Get(), true);
  // Doubles as the mark that a hint was taken: OnShowHintButtonClicked refuses while the icon is
  // hidden, and OnLevelLoaded shows it again.
  SetShown(watchedAdIcon.Get(), false);
}

void GameWindow::OnVideoRewardedAndShowHint() {
  ShowHintNow();
  // Read and cleared by CompleteSequence at the next win. Loading a level does not reset it, so it
  // survives a restart of the level.
  _skipIntAdAfterLevel = true;
}

void GameWindow::OnButtonSettings() {
  Tap();
  // The settings and menu windows live in the menu layer; they are found by their type's name.
  if (!WindowManager::ShowWindowNamed("SettingsWindow")) Log::Error("GameWindow: no settings window in the scene");
}

void GameWindow::OnButtonMenuClicked() {
  Tap();
  if (!WindowManager::ShowWindowNamed("MenuWindow")) Log::Error("GameWindow: no menu window in the scene");
}

void GameWindow::ShowAdNotReadyWidget() { SetShown(adNotReadyWidget.Get(), true); }
void GameWindow::CloseAdNotReadyWidget() { SetShown(adNotReadyWidget.Get(), false); }

void GameWindow::GoToOppo() {
  if (auto* sdk = TarnSDKManager::Instance()) sdk->oppoMaster();
}

void GameWindow::SetTopPanelActive(bool value) {
  if (topPanelGraphicRaycaster) topPanelGraphicRaycaster->SetEnabled(value);
}

// ---- Keys and errors ----

void GameWindow::OnChangeKeyCount() {
  if (!keyCountText) return;
  // Keys still flying are stored already but left out of the display. With 4 stored and 4 in
  // flight the result is 0, and the text reads "ad" instead of a number.
  const int32_t keys = PlayerKeyCount() - _keysInFlight;
  keyCountText->text = keys <= 0 ? "ad" : std::to_string(keys);
}

void GameWindow::ShowError() {
  if (gameObject()->activeInHierarchy()) StartRoutine(ErrorRoutine(Ref<GameWindow>(this)), "Error");
}

Routine GameWindow::ErrorRoutine(Ref<GameWindow> self) {
  co_await NextFrame();
  if (!self) co_return;
  ScreenFeedback::PlaySound(ScreenSound::ErrorElement);
  ScreenFeedback::Vibrate();
  if (self->_errorWidgetBuffer.empty()) co_return;
  // Steps round the pool so that quick errors in a row use different marks and an earlier flash
  // can finish. With three marks, the index after 0 runs 1, 2, 0.
  self->_errorWigetIndex = (self->_errorWigetIndex + 1) % ERROR_MARK_COUNT;
  ErrorWidget* mark = self->_errorWidgetBuffer[static_cast<size_t>(self->_errorWigetIndex)].Get();
  if (!mark) co_return;
  Vec3 p = Camera::Main().ScreenToWorldPoint(lastTouchPosition);
  p.z = 0;
  // The mark is moved before Init switches it on, so it does not appear for a moment at its
  // previous place.
  mark->gameObject()->SetWorldPosition(p);
  mark->Init();
}

bool GameWindow::OnMessage(const std::string& method, const std::string& argument) {
  using Handler = void (GameWindow::*)();
  // Maps the names that callers send to the handlers. The strings must match what is sent, so
  // renaming a method must leave its string alone, and a new button handler needs its own entry.
  static const std::pair<const char*, Handler> handlers[] = {
      {"OnButtonNextLevelClicked", &GameWindow::OnButtonNextLevelClicked},
      {"OnButtonSkipClicked", &GameWindow::OnButtonSkipClicked},
      {"OnButtonShowRewardVideoForKeys", &GameWindow::OnButtonShowRewardVideoForKeys},
      {"OnButtonResetClicked", &GameWindow::OnButtonResetClicked},
      {"OnButtonShowLevelsClicked", &GameWindow::OnButtonShowLevelsClicked},
      {"OnShowHintButtonClicked", &GameWindow::OnShowHintButtonClicked},
      {"OnShowAdButtonClicked", &GameWindow::OnShowAdButtonClicked},
      {"OnButtonSettings", &GameWindow::OnButtonSettings},
      {"OnButtonMenuClicked", &GameWindow::OnButtonMenuClicked},
      {"ShowAdNotReadyWidget", &GameWindow::ShowAdNotReadyWidget},
      {"CloseAdNotReadyWidget", &GameWindow::CloseAdNotReadyWidget},
      {"GoToOppo", &GameWindow::GoToOppo},
  };
  // A name missing from the table goes on to the base class, whose answer is then returned.
  return CallHandler(this, handlers, method) || BaseWindow::OnMessage(method, argument);
}

}  // namespace df
