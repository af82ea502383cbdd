// The engine on its own: this program links the engine's library and nothing above it, so an
// engine file that calls into a game folder (the platform, persistence, gameplay, ...) breaks
// the build here. It reads a scene from an asset, runs a few headless frames through the SDL
// backend and checks what came out; the exit code is 0 only when all of it worked.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/sdl/SdlBackend.h"

namespace {

using namespace df;

class Probe : public Component {
 public:
  int starts = 0, updates = 0, routineSteps = 0;
  void Start() override {
    ++starts;
    StartRoutine(Count(Ref<Probe>(this)), "count");
  }
  void Update() override { ++updates; }

 private:
  static Routine Count(Ref<Probe> self) {
    while (self) {
      ++self->routineSteps;
      co_await NextFrame();
    }
  }
};

int failures = 0;
void Expect(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "engine alone: %s\n", what.c_str());
  ++failures;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("df_engine_alone_" + std::to_string(::getpid()));
  fs::create_directories(root / "Scenes");
  std::ofstream(root / "Scenes" / "Alone.json") << R"({"objects": [
    {"name": "Canvas", "components": [{"type": "RectTransform", "sizeDelta": [1080, 1920]}],
     "children": [{"name": "Red", "components": [{"type": "RectTransform", "sizeDelta": [400, 400]},
                                               {"type": "Image", "color": "#FF0000FF"}]}]}]})";

  World::Reset();
  Assets::SetRoot(root);
  SdlBackend backend;
  std::string error;
  Expect(backend.Init(true, &error), "headless backend: " + error);

  SceneManager::Register(0, "Alone", "Scenes/Alone");
  SceneManager::LoadScene(0);
  Probe* probe = nullptr;
  for (int frame = 1; frame <= 5; ++frame) {
    backend.PumpEvents();
    Engine::Frame(1.f / 60.f);
    if (frame == 1) probe = GameObject::Create("Probe")->AddComponent<Probe>();
    backend.Present();
  }

  GameObject* red = GameObject::Find("Red");
  Expect(SceneManager::ActiveSceneName() == "Alone", "the scene asset was not loaded");
  Expect(red != nullptr, "the scene's objects are missing");
  if (red) Expect(red->GetComponent<Component>()->TypeName() == "RectTransform", "component types have no names");
  Expect(probe && probe->starts == 1 && probe->updates == 4 && probe->routineSteps == 4,
         "lifecycle: expected 1 start, 4 updates, 4 routine steps");
  const Color centre = backend.ReadPixel(SdlBackend::HEADLESS_WIDTH / 2, SdlBackend::HEADLESS_HEIGHT / 2);
  Expect(centre.r > 0.9f && centre.g < 0.1f && centre.b < 0.1f, "the red square was not drawn at the centre");

  World::Reset();
  backend.Shutdown();
  fs::remove_all(root);
  if (failures == 0) std::puts("engine alone: linked, loaded a scene, ran 5 frames");
  return failures == 0 ? 0 : 1;
}
