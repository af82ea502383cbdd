/*
 * Feeds arbitrary bytes to the engine's parsers and loaders and discards what they produce, so a
 * run is of interest when the code crashes or trips a check. Setup has to run before the targets,
 * because it puts fakes in place of the platform services. The JSON targets share one tolerant
 * parser, and those that build objects or settings finish by resetting the engine before the next
 * input.
 */
#include "fuzz/FuzzTargets.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/LoadContext.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Engine.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/PixelImage.h"
#include "engine/render/SvgImage.h"
#include "gameplay/AudioSettings.h"
#include "gameplay/GameSettings.h"
#include "gameplay/IQLevelSettings.h"
#include "gameplay/LevelChecker.h"
#include "services/AnalyticsSettings.h"
#include "services/Constants.h"
#include "platform/Platform.h"
#include "platform/fakes/FakeAppInfo.h"
#include "platform/fakes/FakeHaptics.h"
#include "platform/fakes/FakeJavaBridge.h"
#include "platform/fakes/FakeLocalNotifications.h"
#include "platform/fakes/FakeUrlOpener.h"
#include "platform/fakes/FakeWebRequests.h"

namespace df::fuzz {
namespace {

std::optional<Json> ParseJson(std::string_view bytes) {
  // With exceptions off, malformed text comes back as a discarded value, which becomes nullopt
  // here instead of a throw.
  Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

// Built objects wake up in the scene and go again; no frame runs, so no component's Start
// reaches for the disk, the network or a browser.
void Drop() { Engine::Reset(); }

}  // namespace

void Setup() {
  // Later calls return at once, so the fakes from the first call stay installed.
  static bool done = false;
  if (done) return;
  done = true;
  Log::SetConsole(false);
  // Nothing a fuzzed component wakes may touch the player's own folders or devices.
  Platform::Install(std::make_unique<FakeAppInfo>());
  Platform::Install(std::make_unique<FakeUrlOpener>());
  Platform::Install(std::make_unique<FakeHaptics>());
  Platform::Install(std::make_unique<FakeLocalNotifications>());
  Platform::Install(std::make_unique<FakeWebRequests>());
  Platform::Install(std::make_unique<FakeJavaBridge>());
#ifdef DF_SOURCE_ASSETS
  Assets::SetRoot(DF_SOURCE_ASSETS);
#endif
}

void PrefabInput(std::string_view bytes) {
  auto j = ParseJson(bytes);
  if (!j) return;
  // Only unparsable text has been turned away: a bare number or an array goes on to the prefab
  // code too.
  Prefab prefab("Fuzz/Prefab", std::move(*j));
  (void)prefab.Name();
  (void)prefab.RootHasComponent("BaseLevel");
  Instantiate(prefab);
  Drop();
}

void SceneInput(std::string_view bytes) {
  auto j = ParseJson(bytes);
  if (!j) return;
  Scene& scene = Engine::NewActiveScene("Fuzz", 1);
  BuildScene(*j, "Fuzz/Scene", scene);
  Drop();
}

void ScriptInput(std::string_view bytes) {
  std::vector<ScriptedInput::Entry> entries;
  std::string error;
  ScriptedInput::Parse(std::string(bytes), &entries, &error, "fuzz script");
}

void FormatInput(std::string_view bytes) {
  // The first line is the format and the remainder feeds the arguments. Without a newline,
  // substr(0, npos) takes the whole input as the format and the remainder is empty.
  const size_t nl = bytes.find('\n');
  const std::string_view format = bytes.substr(0, nl);
  const std::string_view rest = nl == std::string_view::npos ? std::string_view() : bytes.substr(nl + 1);
  std::vector<FormatArg> args;
  int64_t i = 0;
  double d = 0;
  if (!rest.empty()) {
    // The copy is capped at the bytes present, so a short input is not read past its end; bytes
    // not filled stay zero. The integer and the double are built from the same bytes.
    std::memcpy(&i, rest.data(), std::min(rest.size(), sizeof i));
    std::memcpy(&d, rest.data(), std::min(rest.size(), sizeof d));
  }
  args.emplace_back(i);
  args.emplace_back(d);
  args.emplace_back(std::string(rest));
  args.emplace_back(static_cast<int64_t>(rest.size()));
  (void)FormatArgs(format, args);
  // The remainder is used twice: as argument data above and as the second operand here.
  for (const auto& a : args) (void)FormatValue(a, rest);
}

void SvgInput(std::string_view bytes) {
  std::string error;
  const Vec2 native = svg::NativeSize(bytes, &error);
  // Drawing goes on only past a size that is not zero or negative in either direction.
  if (native.x <= 0 || native.y <= 0) return;
  (void)svg::Rasterise(bytes, native, 48, 48, &error);
}

void PngInput(std::string_view bytes) {
  std::string error;
  (void)PixelImage::DecodePng(bytes, &error);
}

namespace {
// Fixups run after the fields are read, since they may point into the object; the shared pointer
// keeps it at one address meanwhile.
template <class T>
std::shared_ptr<T> ReadSettings(const Json& j) {
  auto settings = std::make_shared<T>();
  LoadContext ctx{"Fuzz/Settings"};
  ApplyFields(*settings, j, ctx);
  ctx.RunFixups();
  return settings;
}
}  // namespace

void SettingsInput(std::string_view bytes) {
  auto j = ParseJson(bytes);
  // The settings are read by key, so other JSON values stop here.
  if (!j || !j->is_object()) return;
  // The same object is read as five settings types in turn, so one input exercises five field
  // tables.
  const auto game = ReadSettings<GameSettings>(*j);
  (void)CheckSettings(*game);
  (void)game->GetIndexByLevelNumber(1);
  (void)ReadSettings<AudioSettings>(*j);
  (void)ReadSettings<AnalyticsSettings>(*j);
  (void)ReadSettings<Constants>(*j);
  (void)ReadSettings<IQLevelSettings>(*j);
  Drop();
}

}  // namespace df::fuzz
