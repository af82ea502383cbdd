#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace df {
namespace {
struct Part {
  std::string name;
  WorldStage stage;
  World::ResetFn reset;
};
std::vector<Part>& Parts() {
  // Never freed: parts register from static initialisers in any order.
  static auto* parts = new std::vector<Part>();
  return *parts;
}
}  // namespace

DF_WORLD_PART(Engine, WorldStage::Objects) { Engine::Reset(); }

void World::AddPart(const char* name, WorldStage stage, ResetFn reset) {
  auto& parts = df::Parts();
  // Stable by stage, so the order within a stage is the order of joining.
  auto at = std::upper_bound(parts.begin(), parts.end(), stage, [](WorldStage s, const Part& p) { return s < p.stage; });
  parts.insert(at, Part{name, stage, reset});
}

void World::Reset() {
  // A copy: a reset may load a settings asset again, which joins it (once, harmlessly).
  const auto parts = df::Parts();
  for (const auto& p : parts) p.reset();
}

std::vector<std::string> World::Parts() {
  std::vector<std::string> names;
  for (const auto& p : df::Parts()) names.push_back(p.name);
  return names;
}

}  // namespace df
