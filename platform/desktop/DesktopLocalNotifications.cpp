/*
 * Keeps the notification schedule as one JSON file that is read whole, changed as a list and
 * written back whole. Each change takes its list from Current() and hands the result to Store().
 * Outside a batch these go straight to the file; between BeginChanges() and EndChanges() they work
 * on _batch, and the file is written when the outermost batch closes. Entries are checked field by
 * field on reading, so a damaged one is skipped without losing the others.
 */
#include "platform/desktop/DesktopLocalNotifications.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "platform/Platform.h"
#include "engine/core/Files.h"

namespace df {
namespace {

using json = nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::system_clock;

constexpr int FORMAT_VERSION = 1;

json ToJson(const ScheduledNotification& n) {
  // The cast drops what is finer than a millisecond, so an entry read back can be due slightly
  // earlier than the one that was added.
  int64_t dueMs = std::chrono::duration_cast<milliseconds>(n.due.time_since_epoch()).count();
  return json{{"id", n.id},
              {"title", n.title},
              {"message", n.message},
              {"dueUnixMs", dueMs},
              {"color", {n.color.r, n.color.g, n.color.b, n.color.a}},
              {"sound", n.soundName}};
}

// Checks everything before the first assignment, so a refused entry leaves `n` untouched. The type
// checks also matter because get() throws on a value of the wrong type.
bool FromJson(const json& j, ScheduledNotification& n) {
  if (!j.is_object()) return false;
  auto id = j.find("id");
  auto title = j.find("title");
  auto message = j.find("message");
  auto due = j.find("dueUnixMs");
  auto color = j.find("color");
  auto sound = j.find("sound");
  if (id == j.end() || !id->is_number_integer() || title == j.end() || !title->is_string() ||
      message == j.end() || !message->is_string() || due == j.end() || !due->is_number_integer() ||
      color == j.end() || !color->is_array() || color->size() != 4 || sound == j.end() || !sound->is_string())
    return false;
  for (const auto& c : *color) {
    if (!c.is_number()) return false;
  }
  // The clock counts in finer steps than milliseconds: a time beyond its range (some 292 years
  // from 1970) would overflow on the way in.
  constexpr int64_t kMaxMs = std::chrono::duration_cast<milliseconds>(system_clock::duration::max()).count();
  // Large positive numbers are compared while still unsigned. Converted directly,
  // 18446744073709551615 would turn into -1 and pass as a time just before 1970; here it becomes
  // kMaxMs + 1, which the range check refuses.
  const int64_t dueMs = due->is_number_unsigned() && due->get<uint64_t>() > static_cast<uint64_t>(kMaxMs)
                            ? kMaxMs + 1
                            : due->get<int64_t>();
  if (dueMs > kMaxMs || dueMs < -kMaxMs) return false;
  n.id = id->get<int>();
  n.title = title->get<std::string>();
  n.message = message->get<std::string>();
  n.due = system_clock::time_point(milliseconds(dueMs));
  n.color = Color((*color)[0].get<float>(), (*color)[1].get<float>(), (*color)[2].get<float>(),
                  (*color)[3].get<float>());
  n.soundName = sound->get<std::string>();
  return true;
}

}  // namespace

DesktopLocalNotifications::DesktopLocalNotifications(std::string dataDir, Clock clock)
    : _dataDir(std::move(dataDir)), _clock(clock ? std::move(clock) : Clock([] { return system_clock::now(); })) {}

std::filesystem::path DesktopLocalNotifications::FilePath() const {
  std::filesystem::path dir = _dataDir.empty() ? Platform::App().PersistentDataPath() : _dataDir;
  return dir / FILE_NAME;
}

// Reads the file even while a batch is open, so changes waiting in _batch do not show here until
// they are stored.
std::vector<ScheduledNotification> DesktopLocalNotifications::Scheduled() const {
  auto path = FilePath();
  std::string error;
  auto text = files::Read(path, &error);
  if (!text) {
    if (!error.empty()) Log::Error("Cannot read the notification schedule: " + error);
    return {};
  }
  json doc = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  auto list = doc.is_object() ? doc.find("notifications") : doc.end();
  // The order matters: `list` may be dereferenced for is_array() just when the tests before it
  // have shown that it points at a field.
  if (doc.is_discarded() || !doc.is_object() || list == doc.end() || !list->is_array()) {
    Log::Error("Notification schedule " + path.string() + " is damaged; treating it as empty");
    return {};
  }
  std::vector<ScheduledNotification> out;
  for (const auto& item : *list) {
    ScheduledNotification n;
    if (FromJson(item, n)) {
      out.push_back(std::move(n));
    } else {
      // The next change made from this list writes the file without the skipped entry.
      Log::Error("Skipping a damaged entry of the notification schedule " + path.string());
    }
  }
  return out;
}

// Returns a copy, so callers can edit it freely; nothing changes until they pass it to Store().
std::vector<ScheduledNotification> DesktopLocalNotifications::Current() const {
  return _batchDepth > 0 ? _batch : Scheduled();
}

void DesktopLocalNotifications::BeginChanges() {
  // An inner batch joins the outer one: reading the file again here would throw away the changes
  // already collected.
  if (_batchDepth++ > 0) return;
  _batch = Scheduled();
  _batchDirty = false;
}

void DesktopLocalNotifications::EndChanges() {
  // A call without a matching BeginChanges() is ignored. With two nested batches the depth goes 2,
  // 1, 0, and the write happens at 0. The depth must reach zero before Store() is called, or
  // Store() would put the list back into the batch instead of the file.
  if (_batchDepth == 0 || --_batchDepth > 0) return;
  // A batch that changed nothing leaves the file alone.
  if (_batchDirty) Store(_batch);
  _batch.clear();
  _batchDirty = false;
}

void DesktopLocalNotifications::Store(const std::vector<ScheduledNotification>& list) {
  if (_batchDepth > 0) {
    if (&list != &_batch) _batch = list;
    _batchDirty = true;
    return;
  }
  ++_writes;
  // The explicit empty array makes a cleared schedule read "notifications": []. A null there would
  // be taken for damage by Scheduled().
  json doc{{"version", FORMAT_VERSION}, {"notifications", json::array()}};
  for (const auto& n : list) doc["notifications"].push_back(ToJson(n));
  // Texts come from translations; a bad byte is replaced rather than aborting the write.
  std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace);
  std::string error;
  auto path = FilePath();
  // The result is passed over because the write below reports its own error.
  files::CreateDirectories(path.parent_path(), nullptr);
  if (!files::WriteAtomic(path, text + "\n", &error))
    Log::Error("Cannot save the notification schedule: " + error);
}

// Does not read the old schedule, so it also replaces a damaged file with an empty one. Inside a
// batch it empties _batch, and later additions start from there.
void DesktopLocalNotifications::CancelAllLocalNotification() { Store({}); }

void DesktopLocalNotifications::AddNotification(int id, const std::string& title, const std::string& message,
                                                Delay delay, Color color, const std::string& soundName) {
  // A thousand years is far past any reminder and keeps the time arithmetic from overflowing.
  constexpr double MAX_DELAY_SECONDS = 1000.0 * 365 * 24 * 3600;
  if (!std::isfinite(delay.count()) || std::abs(delay.count()) > MAX_DELAY_SECONDS) {
    Log::Error("Notification " + std::to_string(id) + " has no valid delay; not scheduled");
    return;
  }
  ScheduledNotification n{id, title, message,
                          _clock() + std::chrono::round<milliseconds>(delay), color, soundName};
  auto list = Current();
  // An id already in the schedule is replaced where it stands: adding 2 again to 1, 2, 3 keeps
  // that order. New ids go to the end.
  auto it = std::find_if(list.begin(), list.end(), [id](const auto& e) { return e.id == id; });
  if (it != list.end()) {
    *it = std::move(n);
  } else {
    list.push_back(std::move(n));
  }
  Store(list);
}

void DesktopLocalNotifications::RemoveNotification(int id) {
  auto list = Current();
  auto end = std::remove_if(list.begin(), list.end(), [id](const auto& e) { return e.id == id; });
  // An unknown id ends here, so it causes no write and does not mark an open batch as changed.
  if (end == list.end()) return;
  list.erase(end, list.end());
  Store(list);
}

}  // namespace df
