/*
 * Keeps the one set of tables behind component lookup: Add stores an entry and indexes it by name
 * and by C++ type, and both Find overloads return pointers into that store.
 */
#include "engine/assets/TypeRegistry.h"

#include <map>

#include "engine/core/Log.h"

namespace df {
namespace {
struct RegistryState {
  std::vector<std::unique_ptr<TypeRegistry::Entry>> entries;
  std::map<std::string, TypeRegistry::Entry*> byName;
  std::map<std::type_index, TypeRegistry::Entry*> byType;
};
// Built on first use, so a registration run by another file's static initializer finds it ready
// whatever the order.
RegistryState& S() {
  static RegistryState* s = new RegistryState();
  return *s;
}
}  // namespace

void TypeRegistry::Add(Entry e) {
  auto& s = S();
  if (s.byName.count(e.name)) {
    Log::Error("Component type '" + e.name + "' registered twice");
    return;
  }
  // Each entry has its own allocation, so the pointers in both maps stay good when the vector
  // grows.
  s.entries.push_back(std::make_unique<Entry>(std::move(e)));
  auto* p = s.entries.back().get();
  s.byName[p->name] = p;
  // emplace keeps the first entry if one type is registered under two names.
  s.byType.emplace(p->type, p);
}

const TypeRegistry::Entry* TypeRegistry::Find(const std::string& name) {
  auto it = S().byName.find(name);
  return it == S().byName.end() ? nullptr : it->second;
}

const TypeRegistry::Entry* TypeRegistry::Find(std::type_index type) {
  auto it = S().byType.find(type);
  return it == S().byType.end() ? nullptr : it->second;
}

std::string TypeRegistry::NameOf(const Component& c) {
  if (auto e = Find(std::type_index(typeid(c)))) return e->name;
  return typeid(c).name();
}

}  // namespace df
