#include "services/GameTools.h"

#include "platform/JavaBridge.h"
#include "platform/Platform.h"
#include "platform/Toast.h"

namespace df {

void GameTools::AndroidToast(const std::string& text) {
  Platform::Java().RunOnUiThread([text] { Toast::Show(text, Toast::LENGTH_LONG); });
}

}  // namespace df
