#include "services/GameTools.h"

#include <time.h>

#include <chrono>

#include "platform/JavaBridge.h"
#include "platform/Platform.h"
#include "platform/Toast.h"

namespace df {

void GameTools::AndroidToast(const std::string& text) {
  Platform::Java().RunOnUiThread([text] { Toast::Show(text, Toast::LENGTH_LONG); });
}

int64_t GameTools::timeInMillis() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const time_t seconds = system_clock::to_time_t(now);
  tm local{};
  localtime_r(&seconds, &local);
  // The local calendar fields read back as if they were UTC: the zone's shift is kept in.
  const int64_t localSeconds = static_cast<int64_t>(timegm(&local));
  const int64_t millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return localSeconds * 1000 + millis;
}

}  // namespace df
