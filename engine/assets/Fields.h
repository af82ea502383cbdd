#pragma once
// Editor-set fields of a component or asset type, listed once:
//
//   static void Describe(Fields<GestureTrigger>& f) {
//     Trigger::Describe(f);               // a base's fields first
//     f("idGesture", &GestureTrigger::idGesture);
//   }
//
// The list serves the JSON loader, the level checker and tests. A field that is missing from
// the JSON keeps its default; one of the wrong type is logged with asset, object and field and
// keeps its default; an unknown key is logged and ignored.
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/assets/LoadContext.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace df {

using Json = nlohmann::json;

class Prefab;

template <class T>
class Fields;

template <class T, class = void>
struct HasDescribe : std::false_type {};
template <class T>
struct HasDescribe<T, std::void_t<decltype(T::Describe(std::declval<Fields<T>&>()))>> : std::true_type {};

/// Names of an enum's values, for fields written as text: specialise with a `names` array.
template <class E>
struct EnumNames {
  static constexpr const char* const* names = nullptr;
  static constexpr int count = 0;
};

template <class T>
void ApplyFields(T& obj, const Json& j, LoadContext& ctx);

/// Reading one value of type T from JSON. Returns false (after logging) when it cannot.
template <class T, class = void>
struct FieldCodec {
  static bool Read(const Json& j, T& out, LoadContext& ctx, const std::string& field) {
    if constexpr (HasDescribe<T>::value) {
      if (!j.is_object()) {
        ctx.Error(field, "expected an object");
        return false;
      }
      // Messages name the field inside the record: "lines[2].points".
      std::string outer = ctx.fieldPrefix;
      ctx.fieldPrefix += field + ".";
      ApplyFields(out, j, ctx);
      ctx.fieldPrefix = std::move(outer);
      return true;
    } else {
      static_assert(HasDescribe<T>::value, "no JSON codec for this field type");
      return false;
    }
  }
};

template <>
struct FieldCodec<bool> {
  static bool Read(const Json& j, bool& out, LoadContext& ctx, const std::string& field) {
    if (!j.is_boolean()) return ctx.Error(field, "expected true or false"), false;
    out = j.get<bool>();
    return true;
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static bool Read(const Json& j, T& out, LoadContext& ctx, const std::string& field) {
    if (j.is_number_integer()) {
      if (j.is_number_unsigned()) {
        auto v = j.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) return ctx.Error(field, "number out of range"), false;
        out = static_cast<T>(v);
        return true;
      }
      auto v = j.get<int64_t>();
      if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
          (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
        return ctx.Error(field, "number out of range"), false;
      out = static_cast<T>(v);
      return true;
    }
    if (j.is_number_float()) {
      double d = j.get<double>();
      // The range first: converting a double beyond it is undefined. max + 1 is a power of two,
      // exact as a double where max itself may round up to it.
      if (d >= static_cast<double>(std::numeric_limits<T>::min()) &&
          d < static_cast<double>(std::numeric_limits<T>::max()) + 1.0 && d == std::trunc(d)) {
        out = static_cast<T>(d);
        return true;
      }
    }
    ctx.Error(field, "expected a whole number");
    return false;
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static bool Read(const Json& j, T& out, LoadContext& ctx, const std::string& field) {
    if (!j.is_number()) return ctx.Error(field, "expected a number"), false;
    out = j.get<T>();
    return true;
  }
};

template <>
struct FieldCodec<std::string> {
  static bool Read(const Json& j, std::string& out, LoadContext& ctx, const std::string& field) {
    if (j.is_null()) {
      out.clear();
      return true;
    }
    if (!j.is_string()) return ctx.Error(field, "expected a string"), false;
    out = j.get<std::string>();
    return true;
  }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static bool Read(const Json& j, E& out, LoadContext& ctx, const std::string& field) {
    if (j.is_number_integer()) {
      auto v = j.get<int64_t>();
      // Named enumerations are 0..count-1; a number past them would index beyond a table.
      if (EnumNames<E>::names && (j.is_number_unsigned() ? j.get<uint64_t>() >= static_cast<uint64_t>(EnumNames<E>::count)
                                                         : v < 0 || v >= EnumNames<E>::count))
        return ctx.Error(field, "value " + j.dump() + " out of range"), false;
      out = static_cast<E>(v);
      return true;
    }
    if (j.is_string() && EnumNames<E>::names) {
      auto s = j.get<std::string>();
      for (int i = 0; i < EnumNames<E>::count; ++i)
        if (s == EnumNames<E>::names[i]) {
          out = static_cast<E>(i);
          return true;
        }
      return ctx.Error(field, "unknown value '" + s + "'"), false;
    }
    ctx.Error(field, "expected an enumeration value");
    return false;
  }
};

bool ReadFloats(const Json& j, float* out, int minCount, int maxCount, LoadContext& ctx, const std::string& field);

template <>
struct FieldCodec<Vec2> {
  static bool Read(const Json& j, Vec2& out, LoadContext& ctx, const std::string& field) {
    float v[2] = {out.x, out.y};
    if (!ReadFloats(j, v, 2, 2, ctx, field)) return false;
    out = {v[0], v[1]};
    return true;
  }
};

template <>
struct FieldCodec<Vec3> {
  static bool Read(const Json& j, Vec3& out, LoadContext& ctx, const std::string& field) {
    float v[3] = {out.x, out.y, 0};
    if (!ReadFloats(j, v, 2, 3, ctx, field)) return false;
    out = {v[0], v[1], v[2]};
    return true;
  }
};

template <>
struct FieldCodec<Color> {
  static bool Read(const Json& j, Color& out, LoadContext& ctx, const std::string& field);
};

template <>
struct FieldCodec<Rect> {
  static bool Read(const Json& j, Rect& out, LoadContext& ctx, const std::string& field) {
    float v[4] = {};
    if (!ReadFloats(j, v, 4, 4, ctx, field)) return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static bool Read(const Json& j, std::vector<T>& out, LoadContext& ctx, const std::string& field) {
    if (j.is_null()) {
      out.clear();
      return true;
    }
    if (!j.is_array()) return ctx.Error(field, "expected an array"), false;
    out.clear();
    out.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      out.emplace_back();
      // Read each element in place: a reference fix-up keeps the element's address.
      if (!FieldCodec<T>::Read(j[i], out.back(), ctx, field + "[" + std::to_string(i) + "]")) out.pop_back();
    }
    return true;
  }
};

/// Resolves an "@id" to an object or component of the wanted type (null and an error otherwise).
Object* ResolveId(LoadContext& ctx, const std::string& id, const std::string& field);

template <class T>
struct FieldCodec<Ref<T>> {
  static bool Read(const Json& j, Ref<T>& out, LoadContext& ctx, const std::string& field) {
    if (j.is_null()) {
      out.Reset();
      return true;
    }
    if (!j.is_object() || !j.contains("@id") || !j["@id"].is_string())
      return ctx.Error(field, "expected a reference {\"@id\": \"...\"} or null"), false;
    std::string id = j["@id"].get<std::string>();
    // Resolved after the whole tree exists; vectors of references are reserved up front.
    std::string obj = ctx.objectName, comp = ctx.componentType, prefix = ctx.fieldPrefix;
    Ref<T>* target = &out;
    ctx.fixups.push_back([&ctx, target, id, field, obj, comp, prefix] {
      ctx.objectName = obj;
      ctx.componentType = comp;
      ctx.fieldPrefix = prefix;
      Object* o = ResolveId(ctx, id, field);
      if (!o) return;
      T* typed = nullptr;
      if constexpr (std::is_same_v<T, GameObject>) {
        typed = dynamic_cast<GameObject*>(o);
        if (!typed)
          if (auto c = dynamic_cast<Component*>(o)) typed = c->gameObject();
      } else {
        typed = dynamic_cast<T*>(o);
        if (!typed)
          if (auto g = dynamic_cast<GameObject*>(o)) typed = g->GetComponent<T>();
      }
      if (!typed) {
        ctx.Error(field, "'@id' '" + id + "' is not of the expected type");
        return;
      }
      target->Reset(typed);
    });
    return true;
  }
};

/// Prefab references are asset paths ("Prefabs/HintPoint").
std::shared_ptr<const Prefab> LoadPrefabField(const Json& j, LoadContext& ctx, const std::string& field, bool& ok);

template <>
struct FieldCodec<std::shared_ptr<const Prefab>> {
  static bool Read(const Json& j, std::shared_ptr<const Prefab>& out, LoadContext& ctx, const std::string& field) {
    bool ok = true;
    auto p = LoadPrefabField(j, ctx, field, ok);
    if (ok) out = std::move(p);
    return ok;
  }
};

template <class Self>
class Fields {
 public:
  struct Info {
    std::string name;
    std::function<bool(Self&, const Json&, LoadContext&)> read;
  };

  template <class M, class C>
  Fields& operator()(const char* name, M C::*member) {
    static_assert(std::is_base_of_v<C, Self> || std::is_same_v<C, Self>, "member of another type");
    M Self::*m = static_cast<M Self::*>(member);
    std::string n = name;
    _list.push_back({n, [m, n](Self& obj, const Json& j, LoadContext& ctx) {
                       return FieldCodec<M>::Read(j, obj.*m, ctx, n);
                     }});
    return *this;
  }

  const std::vector<Info>& List() const { return _list; }
  const Info* Find(const std::string& name) const {
    for (auto& i : _list)
      if (i.name == name) return &i;
    return nullptr;
  }

 private:
  std::vector<Info> _list;
};

/// The described fields of T (empty when T has no Describe).
template <class T>
const Fields<T>& FieldsOf() {
  static const Fields<T> fields = [] {
    Fields<T> f;
    if constexpr (HasDescribe<T>::value) T::Describe(f);
    return f;
  }();
  return fields;
}

/// Keys of a JSON object that are about the object itself, not fields.
bool IsReservedKey(const std::string& key);

template <class T>
void ApplyFields(T& obj, const Json& j, LoadContext& ctx) {
  const auto& fields = FieldsOf<T>();
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (IsReservedKey(key)) continue;
    const auto* info = fields.Find(key);
    if (!info) {
      ctx.Error(key, "unknown field, ignored");
      continue;
    }
    info->read(obj, it.value(), ctx);
  }
}

}  // namespace df
