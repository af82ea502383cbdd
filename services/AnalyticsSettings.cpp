/*
 * Loads the analytics settings asset on demand, caches it in a static shared pointer and binds its
 * two fields by name.
 */
#include "services/AnalyticsSettings.h"

#include "engine/assets/Assets.h"

namespace df {

std::shared_ptr<AnalyticsSettings> AnalyticsSettings::_instance;

AnalyticsSettings* AnalyticsSettings::Instance() {
  if (!_instance) _instance = Assets::LoadObject<AnalyticsSettings>(SETTINGS_ASSET_PATH);
  // Callers only borrow this pointer: ResetInstance or SetInstance may end the object behind it.
  return _instance.get();
}

void AnalyticsSettings::ResetInstance() { _instance.reset(); }

void AnalyticsSettings::SetInstance(std::shared_ptr<AnalyticsSettings> settings) { _instance = std::move(settings); }

void AnalyticsSettings::Describe(Fields<AnalyticsSettings>& f) {
  f("connectivityProbeUrl", &AnalyticsSettings::connectivityProbeUrl);
  f("connectivityProbeTimeout", &AnalyticsSettings::connectivityProbeTimeout);
}

}  // namespace df
