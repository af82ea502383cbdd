#include "platform/desktop/JavaStandIns.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace df {
namespace {

struct Registry {
  std::map<std::string, JavaStandIns::Factory> factories;
  bool enabled = true;
};

// Function-local so static initialisers in other files may register before main.
Registry& R() {
  static Registry r;
  return r;
}

}  // namespace

// A run without the library (--no-ad-library) leaves the next one with it again.
DF_WORLD_PART(JavaStandIns, WorldStage::Platform) { JavaStandIns::SetEnabled(true); }

void JavaStandIns::Register(const std::string& className, Factory factory) {
  R().factories[className] = std::move(factory);
}

void JavaStandIns::Unregister(const std::string& className) { R().factories.erase(className); }

void JavaStandIns::SetEnabled(bool enabled) { R().enabled = enabled; }
bool JavaStandIns::Enabled() { return R().enabled; }

std::vector<std::string> JavaStandIns::Names() {
  std::vector<std::string> out;
  for (const auto& [name, factory] : R().factories) out.push_back(name);
  return out;
}

void JavaStandIns::InstallInto(IJavaBridge& bridge) {
  if (!R().enabled) return;
  for (const auto& [name, factory] : R().factories) {
    // An empty factory counts as one that returned null, and one bad entry does not stop the rest.
    std::shared_ptr<JavaClass> cls = factory ? factory() : nullptr;
    if (!cls || cls->Name() != name) {
      Log::Error("Java stand-in " + name + " did not make a class of that name; skipped");
      continue;
    }
    bridge.RegisterClass(std::move(cls));
  }
}

}  // namespace df
