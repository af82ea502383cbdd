#pragma once
// A short notice near the bottom of the screen that goes away by itself (the phone's toast).
// It floats above every scene, lets touches through, and fades out over its last moments. A new
// notice replaces the one on screen. Main thread; the Java side queues it with RunOnUiThread.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace df {

class Text;
class CanvasGroup;

class Toast : public Component {
 public:
  /// How long a notice stays, in seconds of game time.
  static constexpr float LENGTH_SHORT = 2.0f;
  static constexpr float LENGTH_LONG = 3.5f;
  /// The last part of that time in which it fades out.
  static constexpr float FADE_SECONDS = 0.4f;
  /// Name of the overlay's object.
  static constexpr const char* OBJECT_NAME = "Toast";

  /// Shows `text` for `seconds`, creating the overlay on first use.
  static void Show(const std::string& text, float seconds = LENGTH_LONG);
  /// The text on screen; empty while none shows.
  static std::string Current();

  void Update() override;

 private:
  static Toast* Create();
  void Present(const std::string& text, float seconds);
  void Layout(float width);
  float _secondsLeft = 0;
  Ref<Text> _label;
  Ref<CanvasGroup> _group;
  Ref<GameObject> _left, _middle, _right;
};

}  // namespace df
