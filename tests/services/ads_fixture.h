#pragma once
// The advert path in miniature: the publisher bridge on its scene object, the ads facade, the
// platform's recording Java bridge (with or without the library's class), the platform pumped
// at the start of every frame and the back key fed through the input layer.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "gameplay/AdsManager.h"
#include "gameplay/GameSettings.h"
#include "platform/Platform.h"
#include "platform/fakes/FakeJavaBridge.h"
#include "services/Constants.h"
#include "services/TarnSDKManager.h"
#include "support/EngineFixture.h"

namespace df::test {

constexpr const char* ADS_CLASS = "com.example.publisher.Bridge";
constexpr const char* ADS_OBJECT = "TarnSDKManager";

class AdsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto constants = std::make_shared<Constants>();
    constants->JAVA_CLASS = ADS_CLASS;
    constants->JAVA_FUNCTION_GAME_OBJECT = ADS_OBJECT;
    Constants::SetInstance(constants);
    GameSettings::SetInstance(std::make_shared<GameSettings>());
    auto fake = std::make_unique<FakeJavaBridge>();
    java = fake.get();
    Platform::Install(std::move(fake));
    Input::Install();
    Engine::AddFrameHook(FramePhase::Begin, [] { Platform::PumpMainThread(); });
  }
  void TearDown() override {
    EngineTest::TearDown();
    Input::Reset();
    Platform::ResetAll();
    Constants::ResetInstance();
    GameSettings::ResetInstance();
  }

  /// Creates the bridge (and the facade); with `library` the Java class exists.
  void Boot(bool library = true, double fullCdTime = 240) {
    if (library) java->AddClass(ADS_CLASS);
    GameObject* obj = GameObject::Create(ADS_OBJECT);
    bridge = obj->AddComponent<TarnSDKManager>();
    bridge->FullCdTime = fullCdTime;
    ads = GameObject::Create("Systems")->AddComponent<AdsManager>();
    Frames(1);  // the facade starts
  }

  /// Runs frames until `seconds` of game time have passed since the start.
  static void RunUntil(double seconds) {
    while (Time::time + 1e-9 < seconds) Frames(1);
  }

  /// Sends a message the way the library does; it arrives with the next frame.
  void Deliver(const std::string& text, const std::string& method = "NativeCallGame") {
    java->SendMessage(ADS_OBJECT, method, text);
    Frames(1);
  }
  static std::string Msg(const std::string& function) {
    return nlohmann::json{{"function", function}, {"message", ""}, {"position", ""}, {"callbackObj", 2}}.dump();
  }

  size_t CallsTo(const std::string& method) const { return java->CallsTo(method).size(); }

  FakeJavaBridge* java = nullptr;
  TarnSDKManager* bridge = nullptr;
  AdsManager* ads = nullptr;
};

}  // namespace df::test
