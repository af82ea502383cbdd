#include "ui/game/ScreenFeedback.h"

#include "engine/core/Log.h"

namespace df {

const char* ScreenFeedback::Name(ScreenSound sound) {
  switch (sound) {
    case ScreenSound::TapButton: return "TapButton";
    case ScreenSound::Victory: return "Victory";
    case ScreenSound::PreComplete: return "PreComplete";
    case ScreenSound::ErrorElement: return "ErrorElement";
  }
  return "?";
}

void ScreenFeedback::PlaySound(ScreenSound sound) { Log::Info(std::string("Sound ") + Name(sound)); }

void ScreenFeedback::Vibrate() { Log::Info("Vibrate"); }

}  // namespace df
