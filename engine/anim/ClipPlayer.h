#pragma once
// A small animation player: a clip is a set of curves over time, each bound to one property of
// the player's object or of a descendant ("path" as in FindChild, empty for the object itself):
//   "alpha"                    the object's CanvasGroup alpha, else its graphic's colour alpha
//   "scale", "scale.x/y"       the local scale (uniform: x and y)
//   "position.x/y"             the local position
//   "tint"                     its graphic's brightness (1: as drawn)
// JSON of a clip, inline or as an asset path ("Anims/ErrorFlash"):
//   {"length": 0.5, "loop": false,
//    "curves": [{"path": "", "property": "alpha", "curve": [{"time": 0, "value": 0}, ...]}]}
#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/assets/Fields.h"
#include "engine/core/Component.h"

namespace df {

struct ClipCurve {
  std::string path;
  std::string property;
  AnimationCurve curve;

  static void Describe(Fields<ClipCurve>& f) {
    f("path", &ClipCurve::path)("property", &ClipCurve::property)("curve", &ClipCurve::curve);
  }
};

struct AnimationClip {
  /// Seconds; 0 takes the last key of the curves.
  float length = 0;
  bool loop = false;
  std::vector<ClipCurve> curves;

  bool Empty() const { return curves.empty(); }
  /// length, or the time of the latest key.
  float Duration() const;

  static void Describe(Fields<AnimationClip>& f) {
    f("length", &AnimationClip::length)("loop", &AnimationClip::loop)("curves", &AnimationClip::curves);
  }
};

template <>
struct FieldCodec<AnimationClip> {
  static bool Read(const Json& j, AnimationClip& out, LoadContext& ctx, const std::string& field);
};

class ClipPlayer : public Component {
 public:
  AnimationClip clip;
  /// Play the clip each time the object becomes active.
  bool playAutomatically = false;

  /// Whether a clip with curves is assigned.
  bool HasClip() const { return !clip.Empty(); }
  /// Starts the clip from its beginning (shows its first pose at once).
  void Play();
  void Stop() { _playing = false; }
  bool IsPlaying() const { return _playing; }
  /// Seconds into the clip.
  float PlayTime() const { return _time; }
  /// Applies the clip's pose at `time`.
  void Sample(float time);

  void OnEnable() override;
  void Update() override;
  /// "Play" starts the clip (a parent playing all its effects by message).
  bool OnMessage(const std::string& method, const std::string& argument) override;

  static void Describe(Fields<ClipPlayer>& f) {
    f("clip", &ClipPlayer::clip)("playAutomatically", &ClipPlayer::playAutomatically);
  }

 private:
  bool _playing = false;
  float _time = 0;
};

}  // namespace df
