#pragma once
// Records of the player tables and the declarations of their stored fields.
//
// C++ has no field reflection, so each record class lists its stored fields once, in
// declaration order, in a table of accessors (its DBRecordClass):
//
//   const DBRecordClass& UserHelpLevelRecord::Class() {
//     static const DBRecordClass c = DBRecordClass::Of<UserHelpLevelRecord, WriteableDBRecord>(
//         "UserHelpLevelRecord", [](DBFields<UserHelpLevelRecord>& f) {
//           f.Add("count", &UserHelpLevelRecord::count, DBFieldAttribute("count"));
//         });
//     return c;
//   }
//
// Tables walk a class's own fields first, then its base classes' (so `id` comes last).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "persistence/DateTime.h"
#include "persistence/SafeNumber.h"

namespace df {

class DBTable;
class DBRecord;

/// Storage declaration of one field.
struct DBFieldAttribute {
  /// Unprotected, empty rollback text.
  explicit DBFieldAttribute(std::string storedName) : name(std::move(storedName)) {}
  DBFieldAttribute(std::string storedName, bool isProtected, std::string rollback)
      : name(std::move(storedName)), cheatProtected(isProtected), rollbackValue(std::move(rollback)) {}

  /// Stored field name (may differ from the member's own name).
  std::string name;
  /// Guarded by an integrity hash row.
  bool cheatProtected = false;
  /// Stored text that replaces the value when its hash fails; "MaxDateTime" means MaxFutureDateTime.
  std::string rollbackValue;
};

/// Field types a record may store; a string field without a value is std::nullopt ("no string").
// The Safe* kinds are named after the masked types they store.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class DBFieldType { Bool, Int32, Int64, Float, Double, String, DateTime, SafeInt, SafeLong, SafeFloat };
#pragma GCC diagnostic pop
using DBString = std::optional<std::string>;
using DBFieldValue =
    std::variant<bool, int32_t, int64_t, float, double, DBString, DateTime, SafeInt, SafeLong, SafeFloat>;

/// Reads and writes one member of a record generically.
struct DBFieldAccessor {
  std::string memberName;
  DBFieldType type;
  std::function<DBFieldValue(const DBRecord&)> get;
  std::function<void(DBRecord&, DBFieldValue)> set;
};

/// A field accessor with its storage declaration.
struct DBFieldInfo {
  DBFieldAccessor info;
  DBFieldAttribute dbFieldAttribute;
};

template <class R>
class DBFields;

/// The run-time description of a record class: its own declared fields, its base class and
/// how to make an instance for a table.
class DBRecordClass {
 public:
  std::string name;
  const DBRecordClass* base = nullptr;
  std::vector<DBFieldInfo> ownFields;
  std::function<std::unique_ptr<DBRecord>(DBTable&)> make;

  /// The class of record type R deriving from Base; `describe` lists R's own fields.
  template <class R, class Base>
  static DBRecordClass Of(std::string name, void (*describe)(DBFields<R>&));
};

template <class V>
constexpr DBFieldType FieldTypeOf() {
  if constexpr (std::is_same_v<V, bool>) return DBFieldType::Bool;
  else if constexpr (std::is_same_v<V, int32_t>) return DBFieldType::Int32;
  else if constexpr (std::is_same_v<V, int64_t>) return DBFieldType::Int64;
  else if constexpr (std::is_same_v<V, float>) return DBFieldType::Float;
  else if constexpr (std::is_same_v<V, double>) return DBFieldType::Double;
  else if constexpr (std::is_same_v<V, DBString>) return DBFieldType::String;
  else if constexpr (std::is_same_v<V, DateTime>) return DBFieldType::DateTime;
  else if constexpr (std::is_same_v<V, SafeInt>) return DBFieldType::SafeInt;
  else if constexpr (std::is_same_v<V, SafeLong>) return DBFieldType::SafeLong;
  else if constexpr (std::is_same_v<V, SafeFloat>) return DBFieldType::SafeFloat;
  else static_assert(sizeof(V) == 0, "not a storable field type");
}

/// Builder for a record class's own field list.
template <class R>
class DBFields {
 public:
  explicit DBFields(std::vector<DBFieldInfo>& out) : _out(out) {}

  template <class V>
  DBFields& Add(std::string memberName, V R::*member, DBFieldAttribute attribute) {
    DBFieldAccessor a{std::move(memberName), FieldTypeOf<V>(),
                      [member](const DBRecord& r) {
                        return DBFieldValue(std::in_place_type<V>, static_cast<const R&>(r).*member);
                      },
                      [member](DBRecord& r, DBFieldValue v) { static_cast<R&>(r).*member = std::get<V>(std::move(v)); }};
    _out.push_back(DBFieldInfo{std::move(a), std::move(attribute)});
    return *this;
  }

 private:
  std::vector<DBFieldInfo>& _out;
};

template <class R, class Base>
DBRecordClass DBRecordClass::Of(std::string name, void (*describe)(DBFields<R>&)) {
  DBRecordClass c;
  c.name = std::move(name);
  c.base = &Base::Class();
  DBFields<R> fields(c.ownFields);
  if (describe) describe(fields);
  c.make = [](DBTable& table) -> std::unique_ptr<DBRecord> { return std::make_unique<R>(table); };
  return c;
}

/// Base of every record: the key within its table and the table that made it.
class DBRecord {
 public:
  explicit DBRecord(DBTable& parentTable) : _parentTable(&parentTable) {}
  virtual ~DBRecord() = default;

  /// Member-wise copy (same table, same id).
  virtual std::unique_ptr<DBRecord> Clone() const { return std::unique_ptr<DBRecord>(new DBRecord(*this)); }
  DBTable& ParentTable() const { return *_parentTable; }

  /// Declares `id` (stored name "id").
  static const DBRecordClass& Class();

  /// The record's key, unique within its table; stored as the field "id".
  int32_t id = 0;

 protected:
  DBRecord(const DBRecord&) = default;
  DBRecord& operator=(const DBRecord&) = default;

  DBTable* _parentTable;
};

}  // namespace df
