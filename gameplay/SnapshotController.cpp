#include "gameplay/SnapshotController.h"

#include <filesystem>

#include "engine/assets/Assets.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/gesture/GestureLineDrawer.h"
#include "engine/gesture/GestureRecognizer.h"
#include "engine/render/DrawList.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/GameSettings.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/LevelChecker.h"

namespace df {

void SnapshotController::PrepareLevel(GameObject& level) {
  if (auto* base = level.GetComponent<BaseLevel>()) {
    base->CalcLevelCenter();
    base->SetEnabled(false);
  }
  if (auto* drawer = level.GetComponent<GestureLineDrawer>()) drawer->SetEnabled(false);
  for (auto* trigger : level.GetComponentsInChildren<GestureTrigger>(false)) {
    if (!trigger->enabled()) continue;
    trigger->SetEnabled(false);
    for (auto& o : trigger->hideObjects)
      if (o) o->SetActive(false);
    for (auto& o : trigger->showObjects)
      if (o) o->SetActive(true);
  }
}

SnapshotController::Result SnapshotController::Run(const std::string& folder, std::ostream& out) {
  Result result;
  GameSettings* settings = GameSettings::Instance();
  if (!settings) {
    out << "error: no settings '" << GameSettings::SETTINGS_ASSET_PATH << "'\n";
    ++result.failed;
    return result;
  }
  if (!render) {
    Log::Error("Snapshot: nothing to draw the pictures with");
    out << "error: nothing to draw the pictures with\n";
    result.failed = static_cast<int>(settings->levelOrders.size());
    out << "Screenshots done! 0 written, 0 missing, " << result.failed << " failed\n";
    return result;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec)) {
    Log::Error("Snapshot: cannot make the folder '" + folder + "'");
    out << "error: cannot make the folder '" << folder << "'\n";
    result.failed = static_cast<int>(settings->levelOrders.size());
    out << "Screenshots done! 0 written, 0 missing, " << result.failed << " failed\n";
    return result;
  }
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<RectTransform>()->sizeDelta = {1080, 1920};
  // Levels look for the shared recognizer when they wake up.
  GameObject::Create("GestureRecognizer")->AddComponent<GestureRecognizer>();

  for (int32_t asset : settings->levelOrders) {
    const std::string name = LevelAssetNameOf(asset);
    auto prefab = Assets::LoadPrefab("Levels/" + name);
    if (!prefab) {
      Log::Error("Snapshot: level 'Levels/" + name + "' is missing");
      out << "error: level 'Levels/" << name << "' is missing\n";
      ++result.missing;
      continue;
    }
    GameObject* level = Instantiate(*prefab, canvas, false);
    level->name = name;
    level->localScale = level->localScale * scale;
    PrepareLevel(*level);

    auto rt = level->GetComponent<RectTransform>();
    Rect frame = rt ? rt->WorldRect() : Rect{-450, -450, 900, 900};
    DrawList list;
    CanvasRenderer::CollectObject(*level, list, SIZE / std::max(frame.width, frame.height));
    PixelImage img = render(list, frame, SIZE, SIZE, Color::White());
    const std::string file = (std::filesystem::path(folder) / (name + ".png")).string();
    std::string error;
    if (img.Empty() || !img.WritePng(file, &error)) {
      Log::Error("Snapshot: cannot write '" + file + "': " + (img.Empty() ? "nothing was drawn" : error));
      out << "error: cannot write '" << file << "'\n";
      ++result.failed;
    } else {
      out << file << "\n";
      ++result.written;
    }
    level->SetActive(false);
    GameObject::Destroy(level);
    Engine::Frame(0);  // the destroy takes effect before the next level wakes up
  }
  GameObject::Destroy(canvas);
  Log::Info("Screenshots done!");
  out << "Screenshots done! " << result.written << " written, " << result.missing << " missing, " << result.failed
      << " failed\n";
  return result;
}

int RunLevelSnapshots(const std::string& folder, std::ostream& out, PictureRenderer render) {
  const std::string dir = folder.empty() ? (Assets::Root() / SnapshotController::ICON_FOLDER).string() : folder;
  Engine::Reset();
  SnapshotController tool;
  tool.render = std::move(render);
  SnapshotController::Result r = tool.Run(dir, out);
  Engine::Reset();
  return r.Ok() ? 0 : 1;
}

}  // namespace df
