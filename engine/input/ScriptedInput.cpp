/*
 * Plays input into Input's queue by frame number. Parse checks JSON text and yields entries,
 * LoadEntries sorts them and makes them the current script, and Feed, registered as an Input
 * feeder, hands each due entry to Play at the start of a frame. Play is also the way in for input
 * sent directly, without a script. A click spans two frames, so its release waits in the shared
 * Script until Feed finds it due.
 */
#include "engine/input/ScriptedInput.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/core/World.h"

namespace df {
namespace {
using Json = nlohmann::json;

struct Script {
  bool loaded = false;
  std::vector<ScriptedInput::Entry> entries;  // sorted by frame, file order kept within a frame
  size_t next = 0;
  struct Release {
    int64_t frame;
    Vec2 position;
  };
  std::vector<Release> releases;  // click releases still to come
  bool feeding = false;           // inside the feeder: queued input applies this frame
};
Script& S() {
  static Script s;
  return s;
}

// Constant-initialised, so the UI layer may set it from a static initialiser.
ScriptedInput::ClickCentre clickCentre = nullptr;

bool Fail(std::string* error, const std::string& msg) {
  if (error) *error = msg;
  return false;
}

// The frame in which input queued right now is applied.
int64_t ApplyFrame() { return S().feeding ? Time::frameCount : Time::frameCount + 1; }

// Presses the mouse at the object's current place on screen and books the release for one frame
// later. In the feeder at frame 20, the press applies in 20 and the release in 21; called outside
// it during frame 20, they fall in 21 and 22. When the object cannot be placed, the click is
// logged and dropped, and playback goes on.
void Click(const ScriptedInput::Entry& e) {
  GameObject* obj = GameObject::Find(e.object);
  std::string where = "input script, frame " + std::to_string(ApplyFrame()) + ": click on '" + e.object + "'";
  if (!obj) {
    Log::Error(where + ": no active object of that name, skipped");
    return;
  }
  if (!clickCentre) {
    Log::Error(where + ": nothing places clicks on objects (no UI layer), skipped");
    return;
  }
  const std::optional<Vec2> centre = clickCentre(*obj);
  if (!centre) {
    Log::Error(where + ": the object has no RectTransform, skipped");
    return;
  }
  Vec2 p = Camera::Main().WorldToScreenPoint(Vec3(*centre));
  Input::Queue({PointerEventType::Move, PointerEvent::MOUSE_ID, p});
  Input::Queue({PointerEventType::Down, PointerEvent::MOUSE_ID, p});
  S().releases.push_back({ApplyFrame() + 1, p});
}

// Releases are queued ahead of new entries because Input ignores a mouse Down while the button is
// still down. With clicks at frames 20 and 21, frame 21 gets Up, Move, Down; the other way round
// the second press would be lost. Clicks played below add releases for the next frame, after the
// loop over that list has ended.
void Feed() {
  auto& s = S();
  s.feeding = true;
  const int64_t frame = Time::frameCount;
  // Releases of earlier clicks first: they belong to an earlier press.
  for (auto it = s.releases.begin(); it != s.releases.end();) {
    if (it->frame <= frame) {
      Input::Queue({PointerEventType::Up, PointerEvent::MOUSE_ID, it->position});
      it = s.releases.erase(it);
    } else {
      ++it;
    }
  }
  // Overdue entries play too: a script loaded at frame 50 sends everything up to the current frame
  // at once, in order.
  while (s.loaded && s.next < s.entries.size() && s.entries[s.next].frame <= frame)
    ScriptedInput::Play(s.entries[s.next++]);
  s.feeding = false;
}

void EnsureFeeder() {
  // Feeders outlive Engine::Reset, so one registration serves the whole process.
  static const int feeder [[maybe_unused]] = Input::AddFeeder(Feed);
}
}  // namespace

// Stops at the first fault and writes to out only when the whole text is valid, so a failed call
// leaves it untouched.
bool ScriptedInput::Parse(const std::string& text, std::vector<Entry>* out, std::string* error, const std::string& source) {
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    // Parse again with exceptions for the parser's own description of the fault.
    std::string why = "not valid JSON";
    try {
      Json again = Json::parse(text);
      (void)again;
    } catch (const Json::exception& e) {
      // Not only parse errors: a number beyond double range (1e999) is an out-of-range error.
      why = e.what();
    }
    return Fail(error, source + ": " + why);
  }
  if (!j.is_array()) return Fail(error, source + ": expected a JSON array of events");

  std::vector<Entry> entries;
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& ej = j[i];
    std::string where = source + ": entry " + std::to_string(i);
    if (!ej.is_object()) return Fail(error, where + ": expected an object");
    if (!ej.contains("frame")) return Fail(error, where + ": missing \"frame\"");
    const Json& fj = ej["frame"];
    // A value such as 5.0 counts as a float and is refused. 9223372036854775808 is held as
    // unsigned, turns negative in the conversion and fails the second test.
    if (!fj.is_number_integer() || fj.get<int64_t>() < 1)
      return Fail(error, where + ": \"frame\" must be a whole number of 1 or more");
    Entry e;
    e.frame = fj.get<int64_t>();
    where += " (frame " + std::to_string(e.frame) + ")";
    if (!ej.contains("type") || !ej["type"].is_string()) return Fail(error, where + ": missing \"type\" string");
    std::string type = ej["type"].get<std::string>();
    if (type == "down") e.type = Type::Down;
    else if (type == "move") e.type = Type::Move;
    else if (type == "up") e.type = Type::Up;
    else if (type == "back") e.type = Type::Back;
    else if (type == "click") e.type = Type::Click;
    else if (type == "cancel") e.type = Type::Cancel;
    else if (type == "key") e.type = Type::Key;
    else return Fail(error, where + ": unknown type '" + type + "' (expected down, move, up, cancel, back, click or key)");

    if (e.type == Type::Down || e.type == Type::Move || e.type == Type::Up || e.type == Type::Cancel) {
      for (const char* axis : {"x", "y"}) {
        if (!ej.contains(axis)) return Fail(error, where + ": \"" + type + "\" needs \"" + axis + "\"");
        if (!ej[axis].is_number()) return Fail(error, where + ": \"" + axis + "\" must be a number");
      }
      e.position = {ej["x"].get<float>(), ej["y"].get<float>()};
      if (ej.contains("finger")) {
        const Json& finger = ej["finger"];
        // Checked as 64 bits before the narrowing to int below. Refusing negatives also keeps a
        // script from naming MOUSE_ID, which is -1.
        if (!finger.is_number_integer() || finger.get<int64_t>() < 0 || finger.get<int64_t>() > INT32_MAX)
          return Fail(error, where + ": \"finger\" must be a whole number from 0 to 2147483647");
        e.finger = static_cast<int>(finger.get<int64_t>());
      }
    } else if (e.type == Type::Click) {
      if (!ej.contains("object") || !ej["object"].is_string() || ej["object"].get<std::string>().empty())
        return Fail(error, where + ": \"click\" needs an \"object\" name");
      e.object = ej["object"].get<std::string>();
    } else if (e.type == Type::Key) {
      if (!ej.contains("key") || !ej["key"].is_string() || ej["key"].get<std::string>().empty())
        return Fail(error, where + ": \"key\" needs a \"key\" name");
      // The key's name travels in the object field; Play reads it from there.
      e.object = ej["key"].get<std::string>();
    }
    entries.push_back(std::move(e));
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
  if (out) *out = std::move(entries);
  return true;
}

bool ScriptedInput::Load(const std::string& path, std::string* error) {
  // Long autoplay scripts run to megabytes; a folder or a device is refused by name.
  constexpr size_t MAX_SCRIPT_BYTES = size_t{64} << 20;
  std::string why;
  auto text = files::Read(path, &why, MAX_SCRIPT_BYTES);
  if (!text) return Fail(error, "input script '" + path + "': cannot be read" + (why.empty() ? ": no such file" : " (" + why + ")"));
  return LoadFromString(*text, error, "input script '" + path + "'");
}

bool ScriptedInput::LoadFromString(const std::string& json, std::string* error, const std::string& source) {
  std::vector<Entry> entries;
  if (!Parse(json, &entries, error, source)) return false;
  LoadEntries(std::move(entries), source);
  return true;
}

void ScriptedInput::LoadEntries(std::vector<Entry> entries, const std::string& source) {
  // Entries can arrive here without having gone through Parse, and Feed stops at the first one not
  // yet due, so in an unsorted list a late entry would hold back earlier ones behind it.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
  Clear();
  auto& s = S();
  s.entries = std::move(entries);
  s.loaded = true;
  EnsureFeeder();
  Input::Install();
  Log::Info(source + ": " + std::to_string(s.entries.size()) + " events");
}

// clickCentre lies outside Script and so survives.
void ScriptedInput::Clear() { S() = Script{}; }

void ScriptedInput::SetClickCentre(ClickCentre centre) { clickCentre = centre; }

// Registers the feeder even without a script, since a click needs Feed to run in the next frame to
// send its release. Input's hook must already be installed, as only LoadEntries does that here.
void ScriptedInput::Play(const Entry& e) {
  EnsureFeeder();
  switch (e.type) {
    case Type::Down: Input::Queue({PointerEventType::Down, e.finger, e.position}); break;
    case Type::Move: Input::Queue({PointerEventType::Move, e.finger, e.position}); break;
    case Type::Up: Input::Queue({PointerEventType::Up, e.finger, e.position}); break;
    case Type::Cancel: Input::Queue({PointerEventType::Cancel, e.finger, e.position}); break;
    case Type::Back: Input::QueueBack(); break;
    case Type::Key: Input::QueueKey(e.object); break;
    case Type::Click: Click(e); break;
  }
}

void ScriptedInput::PlayPointer(Type type, Vec2 windowPixels) {
  Entry e;
  e.type = type;
  e.position = windowPixels;
  Play(e);
}

void ScriptedInput::PlayClick(const std::string& objectName) {
  Entry e;
  e.type = Type::Click;
  e.object = objectName;
  Play(e);
}

// False until a script is loaded, and false while a click's release is pending, even after the
// last entry has played.
bool ScriptedInput::Finished() {
  auto& s = S();
  return s.loaded && s.next >= s.entries.size() && s.releases.empty();
}

// A click counts one frame further for its release: a click at frame 30 followed by a move at 30
// gives 31. Without entries the result is 0.
int64_t ScriptedInput::LastFrame() {
  auto& s = S();
  int64_t last = 0;
  for (auto& e : s.entries) last = std::max(last, e.type == Type::Click ? e.frame + 1 : e.frame);
  return last;
}

DF_WORLD_PART(ScriptedInput, WorldStage::Engine) { ScriptedInput::Clear(); }

}  // namespace df
