#pragma once
// The trigger that completes when the player draws its shape: it listens to the first draw
// detector on its object or below, and when that detector recognises the pattern named by
// `idGesture` (any pattern when it is empty) it switches its objects and completes. On a hint
// it lays dotted markers along its pattern, which then pulse in a travelling wave.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/ScopedConnection.h"
#include "gameplay/BaseTrigger.h"
#include "gameplay/HintLayout.h"

namespace df {

class BaseLevel;
class CanvasGroup;
class DrawDetector;
class RectTransform;
struct GestureResult;

class GestureTrigger : public BaseTrigger {
 public:
  /// The pattern id accepted; empty accepts any and takes the level's first pattern for hints.
  std::string idGesture;
  std::vector<Ref<GameObject>> showObjects;
  std::vector<Ref<GameObject>> hideObjects;
  /// The markers laid so far, in creation order.
  std::vector<Ref<CanvasGroup>> hintList;

  /// Lays out the markers once; nothing while they are shown. Tutorial markers stay hidden.
  void ShowHint(bool isTutorial);
  /// Switches the markers off (they stay in hintList); the level calls it on every trigger at
  /// its win, so no marker is left on a picture that another shape completed.
  void HideHint();
  /// The detector's recognition callback.
  void OnRecognize(const GestureResult& result);

  bool HintShowed() const { return _hintShowed; }
  float HintMul() const { return _hintMul; }
  DrawDetector* Detector() const { return _drawDetector.Get(); }
  /// The pattern hints are laid along: the level's first with an empty id, else the one named.
  const GesturePattern* HintPattern() const;

  /// Alpha of marker i of n at game time t with fade-in factor mul.
  static float PulseAlpha(size_t i, size_t n, double t, float mul);

  void Start() override;
  void Update() override;

  static void Describe(Fields<GestureTrigger>& f);

 private:
  void GeneratePoints(bool isTutorial);
  void AddHintPoint(Vec2 point, bool isTutorial);
  BaseLevel* Level();

  Ref<DrawDetector> _drawDetector;
  ScopedConnection _onRecognize;
  Ref<BaseLevel> _baseLevel;
  Ref<RectTransform> _rectTransform;
  bool _hintShowed = false;
  float _hintMul = 0;
  float _resultScale = 1;
};

}  // namespace df
