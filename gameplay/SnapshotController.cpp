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
#include "gameplay/Changer.h"
#include "gameplay/GameSettings.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/LevelChecker.h"

namespace df {

namespace {
// Every changer that can still act has acted: done, or waiting for triggers that will not move.
bool ChangersSettled(GameObject& level) {
  for (auto* ch : level.GetComponentsInChildren<Changer>(false))
    if (ch->enabled() && !ch->Complete() && ch->Ready()) return false;
  return true;
}
}  // namespace

void SnapshotController::PrepareLevel(GameObject& level) {
  auto* base = level.GetComponent<BaseLevel>();
  if (base) {
    base->CalcLevelCenter();
    base->SetEnabled(false);
  }
  if (auto* drawer = level.GetComponent<GestureLineDrawer>()) drawer->SetEnabled(false);
  // The level's counters and changers start listening to its triggers.
  Engine::Frame(0);
  // The picture is the finished one: each active trigger is solved, and what counters and
  // changers do after it is run to its end in game time (the hen stops crying). A trigger a
  // change reveals is solved in its turn. A level that any one shape wins is finished by the first.
  const bool any = base && base->completeType == CompleteTypes::Any;
  std::vector<Ref<GestureTrigger>> done;
  for (int round = 0; round < 16; ++round) {
    if (any && !done.empty()) break;
    std::vector<Ref<GestureTrigger>> solved;
    for (auto* trigger : level.GetComponentsInChildren<GestureTrigger>(false))
      if (trigger->enabled() && !trigger->Complete()) solved.emplace_back(trigger);
    if (any && solved.size() > 1) solved.resize(1);
    if (solved.empty()) break;
    for (auto& trigger : solved) {
      trigger->SetEnabled(false);
      for (auto& o : trigger->hideObjects)
        if (o) o->SetActive(false);
      for (auto& o : trigger->showObjects)
        if (o) o->SetActive(true);
    }
    for (auto& trigger : solved)
      if (trigger) trigger->SetComplete();
    for (float t = 0; t < SETTLE_SECONDS && !ChangersSettled(level); t += SETTLE_STEP) Engine::Frame(SETTLE_STEP);
    done.insert(done.end(), solved.begin(), solved.end());
  }
  if (!ChangersSettled(level))
    Log::Error("Snapshot: " + level.name + " still changes after " + std::to_string(SETTLE_SECONDS) + " s");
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
  auto* canvasRect = canvas->AddComponent<RectTransform>();
  canvasRect->sizeDelta = {1080, 1920};
  // Changes that outlive their changer run here, as on the game's window manager.
  Engine::SetLongLivedHost(canvasRect);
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
  Engine::SetLongLivedHost(nullptr);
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
