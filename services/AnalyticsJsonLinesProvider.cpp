/*
 * Turns each analytics call into one line of JSON and appends it to a file held open from
 * construction to destruction. The event methods only pair their arguments with names and hand
 * them to Write, which has FormatLine build the text, then writes and flushes it. When the file
 * could not be opened, _file stays null and Write returns at once, so the event methods need no
 * check of their own.
 */
#include "services/AnalyticsJsonLinesProvider.h"

#include <cerrno>
#include <cstring>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace df {
namespace {
// Texts with broken UTF-8 are written with replacement characters rather than dropped.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }
}  // namespace

JsonLinesAnalyticsProvider::JsonLinesAnalyticsProvider(std::string path) : _path(std::move(path)) {
  // The player's events are nobody else's business, whatever the umask.
  files::CreatePrivateFile(_path, nullptr);
  // Append mode puts each write at the end of the file, not over what is there. CreatePrivateFile
  // has to run first, because fopen would create a missing file with permissions that follow the
  // umask.
  _file = std::fopen(_path.c_str(), "abe");  // close-on-exec
  if (!_file) Log::Error("Analytics: cannot open '" + _path + "' for appending: " + std::strerror(errno));
}

JsonLinesAnalyticsProvider::~JsonLinesAnalyticsProvider() {
  // The check is needed because fclose must not be given a null pointer.
  if (_file) std::fclose(_file);
}

std::string JsonLinesAnalyticsProvider::FormatLine(const std::string& event,
                                                   const std::vector<std::pair<std::string, Json>>& params) {
  // Joining the text by hand keeps the parameters in the order given. Dump quotes and escapes
  // names and values alike, so a line break inside a text cannot split the line. TutorialStep with
  // "intro" and 2 gives {"event": "TutorialStep", "stepName": "intro", "stepIndex": 2}; with no
  // parameters only the event member is left.
  std::string line = "{\"event\": " + Dump(event);
  for (const auto& [name, value] : params) line += ", " + Dump(name) + ": " + Dump(value);
  return line + "}";
}

void JsonLinesAnalyticsProvider::Write(const std::string& event,
                                       const std::vector<std::pair<std::string, Json>>& params) {
  if (!_file) return;
  std::string line = FormatLine(event, params) + "\n";
  bool ok = std::fwrite(line.data(), 1, line.size(), _file) == line.size();
  // fflush stands left of && so that it runs even after a short fwrite. Flushing here moves the
  // event out of the stdio buffer, so a later crash of the game does not lose it.
  ok = std::fflush(_file) == 0 && ok;
  // Only the first failure is logged, but later events are still tried.
  if (!ok && !_writeFailed) {
    _writeFailed = true;
    Log::Error("Analytics: cannot write to '" + _path + "': " + std::strerror(errno));
  }
}

void JsonLinesAnalyticsProvider::Initialize() { Write("Initialize", {}); }

void JsonLinesAnalyticsProvider::LevelStart(const std::string& diff, const std::string& levelName,
                                            int32_t levelNumber, const std::string& startType) {
  Write("LevelStart", {{"diff", diff}, {"levelName", levelName}, {"levelNumber", levelNumber}, {"startType", startType}});
}

void JsonLinesAnalyticsProvider::LevelSkip(const std::string& diff, const std::string& levelName) {
  Write("LevelSkip", {{"diff", diff}, {"levelName", levelName}});
}

void JsonLinesAnalyticsProvider::LevelFinish(const std::string& diff, int32_t progress, int32_t time,
                                             const std::string& result, int32_t mistakes,
                                             const std::string& levelName, int32_t levelNumber,
                                             const std::string& startType, int32_t hint) {
  Write("LevelFinish", {{"diff", diff},
                        {"progress", progress},
                        {"time", time},
                        {"result", result},
                        {"mistakes", mistakes},
                        {"levelName", levelName},
                        {"levelNumber", levelNumber},
                        {"startType", startType},
                        {"hint", hint}});
}

void JsonLinesAnalyticsProvider::LevelErrorSkipFinish(const std::string& levelName, const std::string& reason) {
  Write("LevelErrorSkipFinish", {{"levelName", levelName}, {"reason", reason}});
}

void JsonLinesAnalyticsProvider::TutorialStep(const std::string& stepName, int32_t stepIndex) {
  Write("TutorialStep", {{"stepName", stepName}, {"stepIndex", stepIndex}});
}

void JsonLinesAnalyticsProvider::TutorialFinish() { Write("TutorialFinish", {}); }

void JsonLinesAnalyticsProvider::VideoAdsWatch(const std::string& source, const std::string& adType,
                                               const std::string& network, const std::string& result,
                                               bool connection) {
  // Each value keeps its own JSON type: the texts are quoted, while connection is written as a
  // bare true or false.
  Write("VideoAdsWatch", {{"source", source},
                          {"adType", adType},
                          {"network", network},
                          {"result", result},
                          {"connection", connection}});
}

void JsonLinesAnalyticsProvider::LevelCompleteCount(int32_t count) { Write("LevelCompleteCount", {{"count", count}}); }

void JsonLinesAnalyticsProvider::RateUs(const std::string& showReason, int32_t rateResult) {
  Write("RateUs", {{"showReason", showReason}, {"rateResult", rateResult}});
}

void JsonLinesAnalyticsProvider::VideoAdsStared(const std::string& adType, const std::string& placement,
                                                const std::string& result, bool connection) {
  Write("VideoAdsStared", {{"adType", adType}, {"placement", placement}, {"result", result}, {"connection", connection}});
}

}  // namespace df
