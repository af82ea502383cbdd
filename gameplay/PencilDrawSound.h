#pragma once
// The pencil's scratching: plays its source while the pencil moves and shows (image alpha not 0),
// and keeps it going for minimalMoveTime seconds after the pencil stops, so a slow hand does not
// stutter. The settings window's sound switch mutes it; the player's sound setting is read once,
// at start.
#include <functional>

#include "engine/assets/Fields.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/ui/Image.h"

namespace df {

class PencilDrawSound : public Component {
 public:
  /// Where the settings window's sound switch event is; set by the menu layer. Null, or a
  /// locator that answers null, means there is no switch to follow (yet).
  static std::function<Event<bool>*()> findSoundSwitch;

  Ref<Image> pensilImage;
  Ref<AudioSource> source;
  float minimalMoveTime = 0.1f;

  /// The sound switch changed: mute while it is off.
  void OnSoundSwitchChanged(bool state);
  /// Seconds left before the sound stops.
  float movingTime() const { return _movingTime; }

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  static void Describe(Fields<PencilDrawSound>& f);

 private:
  Vec2 _currentPosition{};
  Vec2 _previousPosition{};
  float _movingTime = 0;
  bool _subscribed = false;
};

/// Timers count down in float frame steps: 0.1 s is six frames of 1/60 s, not seven.
inline constexpr float STANDSTILL_SLACK = 1e-6f;

/// True when the pencil moved less than the standstill threshold since the last frame.
bool PencilStandsStill(Vec2 current, Vec2 previous);

}  // namespace df
