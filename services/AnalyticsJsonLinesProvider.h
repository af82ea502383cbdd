#pragma once
// An analytics provider that appends one JSON object per call to a file, flushed per event:
//   {"event": "LevelFinish", "diff": "normal", "progress": 1, ..., "hint": 0}
// Members are the event name, then every parameter by its declared name in declared order.
// The build adds it for --analytics FILE.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/Fields.h"
#include "services/AnalyticsProvider.h"

namespace df {

class JsonLinesAnalyticsProvider final : public IAnalyticsProvider {
 public:
  /// Opens `path` for appending (creating it); failure is logged and IsOpen() is false.
  explicit JsonLinesAnalyticsProvider(std::string path);
  ~JsonLinesAnalyticsProvider() override;
  JsonLinesAnalyticsProvider(const JsonLinesAnalyticsProvider&) = delete;
  JsonLinesAnalyticsProvider& operator=(const JsonLinesAnalyticsProvider&) = delete;

  bool IsOpen() const { return _file != nullptr; }
  const std::string& Path() const { return _path; }

  void Initialize() override;
  void LevelStart(const std::string& diff, const std::string& levelName, int32_t levelNumber,
                  const std::string& startType) override;
  void LevelSkip(const std::string& diff, const std::string& levelName) override;
  void LevelFinish(const std::string& diff, int32_t progress, int32_t time, const std::string& result,
                   int32_t mistakes, const std::string& levelName, int32_t levelNumber, const std::string& startType,
                   int32_t hint) override;
  void LevelErrorSkipFinish(const std::string& levelName, const std::string& reason) override;
  void TutorialStep(const std::string& stepName, int32_t stepIndex) override;
  void TutorialFinish() override;
  void VideoAdsWatch(const std::string& source, const std::string& adType, const std::string& network,
                     const std::string& result, bool connection) override;
  void LevelCompleteCount(int32_t count) override;
  void RateUs(const std::string& showReason, int32_t rateResult) override;
  void VideoAdsStared(const std::string& adType, const std::string& placement, const std::string& result,
                      bool connection) override;

  /// One line's text (without the newline) for an event and its (name, value) parameters.
  static std::string FormatLine(const std::string& event, const std::vector<std::pair<std::string, Json>>& params);

 private:
  void Write(const std::string& event, const std::vector<std::pair<std::string, Json>>& params);

  std::string _path;
  std::FILE* _file = nullptr;
  bool _writeFailed = false;  // logged once, not per event
};

}  // namespace df
