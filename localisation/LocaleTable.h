#pragma once
// A language table: key -> text, kept in the order keys were first added (the character list
// for font building walks it in that order). Entries are added or replaced, never removed.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/Fields.h"
#include "localisation/LocaleData.h"

namespace df {

class LocaleTable {
 public:
  /// Adds the entry, or replaces the text of an existing one in place.
  void Set(const std::string& key, std::string text);
  /// The text of a key; null when the table lacks it.
  const std::string* Find(std::string_view key) const;
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  size_t Size() const { return _entries.size(); }
  bool Empty() const { return _entries.empty(); }
  /// Entries in first-added order.
  const std::vector<LocaleData>& Entries() const { return _entries; }
  void Clear();

 private:
  std::vector<LocaleData> _entries;
  std::unordered_map<std::string, size_t> _index;
};

/// Reads a text asset's document: a JSON array of objects with string members "id" and "text".
/// An absent or null "text" becomes " " (one space); an element without "id" (or with a null
/// one) is skipped; other members are ignored. Anything else (not an array, an element that is
/// not an object, an "id" or "text" of another type) makes the whole document malformed: the
/// reason is returned and `out` is left empty, so a broken table is never half-applied.
std::optional<std::string> ParseLocaleEntries(const Json& doc, std::vector<LocaleData>& out);

/// True for an empty text or one made only of white space (Unicode spaces included).
bool IsBlankText(std::string_view text);

}  // namespace df
