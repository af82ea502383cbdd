/*
 * Builds the location text for load errors, counts them, and runs the queued reference fix-ups.
 */
#include "engine/assets/LoadContext.h"

#include "engine/core/Log.h"

namespace df {

std::string LoadContext::Where() const {
  std::string s = "Asset '" + assetPath + "'";
  if (!objectName.empty()) s += ": object '" + objectName + "'";
  if (!componentType.empty()) s += ", component '" + componentType + "'";
  return s;
}

void LoadContext::Error(const std::string& field, const std::string& what) {
  ++errors;
  std::string s = Where();
  if (!field.empty())
    s += (objectName.empty() && componentType.empty() ? ": field '" : ", field '") + fieldPrefix + field + "'";
  Log::Error(s + ": " + what);
}

void LoadContext::RunFixups() {
  // The list is taken out first, so a second call does not repeat a fix-up. Each one sets the
  // message location it was queued with.
  auto list = std::move(fixups);
  fixups.clear();
  for (auto& f : list) f();
  fieldPrefix.clear();
}

}  // namespace df
