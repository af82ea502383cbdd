/*
 * Stores texts in a vector for stable order, with a hash map from key to vector position for
 * look-ups, and turns a JSON document into entries for such a table. Parsing builds a separate
 * list first, so the caller merges either a whole document or nothing. The blank test decodes
 * UTF-8 because wide spaces take several bytes.
 */
#include "localisation/LocaleTable.h"

namespace df {

// The map holds positions, which stay valid because single entries are not erased; removing one
// would shift all that follow.
void LocaleTable::Set(const std::string& key, std::string text) {
  if (auto it = _index.find(key); it != _index.end()) {
    _entries[it->second].Text = std::move(text);
    return;
  }
  _index.emplace(key, _entries.size());
  _entries.push_back({key, std::move(text)});
}

// The pointer goes into the vector, so adding a key or clearing the table can invalidate it; copy
// the text to keep it.
const std::string* LocaleTable::Find(std::string_view key) const {
  auto it = _index.find(std::string(key));
  return it == _index.end() ? nullptr : &_entries[it->second].Text;
}

void LocaleTable::Clear() {
  _entries.clear();
  _index.clear();
}

// Repeated ids are all kept in document order, so when the caller passes them to Set one by one,
// the last text wins.
std::optional<std::string> ParseLocaleEntries(const Json& doc, std::vector<LocaleData>& out) {
  out.clear();
  if (!doc.is_array()) return std::string("expected a JSON array of {\"id\", \"text\"} objects");
  std::vector<LocaleData> parsed;
  parsed.reserve(doc.size());
  for (size_t i = 0; i < doc.size(); ++i) {
    const Json& e = doc[i];
    const std::string where = "element " + std::to_string(i);
    if (!e.is_object()) return where + " is not an object";
    auto id = e.find("id");
    auto text = e.find("text");
    if (id != e.end() && !id->is_null() && !id->is_string()) return where + ": \"id\" is not a string";
    if (text != e.end() && !text->is_null() && !text->is_string()) return where + ": \"text\" is not a string";
    if (id == e.end() || id->is_null()) continue;
    // A missing text still makes an entry: blank, so the English text stands in for it.
    std::string value = text == e.end() || text->is_null() ? std::string(" ") : text->get<std::string>();
    parsed.push_back({id->get<std::string>(), std::move(value)});
  }
  out = std::move(parsed);
  return std::nullopt;
}

namespace {
// Decodes one UTF-8 code point at s[i]; advances i. Malformed bytes read as themselves.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (len == 1 || i + len > s.size()) {
    ++i;
    return b;
  }
  // The mask keeps the lead byte's payload bits, and each further byte adds six. E3 80 80 gives 3,
  // then 0xC0, then 0x3000, which IsSpace accepts.
  char32_t cp = b & (0xFF >> (len + 1));
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

bool IsSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}
}  // namespace

bool IsBlankText(std::string_view text) {
  for (size_t i = 0; i < text.size();)
    if (!IsSpace(NextCodePoint(text, i))) return false;
  return true;
}

}  // namespace df
