#pragma once
// Deployment settings of analytics, "Settings/AnalyticsSettings": the public page the
// connectivity probe fetches on every level load. Loaded on first use, kept for the process.
#include <memory>
#include <string>

#include "engine/assets/Fields.h"

namespace df {

class AnalyticsSettings {
 public:
  static constexpr const char* SETTINGS_ASSET_PATH = "Settings/AnalyticsSettings";

  /// The cached asset; loads it on first use and retries while it is missing (null then).
  static AnalyticsSettings* Instance();
  /// Drops the cached asset (tests).
  static void ResetInstance();
  /// Uses this object as the asset (tests).
  static void SetInstance(std::shared_ptr<AnalyticsSettings> settings);

  /// Any reliably reachable public page; an answer below HTTP 400 counts as online.
  std::string connectivityProbeUrl = "https://example.com/";
  /// A probe that takes longer than this counts as offline (seconds; 0 = no limit).
  float connectivityProbeTimeout = 10;

  static void Describe(Fields<AnalyticsSettings>& f);

 private:
  static std::shared_ptr<AnalyticsSettings> _instance;
};

}  // namespace df
