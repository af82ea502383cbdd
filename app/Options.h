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
  std::string scriptFile;
  std::optional<uint64_t> seed;
  std::string analyticsFile;
  std::optional<int32_t> level;  // open this level number first (a fresh data folder unless dataDir)
  bool checkLevels = false;
  bool noAdLibrary = false;
  bool help = false;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is good
};

ParseResult ParseOptions(const std::vector<std::string>& args);
/// The --help text.
std::string Usage();

}  // namespace df
