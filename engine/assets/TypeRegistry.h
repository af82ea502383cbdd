/*
 * Ties a component type to type-erased functions that create it and fill it from JSON. The macro
 * calls Register during static initialization, which packs them into an Entry for Add; Find hands
 * that entry back.
 */
#pragma once
// One registry of component types: name -> factory and field reader. A component type
// registers itself in its .cpp with DF_REGISTER_COMPONENT(Type).
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets/Fields.h"
#include "engine/core/Component.h"

namespace df {

class TypeRegistry {
 public:
  struct Entry {
    std::string name;
    std::type_index type;
    std::function<std::unique_ptr<Component>()> create;
    std::function<void(Component&, const Json&, LoadContext&)> apply;
    std::vector<std::string> fieldNames;
  };

  template <class T>
  static bool Register(const char* name) {
    std::vector<std::string> names;
    for (auto& f : FieldsOf<T>().List()) names.push_back(f.name);
    // apply casts without a check, so it must be given a component that really is a T, such as one
    // made by the same entry's create.
    Add(Entry{name, std::type_index(typeid(T)), [] { return std::unique_ptr<Component>(new T()); },
              [](Component& c, const Json& j, LoadContext& ctx) { ApplyFields(static_cast<T&>(c), j, ctx); },
              std::move(names)});
    // Returned even for a refused duplicate; the value only lets a static variable's initializer
    // make the call.
    return true;
  }

  static const Entry* Find(const std::string& name);
  static const Entry* Find(std::type_index type);
  static std::string NameOf(const Component& c);

 private:
  static void Add(Entry e);
};

}  // namespace df

// T must be an unqualified name, since it is also pasted into the variable's name.
#define DF_REGISTER_COMPONENT(T) \
  static const bool df_registered_component_##T [[maybe_unused]] = ::df::TypeRegistry::Register<T>(#T)
