/*
 * Lists the probe's address and time limit under the key names they are described by.
 */
#include "services/AnalyticsSettings.h"

#include "engine/assets/Assets.h"

namespace df {

void AnalyticsSettings::Describe(Fields<AnalyticsSettings>& f) {
  f("connectivityProbeUrl", &AnalyticsSettings::connectivityProbeUrl);
  f("connectivityProbeTimeout", &AnalyticsSettings::connectivityProbeTimeout);
}

}  // namespace df
