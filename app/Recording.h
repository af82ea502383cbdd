#pragma once
// A recorded game, for bug reports: `--record FILE` writes it at quit, `--script FILE` replays it.
//
// A recording is a JSON object (an input script is a JSON array, so one flag takes both):
//   { "recording": "DoodleFix", "format": 1, "version": "0.1.0",
//     "seed": 7, "level": 3 (or null), "noAdLibrary": false, "returningPlayer": false, "play": false,
//     "language": "German" (the --language of the run; absent: none),
//     "clock": <local date and time at the start, in ticks>, "deviceId": "...",
//     "data": {"user.db": "<base64>", "prefs.json": "<base64>"},   // the data folder at the start
//     "frames": [[dt, realtime], ...],                              // every frame's times, seconds
//     "events": [ {"frame": 12, "type": "down", "x": 540, "y": 960}, ... ] }
// Events are the input script's entries in reference pixels (the 1080 x 1920 canvas of a
// headless run), so a windowed game of any size replays headless or in any window. While
// recording or replaying, the game's clock runs from "clock" with the frames' real time, so
// dates stored in user.db come out the same.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Options.h"
#include "engine/input/ScriptedInput.h"

namespace df {

struct Recording {
  static constexpr int FORMAT = 1;
  /// The data files a recording carries (nothing else is written from one).
  static constexpr const char* DATA_FILES[] = {"user.db", "prefs.json"};

  std::string version;
  uint64_t seed = 0;
  std::optional<int32_t> level;
  bool noAdLibrary = false;
  bool returningPlayer = false;
  /// Opened on the game window instead of the menu (--play).
  bool play = false;
  /// The run's --language (a supported name); empty: none.
  std::string language;
  int64_t clockTicks = 0;
  std::string deviceId;
  std::map<std::string, std::string> data;          ///< file name -> bytes
  std::vector<std::pair<float, double>> frames;     ///< dt, real time since start
  std::vector<ScriptedInput::Entry> events;         ///< reference pixels

  std::string ToJson() const;
  /// Reads a recording; false with the reason when the text is no recording or a damaged one.
  static bool Parse(const std::string& text, Recording* out, std::string* error);
  /// Whether the text looks like a recording (a JSON object) rather than an input script.
  static bool LooksLikeRecording(const std::string& text);
};

/// Reads the file named by --script; when it is a recording, takes the recording's seed, level
/// and play options into `options` (a replay plays as it was recorded) and fills `replay`.
/// False with the reason when the file cannot be read or is a damaged recording.
bool LoadReplay(Options& options, std::unique_ptr<Recording>& replay, std::string* error);

/// The recording's events in this run's window pixels.
std::vector<ScriptedInput::Entry> ReplayEvents(const Recording& replay);

/// Writes the data folder's files of a recording into `dataDir`, which must hold none of them
/// yet (a replay never overwrites a player's progress); false with the reason.
bool SeedDataFolder(const Recording& replay, const std::string& dataDir, std::string* error);

/// Installs the game clock that recordings and replays share: `startTicks` plus the frames'
/// real time. ResetClock puts the system clock back.
void UseFrameClock(int64_t startTicks);
void ResetClock();

/// Records a game as it is played.
class Recorder {
 public:
  /// Starts recording into `path` (written at Finish); takes the data folder's files now.
  bool Start(const std::string& path, const Options& options, uint64_t seed, const std::string& dataDir,
             const std::string& deviceId, int64_t clockTicks, std::string* error);
  bool Active() const { return !_path.empty(); }
  /// After each frame: its times.
  void Frame(float dt, double realtime);
  /// Writes the file; false with the reason.
  bool Finish(std::string* error);

 private:
  std::string _path;
  Recording _recording;
};

}  // namespace df
