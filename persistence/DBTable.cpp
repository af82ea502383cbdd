/*
 * Turns a record class description into lookup lists, converts field values to and from stored
 * text, and holds the records. The constructor gathers the fields first, because loading relies on
 * them; FinishMaking then loads and runs the last construction step. Records are owned by one
 * list, in order, while an index by id points into it, so adding and forgetting must change both
 * together. Text that does not parse gives nullopt, whereas misuse such as a repeated field name
 * throws.
 */
#include "persistence/DBTable.h"

#include <sqlite3.h>

#include <cmath>

#include "persistence/DBException.h"
#include "persistence/SQLiteDB2.h"
#include "persistence/ValueText.h"

namespace df {

DBTable::DBTable(std::shared_ptr<SQLiteDB2> database, std::string tableName, const DBRecordClass& rowType,
                 bool loadFromDisk, bool useTableHash)
    : _database(std::move(database)),
      _tableName(std::move(tableName)),
      _rowType(&rowType),
      _useTableHash(useTableHash),
      _loadFromDisk(loadFromDisk) {
  CollectDbFieldInfos();
}

// OnMade comes last on both paths, so its overrides can work on the records already loaded.
void DBTable::FinishMaking() {
  if (_loadFromDisk)
    LoadDataFromDisk();
  else
    LoadTestData();
  OnMade();
}

// Clearing first makes a repeated call rebuild the lists instead of reporting every name as a
// duplicate. The stored pointers refer to entries of the class descriptions' ownFields, so those
// vectors must not change while the table lives.
void DBTable::CollectDbFieldInfos() {
  _protectedHashFields.clear();
  _fieldNames.clear();
  _fields.clear();
  _fieldsInOrder.clear();
  const std::string maxDateText = ConvertObjectToString(MaxFutureDateTime);
  for (const DBRecordClass* c = _rowType; c; c = c->base) {
    for (const DBFieldInfo& f : c->ownFields) {
      const DBFieldAttribute& a = f.dbFieldAttribute;
      // The check spans the whole chain: a derived class that declares "id" clashes with the one
      // from DBRecord.
      if (_fields.count(a.name))
        throw DBException("DB: stored field name '" + a.name + "' declared twice in " + _rowType->name, SQLITE_MISUSE);
      // The date marker is swapped for real stored text here, so later users of the rollback map
      // need no special case.
      if (a.cheatProtected) _protectedHashFields[a.name] = a.rollbackValue == "MaxDateTime" ? maxDateText : a.rollbackValue;
      _fieldNames.push_back(a.name);
      _fields[a.name] = &f;
      _fieldsInOrder.push_back(&f);
    }
  }
}

const DBFieldInfo* DBTable::Field(std::string_view storedName) const {
  auto it = _fields.find(storedName);
  return it == _fields.end() ? nullptr : it->second;
}

std::unique_ptr<DBRecord> DBTable::MakeRecord() { return _rowType->make(*this); }

std::string DBTable::ConvertObjectToString(const DBFieldValue& value) {
  struct Visitor {
    std::string operator()(bool v) const { return ValueText::FormatBool(v); }
    std::string operator()(int32_t v) const { return ValueText::FormatInt(v); }
    std::string operator()(int64_t v) const { return ValueText::FormatInt(v); }
    std::string operator()(float v) const { return ValueText::FormatFloat(v); }
    std::string operator()(double v) const { return ValueText::FormatDouble(v); }
    std::string operator()(const DBString& v) const {
      // No text can stand for a missing string, since an empty text reads back as an empty string
      // with a value.
      if (!v) throw DBException("DB: a string without a value has no stored text", SQLITE_MISUSE);
      return *v;
    }
    std::string operator()(const DateTime& v) const { return ValueText::FormatDouble(ConvertToUnixTimestamp(v)); }
    std::string operator()(const SafeInt& v) const { return v.ToString(); }
    std::string operator()(const SafeLong& v) const { return v.ToString(); }
    std::string operator()(const SafeFloat& v) const { return v.ToString(); }
  };
  return std::visit(Visitor{}, value);
}

std::optional<DBFieldValue> DBTable::ConvertStringToValue(std::string_view text, DBFieldType type) {
  // Passes a failed parse through as nullopt; otherwise it names the variant alternative
  // explicitly, so no implicit conversion can select another numeric type.
  auto wrap = [](auto v) -> std::optional<DBFieldValue> {
    if (!v) return std::nullopt;
    return DBFieldValue(std::in_place_type<std::decay_t<decltype(*v)>>, *v);
  };
  switch (type) {
    case DBFieldType::Bool: return wrap(ValueText::ParseBool(text));
    case DBFieldType::Int32: return wrap(ValueText::ParseInt32(text));
    case DBFieldType::Int64: return wrap(ValueText::ParseInt64(text));
    case DBFieldType::Float: return wrap(ValueText::ParseFloat(text));
    case DBFieldType::Double: return wrap(ValueText::ParseDouble(text));
    // Text always reads as a string, so this case cannot fail, and empty text gives an empty
    // string rather than nullopt.
    case DBFieldType::String: return DBFieldValue(std::in_place_type<DBString>, std::string(text));
    case DBFieldType::DateTime: {
      auto seconds = ValueText::ParseDouble(text);
      if (!seconds) return std::nullopt;
      return wrap(ConvertFromUnixTimestamp(*seconds));
    }
    case DBFieldType::SafeInt: {
      auto v = ValueText::ParseInt32(text);
      if (!v) return std::nullopt;
      return DBFieldValue(std::in_place_type<SafeInt>, *v);
    }
    case DBFieldType::SafeLong: {
      auto v = ValueText::ParseInt64(text);
      if (!v) return std::nullopt;
      return DBFieldValue(std::in_place_type<SafeLong>, *v);
    }
    case DBFieldType::SafeFloat: {
      auto v = ValueText::ParseFloat(text);
      if (!v) return std::nullopt;
      return DBFieldValue(std::in_place_type<SafeFloat>, *v);
    }
  }
  return std::nullopt;
}

double DBTable::ConvertToUnixTimestamp(const DateTime& dateTime) {
  return static_cast<double>(dateTime.Ticks()) / TimeSpan::TicksPerSecond;
}

// Works in whole milliseconds, so finer ticks do not survive a round trip. For example, 1.2346 s
// becomes 1234.6 + 0.5 = 1235.1, is cut to 1235 ms and gives 12,350,000 ticks.
std::optional<DateTime> DBTable::ConvertFromUnixTimestamp(double timestamp) {
  constexpr double kMaxMillis = 315537897600000.0;  // 10000 years
  if (std::isnan(timestamp)) return std::nullopt;
  double millis = timestamp * 1000 + (timestamp >= 0 ? 0.5 : -0.5);
  // Must precede the cast, because converting a double beyond the int64_t range is undefined.
  // Infinities fail this test too.
  if (!(millis > -kMaxMillis && millis < kMaxMillis)) return std::nullopt;
  int64_t ticks = static_cast<int64_t>(millis) * TimeSpan::TicksPerMillisecond;
  // Negative input is refused only once it rounds to a full millisecond: -0.0004 s becomes tick 0,
  // but -0.001 s gives nullopt.
  if (ticks < 0 || ticks > DateTime::MaxTicks) return std::nullopt;
  return DateTime(ticks, DateTimeKind::Unspecified);
}

DBRecord* DBTable::GetRecordById(int32_t id) const {
  auto it = _recordById.find(id);
  return it == _recordById.end() ? nullptr : it->second;
}

// The record's id must be set before the call, as the index is keyed on it and does not follow
// later changes. On a duplicate the first record stays and the argument is destroyed on return.
DBRecord* DBTable::AddRecord(std::unique_ptr<DBRecord> record) {
  if (auto it = _recordById.find(record->id); it != _recordById.end()) return it->second;
  DBRecord* raw = record.get();
  _recordById[raw->id] = raw;
  _records.push_back(std::move(record));
  return raw;
}

void DBTable::ForgetRecord(int32_t id) {
  auto it = _recordById.find(id);
  if (it == _recordById.end()) return;
  DBRecord* raw = it->second;
  _recordById.erase(it);
  // Compares addresses only; erasing the owning pointer destroys the record, so pointers to it
  // held elsewhere become invalid.
  std::erase_if(_records, [raw](const std::unique_ptr<DBRecord>& r) { return r.get() == raw; });
}

void DBTable::ForgetAllRecords() {
  _recordById.clear();
  _records.clear();
}

}  // namespace df
