#pragma once
// A receiver of the game's analytics events. The service calls every provider in its list,
// in this slot order, with the values as the game passed them.
#include <cstdint>
#include <string>

namespace df {

class IAnalyticsProvider {
 public:
  virtual ~IAnalyticsProvider() = default;

  virtual void Initialize() = 0;
  virtual void LevelStart(const std::string& diff, const std::string& levelName, int32_t levelNumber,
                          const std::string& startType) = 0;
  virtual void LevelSkip(const std::string& diff, const std::string& levelName) = 0;
  virtual void LevelFinish(const std::string& diff, int32_t progress, int32_t time, const std::string& result,
                           int32_t mistakes, const std::string& levelName, int32_t levelNumber,
                           const std::string& startType, int32_t hint) = 0;
  virtual void LevelErrorSkipFinish(const std::string& levelName, const std::string& reason) = 0;
  virtual void TutorialStep(const std::string& stepName, int32_t stepIndex) = 0;
  virtual void TutorialFinish() = 0;
  virtual void VideoAdsWatch(const std::string& source, const std::string& adType, const std::string& network,
                             const std::string& result, bool connection) = 0;
  virtual void LevelCompleteCount(int32_t count) = 0;
  virtual void RateUs(const std::string& showReason, int32_t rateResult) = 0;
  virtual void VideoAdsStared(const std::string& adType, const std::string& placement, const std::string& result,
                              bool connection) = 0;
};

}  // namespace df
