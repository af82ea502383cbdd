#pragma once
// The sounds and the vibration the game's windows ask for. Every request is logged as
// "Sound <name>" / "Vibrate" (tests and the e2e runs read the log), then handed to the sound
// effects (AudioSettings, which honours the sound setting) and the vibration feedback.
#include <string>

namespace df {

enum class ScreenSound { TapButton, Victory, PreComplete, ErrorElement, SwipeWindow };

class ScreenFeedback {
 public:
  static void PlaySound(ScreenSound sound);
  /// The short vibration and haptic pulse of a hint point, an error or the pre-complete panel.
  static void Vibrate();
  static const char* Name(ScreenSound sound);
};

}  // namespace df
