#pragma once
// Deployment settings of analytics, "Settings/AnalyticsSettings": the public page the
// connectivity probe fetches on every level load. Loaded on first use, kept for the process.
#include <memory>
#include <string>

#include "engine/assets/ConfigAsset.h"
#include "engine/assets/Fields.h"

namespace df {

class AnalyticsSettings : public ConfigAsset<AnalyticsSettings> {
 public:
  static constexpr const char* SETTINGS_ASSET_PATH = "Settings/AnalyticsSettings";

  /// Any reliably reachable public page; an answer below HTTP 400 counts as online.
  std::string connectivityProbeUrl = "https://example.com/";
  /// A probe that takes longer than this counts as offline (seconds; 0 = no limit).
  float connectivityProbeTimeout = 10;

  static void Describe(Fields<AnalyticsSettings>& f);
};

}  // namespace df
