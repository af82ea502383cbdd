#pragma once
// A canvas world for UI and input tests: fresh engine, input and event system, the camera on
// the headless window (1080 x 1920, so a window pixel is a canvas unit), and builders for
// rectangles placed by their centre in canvas units.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/EngineFixture.h"

namespace df::test {

class UiTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Camera::Main().SetWindowSize(1080, 1920);
    ScriptedInput::Clear();
    Input::Reset();
    Input::Install();
    EventSystem::Reset();
  }
  void TearDown() override {
    ScriptedInput::Clear();
    Input::Reset();
    EventSystem::Reset();
    Camera::Main().SetWindowSize(1080, 1920);
    EngineTest::TearDown();
  }

  /// An object with a RectTransform of `size` whose centre sits at `centre` (parent's space).
  static GameObject* Node(const std::string& name, GameObject* parent, Vec2 centre, Vec2 size) {
    GameObject* g = GameObject::Create(name, parent);
    auto rt = g->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(centre);
    return g;
  }
  /// The same with an Image, so it can be hit.
  static GameObject* Panel(const std::string& name, GameObject* parent, Vec2 centre, Vec2 size) {
    GameObject* g = Node(name, parent, centre, size);
    g->AddComponent<Image>();
    return g;
  }
  /// Window pixels of a canvas point (the headless window maps 1:1 with y flipped).
  static Vec2 Screen(Vec2 world) { return Camera::Main().WorldToScreenPoint(Vec3(world)); }

  /// Press at one canvas point and release at another, one frame each.
  static void Drag(Vec2 fromWorld, Vec2 toWorld) {
    Input::Queue({PointerEventType::Down, PointerEvent::MOUSE_ID, Screen(fromWorld)});
    Frames(1);
    Input::Queue({PointerEventType::Move, PointerEvent::MOUSE_ID, Screen(toWorld)});
    Frames(1);
    Input::Queue({PointerEventType::Up, PointerEvent::MOUSE_ID, Screen(toWorld)});
    Frames(1);
  }
  static void Tap(Vec2 world) { Drag(world, world); }
};

}  // namespace df::test
