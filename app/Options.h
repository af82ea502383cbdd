#pragma once
// The game's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace df {

struct Options {
  bool headless = false;
  std::optional<int64_t> frames;  // run this many frames, then quit
  bool fixedDt = false;           // every frame lasts 1/60 s (implied by --headless)
  std::string dataDir;            // empty: the XDG data folder
  std::string assetsDir;          // empty: the installed or source assets
  std::string logFile;
  std::string scriptFile;         // an input script, or a recording to replay
  std::string recordFile;         // --record: write the game as played into this file at quit
  std::optional<uint64_t> seed;
  std::string analyticsFile;
  std::optional<int32_t> level;  // open this level number first (a fresh data folder unless dataDir)
  bool designLevel = false;      // --design-level N: draw level N's pattern and write it (with level)
  std::string gameProgram = "/proc/self/exe";  // the game binary (the designer runs its checker)
  bool returningPlayer = false;  // "FirstPlay" set before the loading scene looks: no consent panels
  /// --startup-time: start as a returning player without the way in's timed screens, print the
  /// time to the first frame that takes input, and quit there.
  bool startupTime = false;
  /// --language: this run's language, a supported name (empty: the build's rule).
  std::string language;
  bool checkLevels = false;
  bool noAdLibrary = false;
  bool play = false;              // open on the game window, not the menu (--level does too)
  bool audioDevice = false;       // open the audio device even when headless
  bool help = false;
  /// --size WxH: the window's (or the headless surface's) size in pixels; 0: the default.
  int width = 0;
  int height = 0;
  bool version = false;           // print the version and exit
  /// Pictures to write: the screen after frame `frame` into `file` (--screenshot N:FILE).
  struct Screenshot {
    int64_t frame = 0;
    std::string file;
  };
  std::vector<Screenshot> screenshots;
  /// --snapshot-levels: write each level's icon into this folder (empty: the shipped icons).
  std::optional<std::string> snapshotLevels;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is good
};

ParseResult ParseOptions(const std::vector<std::string>& args);
/// The --help text.
std::string Usage();

}  // namespace df
