/*
 * Turns a played game into JSON text and back, so that the same run can be played again. While
 * recording, Recorder::Start copies the options and data files and hooks the input observer, Frame
 * adds frame times, and Finish unhooks and writes what ToJson builds. For a replay, LoadReplay has
 * Recording::Parse check the text and puts the recorded options over this run's; SeedDataFolder
 * and ReplayEvents then give out the files and events it carries. Both directions keep positions
 * in reference pixels and dates on the frame clock, so neither window size nor wall time changes
 * the outcome.
 */
#include "app/Recording.h"

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "localisation/LocaleService.h"
#include "persistence/DateTime.h"

namespace df {
namespace {
using Json = nlohmann::json;
namespace fs = std::filesystem;

// Long games record to megabytes of frame times and strokes.
constexpr size_t MAX_RECORDING_BYTES = size_t{64} << 20;
// The longest frame a game counts (GameApp's bound); anything else is not from a game.
constexpr double MAX_FRAME_SECONDS = 0.25;
constexpr const char* MARKER = "DoodleFix";

// The position of a character is its 6-bit value; the ranges in FromBase64 are the inverse and
// must keep the same order.
constexpr char B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits them as four 6-bit characters, highest first. An empty
// input gives an empty string.
std::string Base64(const std::string& in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += B64[(v >> s) & 63];
  }
  // One or two bytes are left over, and the missing ones count as zero bits. The single byte "M"
  // (77) gives 19 and 16, so "TQ", then "==" to fill the group of four.
  if (i < in.size()) {
    uint32_t v = uint8_t(in[i]) << 16;
    if (i + 1 < in.size()) v |= uint8_t(in[i + 1]) << 8;
    out += B64[(v >> 18) & 63];
    out += B64[(v >> 12) & 63];
    out += i + 1 < in.size() ? B64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Strict inverse of Base64: a length that is not a multiple of four, a character outside the
// alphabet (line breaks included) or misplaced padding gives nullopt. An empty string decodes to
// no bytes, so an empty data file survives the round trip.
std::optional<std::string> FromBase64(const std::string& in) {
  if (in.size() % 4 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  out.reserve(in.size() / 4 * 3);
  for (size_t i = 0; i < in.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = in[i + k];
      // Padding counts only as the third or fourth character of the last group. Any other '='
      // falls through to value(), which returns -1, and is refused.
      if (c == '=' && i + 4 == in.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad) return std::nullopt;  // data after padding
      v[k] = value(c);
      if (v[k] < 0) return std::nullopt;
    }
    uint32_t w = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out += char((w >> 16) & 0xff);
    // Each '=' takes one byte off the group: "TQ==" has pad 2 and yields one byte, a pad of 1
    // yields two.
    if (pad < 2) out += char((w >> 8) & 0xff);
    if (pad < 1) out += char(w & 0xff);
  }
  return out;
}

// These words go into the "events" array, which Parse hands to ScriptedInput::Parse, so they must
// stay the ones that parser reads.
const char* TypeName(ScriptedInput::Type t) {
  switch (t) {
    case ScriptedInput::Type::Down: return "down";
    case ScriptedInput::Type::Move: return "move";
    case ScriptedInput::Type::Up: return "up";
    case ScriptedInput::Type::Cancel: return "cancel";
    case ScriptedInput::Type::Back: return "back";
    case ScriptedInput::Type::Click: return "click";
    case ScriptedInput::Type::Key: return "key";
  }
  return "move";
}

// Returns false in every case, so a caller can store the reason and leave in one statement. A null
// `error` drops the reason.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Window pixels of this run <-> reference pixels. A window of the reference size (every
// headless run) is taken as it is, so a headless recording replays bit for bit.
bool ReferenceSized() {
  const Camera& main = Camera::Main();
  return main.WindowWidth() == int(Camera::REFERENCE_WIDTH) && main.WindowHeight() == int(Camera::REFERENCE_HEIGHT);
}
Vec2 ToReference(Vec2 window) {
  if (ReferenceSized()) return window;
  // World space links the two: the main camera takes the window pixel there, and a
  // default-constructed Camera takes it on to reference pixels. FromReference makes the same trip
  // backwards.
  return Camera().WorldToScreenPoint(Camera::Main().ScreenToWorldPoint(window));
}
Vec2 FromReference(Vec2 reference) {
  if (ReferenceSized()) return reference;
  return Camera::Main().WorldToScreenPoint(Camera().ScreenToWorldPoint(reference));
}
}  // namespace

// Writes the keys that Parse requires, with the types it checks for; a key changed here has to
// change there too.
std::string Recording::ToJson() const {
  Json j;
  j["recording"] = MARKER;
  j["format"] = FORMAT;
  j["version"] = version;
  j["seed"] = seed;
  j["level"] = level ? Json(*level) : Json(nullptr);
  j["noAdLibrary"] = noAdLibrary;
  j["returningPlayer"] = returningPlayer;
  j["play"] = play;
  if (!language.empty()) j["language"] = language;
  j["clock"] = clockTicks;
  j["deviceId"] = deviceId;
  Json files = Json::object();
  // The files are raw bytes, which a JSON string cannot hold unless they are valid UTF-8, hence
  // the base64.
  for (const auto& [name, bytes] : data) files[name] = Base64(bytes);
  j["data"] = files;
  Json frameTimes = Json::array();
  // Widening dt from float to double loses nothing, so Parse gets the same float back when it
  // narrows it.
  for (const auto& [dt, real] : frames) frameTimes.push_back(Json::array({dt, real}));
  j["frames"] = std::move(frameTimes);
  Json list = Json::array();
  for (const auto& e : events) {
    Json ej = {{"frame", e.frame}, {"type", TypeName(e.type)}};
    if (e.type == ScriptedInput::Type::Click) ej["object"] = e.object;
    if (e.type == ScriptedInput::Type::Key) ej["key"] = e.object;
    // Only pointer events have a place on the screen. A negative finger means none was given, and
    // the key is left out.
    if (e.type != ScriptedInput::Type::Back && e.type != ScriptedInput::Type::Click && e.type != ScriptedInput::Type::Key) {
      ej["x"] = e.position.x;
      ej["y"] = e.position.y;
      if (e.finger >= 0) ej["finger"] = e.finger;
    }
    list.push_back(std::move(ej));
  }
  j["events"] = std::move(list);
  return j.dump(1) + "\n";
}

// Judges by the first character that is not JSON white space: '{' is a recording, '[' an input
// script. Empty or blank text is no recording.
bool Recording::LooksLikeRecording(const std::string& text) {
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    return c == '{';
  }
  return false;
}

// Builds the result in a local Recording and moves it to `out` as the last step, so a failure
// leaves `out` as it was. Each value's type is checked before get(), which would throw on a
// mismatch.
bool Recording::Parse(const std::string& text, Recording* out, std::string* error) {
  // The false turns exceptions off: malformed text comes back as a discarded value, which the next
  // line tests.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return Fail(error, "not a JSON object");
  if (!j.contains("recording") || j["recording"] != MARKER) return Fail(error, "no \"recording\": \"DoodleFix\" marker");
  if (!j.contains("format") || !j["format"].is_number_integer() || j["format"].get<int64_t>() != FORMAT)
    return Fail(error, "format must be " + std::to_string(FORMAT));
  Recording r;
  // Takes the type test as a pointer to one of Json's is_ methods. The calls below are chained
  // with ||, so the first key that is missing or of the wrong type sets the message.
  auto need = [&](const char* key, bool (Json::*is)() const noexcept, const char* what) {
    if (!j.contains(key) || !(j[key].*is)()) return Fail(error, std::string("\"") + key + "\" must be " + what);
    return true;
  };
  // The seed must be unsigned because it uses the full 64 bits: -1 is refused, while a value above
  // the int64 range is kept.
  if (!need("version", &Json::is_string, "a string") || !need("seed", &Json::is_number_unsigned, "a whole number") ||
      !need("noAdLibrary", &Json::is_boolean, "true or false") ||
      !need("returningPlayer", &Json::is_boolean, "true or false") ||
      !need("clock", &Json::is_number_integer, "a whole number") ||
      !need("deviceId", &Json::is_string, "a string") || !need("data", &Json::is_object, "an object") ||
      !need("frames", &Json::is_array, "an array") || !need("events", &Json::is_array, "an array"))
    return false;
  r.version = j["version"].get<std::string>();
  r.seed = j["seed"].get<uint64_t>();
  r.noAdLibrary = j["noAdLibrary"].get<bool>();
  r.returningPlayer = j["returningPlayer"].get<bool>();
  if (j.contains("language")) {
    // Only a language the game offers: the name picks an asset.
    if (!j["language"].is_string() || !LocaleService::IsSupportedName(j["language"].get<std::string>()))
      return Fail(error, "\"language\" must be the name of a language the game offers");
    r.language = j["language"].get<std::string>();
  }
  // Optional: a recording made before the menu existed opened on the game window anyway.
  if (j.contains("play")) {
    if (!j["play"].is_boolean()) return Fail(error, "\"play\" must be true or false");
    r.play = j["play"].get<bool>();
  }
  r.clockTicks = j["clock"].get<int64_t>();
  // A number too large for int64 turns negative in get(), so the lower bound catches it as well.
  if (r.clockTicks < 0 || r.clockTicks > DateTime::MaxTicks) return Fail(error, "\"clock\" is out of range");
  r.deviceId = j["deviceId"].get<std::string>();
  if (j.contains("level") && !j["level"].is_null()) {
    const Json& level = j["level"];
    // The range is tested in 64 bits before the cast, so 4294967297 is refused rather than cut
    // down to level 1.
    if (!level.is_number_integer() || level.get<int64_t>() < 1 || level.get<int64_t>() > INT32_MAX)
      return Fail(error, "\"level\" must be a level number or null");
    r.level = static_cast<int32_t>(level.get<int64_t>());
  }
  for (const auto& [name, value] : j["data"].items()) {
    bool known = false;
    for (const char* file : DATA_FILES) known = known || name == file;
    // Only the game's own files: a recording never names a path of its own choosing.
    if (!known) return Fail(error, "\"data\" holds '" + name + "', which is not a data file of the game");
    if (!value.is_string()) return Fail(error, "\"data\": '" + name + "' must be a base64 string");
    auto bytes = FromBase64(value.get<std::string>());
    if (!bytes) return Fail(error, "\"data\": '" + name + "' is not valid base64");
    r.data[name] = std::move(*bytes);
  }
  double lastReal = 0;
  for (size_t i = 0; i < j["frames"].size(); ++i) {
    const Json& f = j["frames"][i];
    if (!f.is_array() || f.size() != 2 || !f[0].is_number() || !f[1].is_number())
      return Fail(error, "\"frames\" entry " + std::to_string(i) + " must be [dt, realtime]");
    const double dt = f[0].get<double>(), real = f[1].get<double>();
    // Real time starts at 0 or later and may stand still but not run back: a frame at 1.0 s
    // followed by one at 0.9 s is refused. The dates derived from it would go backwards otherwise.
    if (!std::isfinite(dt) || !std::isfinite(real) || dt < 0 || dt > MAX_FRAME_SECONDS || real < lastReal)
      return Fail(error, "\"frames\" entry " + std::to_string(i) + " has times no game runs at");
    lastReal = real;
    r.frames.emplace_back(static_cast<float>(dt), real);
  }
  // ScriptedInput parses text, so the array is written out again for it; that way recordings and
  // input scripts share one set of event rules.
  if (!ScriptedInput::Parse(j["events"].dump(), &r.events, error, "recording events")) return false;
  *out = std::move(r);
  return true;
}

// True does not mean a replay was loaded: with no script, an unreadable one or a plain input
// script, `replay` is left null and `options` untouched. Only a recording that Parse refuses gives
// false.
bool LoadReplay(Options& options, std::unique_ptr<Recording>& replay, std::string* error) {
  replay.reset();
  if (options.scriptFile.empty()) return true;
  std::string why;
  auto text = files::Read(options.scriptFile, &why, MAX_RECORDING_BYTES);
  // A missing or unreadable script is ScriptedInput's to report, as before.
  if (!text || !Recording::LooksLikeRecording(*text)) return true;
  auto r = std::make_unique<Recording>();
  if (!Recording::Parse(*text, r.get(), &why))
    return Fail(error, "recording '" + options.scriptFile + "': " + why);
  if (options.seed && *options.seed != r->seed)
    Log::Error("Replay: --seed " + std::to_string(*options.seed) + " ignored; the recording's seed is " +
               std::to_string(r->seed));
  // From here the recording wins over the command line, even where it holds no level or language,
  // since any difference would make the game run another course.
  options.seed = r->seed;
  options.level = r->level;
  options.noAdLibrary = r->noAdLibrary;
  options.returningPlayer = r->returningPlayer;
  options.play = r->play;
  options.language = r->language;
  // An explicit --frames is kept, so a replay can stop early; otherwise a recording of 600 frames
  // runs 600 frames.
  if (!options.frames) options.frames = static_cast<int64_t>(r->frames.size());
  replay = std::move(r);
  return true;
}

bool SeedDataFolder(const Recording& replay, const std::string& dataDir, std::string* error) {
  std::error_code ec;
  // All names are checked before the first write, so a refused folder is left unchanged.
  for (const char* name : Recording::DATA_FILES)
    if (fs::exists(fs::path(dataDir) / name, ec))
      return Fail(error, "a recording replays on a fresh data folder, and '" + dataDir + "' already holds " + name);
  std::string why;
  for (const auto& [name, bytes] : replay.data)
    if (!files::WriteAtomic(fs::path(dataDir) / name, bytes, &why)) return Fail(error, why);
  // The device id keys user.db's hashes: the replay's must be the recorded one.
  if (!replay.deviceId.empty() && !files::WriteAtomic(fs::path(dataDir) / "device_id", replay.deviceId + "\n", &why))
    return Fail(error, why);
  return true;
}

// The start is captured by value, while the elapsed time is read anew at each call. Within one
// frame the clock therefore stands still, as long as realtimeSinceStartup does.
void UseFrameClock(int64_t startTicks) {
  DateTime::SetClock([startTicks] {
    const auto elapsed = static_cast<int64_t>(Time::realtimeSinceStartup * TimeSpan::TicksPerSecond);
    return DateTime(startTicks + elapsed, DateTimeKind::Local);
  });
}

void ResetClock() { DateTime::SetClock({}); }

bool Recorder::Start(const std::string& path, const Options& options, uint64_t seed, const std::string& dataDir,
                     const std::string& deviceId, int64_t clockTicks, std::string* error) {
  std::string why;
  // The file is created before play begins, so a path that cannot be written is reported now and
  // not after the game, when the recording would be lost.
  if (!files::CreatePrivateFile(path, &why)) return Fail(error, "cannot write recording '" + path + "': " + why);
  _recording = Recording{};
  _recording.version = DF_VERSION;
  _recording.seed = seed;
  _recording.level = options.level;
  _recording.noAdLibrary = options.noAdLibrary;
  _recording.returningPlayer = options.returningPlayer;
  _recording.play = options.play;
  _recording.language = options.language;
  _recording.clockTicks = clockTicks;
  _recording.deviceId = deviceId;
  for (const char* name : Recording::DATA_FILES) {
    auto bytes = files::Read(fs::path(dataDir) / name, &why, MAX_RECORDING_BYTES);
    // No bytes and no reason means there is nothing to record, and the name is left out of the
    // data; a reason given by Read stops the start.
    if (bytes) _recording.data[name] = std::move(*bytes);
    else if (!why.empty()) return Fail(error, "cannot read '" + std::string(name) + "' for the recording: " + why);
  }
  // Setting the path is what makes Active() true, so it waits until every step that can fail is
  // done.
  _path = path;
  // The observer holds `this`: the Recorder must neither move nor be destroyed before Finish takes
  // the observer off. A null event stands for the Back key.
  Input::SetObserver([this](const PointerEvent* e) {
    ScriptedInput::Entry entry;
    entry.frame = Time::frameCount;
    if (!e) {
      entry.type = ScriptedInput::Type::Back;
    } else {
      switch (e->type) {
        case PointerEventType::Down: entry.type = ScriptedInput::Type::Down; break;
        case PointerEventType::Move: entry.type = ScriptedInput::Type::Move; break;
        case PointerEventType::Up: entry.type = ScriptedInput::Type::Up; break;
        case PointerEventType::Cancel: entry.type = ScriptedInput::Type::Cancel; break;
      }
      // Converted as the event arrives, with the camera's window size of that moment.
      entry.position = ToReference(e->position);
      entry.finger = e->id;
    }
    _recording.events.push_back(std::move(entry));
  });
  return true;
}

// Does nothing unless a recording is running. Parse later refuses a dt outside 0 to 0.25 s or a
// falling real time, so the values must be those the game itself counted.
void Recorder::Frame(float dt, double realtime) {
  if (Active()) _recording.frames.emplace_back(dt, realtime);
}

// Without a running recording this is a success that writes nothing, so a second call does no
// harm.
bool Recorder::Finish(std::string* error) {
  if (!Active()) return true;
  Input::SetObserver({});
  std::string why;
  const bool ok = files::WriteAtomic(_path, _recording.ToJson(), &why);
  if (ok) Log::Info("Recording " + _path + ": " + std::to_string(_recording.frames.size()) + " frames, " +
                    std::to_string(_recording.events.size()) + " events");
  // Cleared after the log line, which still needs it, and also when the write failed: Finish does
  // not try again.
  _path.clear();
  return ok || Fail(error, "cannot write recording: " + why);
}

// Works on a copy with the main camera as it is now, so call it once the window has its size; a
// later resize does not move these positions.
std::vector<ScriptedInput::Entry> ReplayEvents(const Recording& replay) {
  std::vector<ScriptedInput::Entry> events = replay.events;
  for (auto& e : events) e.position = FromReference(e.position);
  return events;
}

}  // namespace df
