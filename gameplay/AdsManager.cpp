/*
 * Passes requests for rewarded and full-screen videos on to the TarnSDKManager bridge and switches
 * the loader's background music around them. The bridge is looked up afresh for each request;
 * without one the request is logged and dropped. The music callbacks are static and find the
 * loader when they are called, so they need neither the facade nor the loader that was there when
 * the video was asked for.
 */
#include "gameplay/AdsManager.h"

#include "engine/assets/TypeRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "gameplay/GameFlowBackend.h"
#include "gameplay/GameLoader.h"
#include "gameplay/GameSettings.h"
#include "services/TarnSDKManager.h"

namespace df {

AdsManager* AdsManager::Instance = nullptr;

DF_REGISTER_COMPONENT(AdsManager);
DF_WORLD_PART(AdsManager, WorldStage::Game) { AdsManager::Instance = nullptr; }

namespace {
TarnSDKManager* Bridge(const char* what) {
  TarnSDKManager* bridge = TarnSDKManager::Instance();
  if (!bridge) Log::Error(std::string("AdsManager: no publisher bridge in the scene; ") + what + " dropped");
  return bridge;
}
}  // namespace

void AdsManager::Start() {
  Instance = this;
  const GameSettings* settings = GameSettings::Instance();
  _lastInterstitiaTime = Time::time - (settings ? settings->interstitialDelay : 0.f);
}

void AdsManager::OnDestroy() {
  // A newer facade may have started before this one is destroyed; its pointer must stay.
  if (Instance == this) Instance = nullptr;
}

bool AdsManager::ShowVideo(bool rewarded, const std::string& /*source*/, Callback rewardCallback,
                           bool /*ignoreTimeout*/) {
  if (!rewarded) return false;
  // Without a bridge the reward callback is dropped and never runs.
  if (TarnSDKManager* bridge = Bridge("rewarded video")) bridge->ShowReward("", std::move(rewardCallback), &musicCallback);
  return false;
}

void AdsManager::ShowFullscreenVideo() {
  // Hands over the callback that silences the music too, which a rewarded request does not.
  if (TarnSDKManager* bridge = Bridge("full-screen video")) bridge->ShowFullReward("", &musicCallback, &musicPauseCallback);
}

namespace {
// The library cannot say whether a video is ready; that is said once per run, not at every ask.
struct ReadinessLogged {
  bool reward = false;
  bool interstitial = false;
};
ReadinessLogged readinessLogged;

void LogUnknownOnce(bool& logged, const char* what) {
  if (logged) return;
  logged = true;
  Log::Error(std::string("Not implemented ") + what);
}
}  // namespace

DF_WORLD_PART(AdsManagerReadiness, WorldStage::Game) { readinessLogged = {}; }

bool AdsManager::IsRewardVideoReady() {
  LogUnknownOnce(readinessLogged.reward, "IsRewardVideoReady");
  return true;
}

bool AdsManager::IsIntVideoReady() {
  LogUnknownOnce(readinessLogged.interstitial, "IsIntVideoReady");
  return true;
}

void AdsManager::musicCallback() {
  GameLoader* loader = GameLoader::instance;
  if (!loader || !loader->music) return;
  // The setting is read now, not when the video was requested, so music the player switched off
  // stays off.
  loader->music->SetEnabled(GameFlowBackend::Current().IsMusic());
}

void AdsManager::musicPauseCallback() {
  GameLoader* loader = GameLoader::instance;
  if (loader && loader->music) loader->music->SetEnabled(false);
}

void AdsManager::OnApplicationFocus(bool hasFocus) {
  // Back from another app: a non-rewarded video would go here, which asks for nothing.
  if (hasFocus && Time::time > 1.0 && !_rewardCallback) ShowVideo(false, "application_resume", nullptr, false);
}

}  // namespace df
