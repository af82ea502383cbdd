#include "engine/gesture/DrawDetector.h"

#include <algorithm>

#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/gesture/GestureRecognizer.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/core/World.h"

namespace df {

DF_REGISTER_COMPONENT(DrawDetector);

namespace {
std::function<bool()>& CanDrawPredicate() {
  static std::function<bool()> predicate;
  return predicate;
}

Vec2 ScreenToWorld(Vec2 screen) {
  const Vec3 w = Camera::Main().ScreenToWorldPoint(screen);
  return {w.x, w.y};
}
}  // namespace

void DrawDetector::Describe(Fields<DrawDetector>& f) {
  f("recognizer", &DrawDetector::recognizer)("scoreToAccept", &DrawDetector::scoreToAccept)(
      "worldRect", &DrawDetector::worldRect);
}

void DrawDetector::SetCanDraw(std::function<bool()> predicate) { CanDrawPredicate() = std::move(predicate); }

bool DrawDetector::CanDraw() {
  const auto& p = CanDrawPredicate();
  return !p || p();
}

GestureRecognizer* DrawDetector::Recognizer() const {
  if (recognizer) return recognizer.Get();
  return GestureRecognizer::instance;
}

Rect DrawDetector::DetectionRect() const {
  if (const auto* rt = gameObject()->GetComponent<RectTransform>()) return rt->WorldRect();
  return worldRect;
}

Vec2 DrawDetector::ToUnit(Vec2 world) const {
  const Rect r = DetectionRect();
  // A degenerate rectangle maps everything onto its edge instead of dividing by zero.
  const float u = r.width != 0 ? (world.x - r.x) / r.width : 0.f;
  const float v = r.height != 0 ? (world.y - r.y) / r.height : 0.f;
  return {u, v};
}

Vec2 DrawDetector::ToWorld(Vec2 unit) const {
  const Rect r = DetectionRect();
  return {r.x + unit.x * r.width, r.y + unit.y * r.height};
}

void DrawDetector::Update() {
  GestureRecognizer* rec = Recognizer();
  if (rec) {
    _session.multiStrokeTimeout = rec->multiStrokeTimeout;
    // A new pattern list (a new level): strokes drawn for the old one mean nothing now.
    if (rec->Generation() != _generation || rec != _generationOf) {
      _session.Clear();
      ForgetPending();
      if (_drawing) _session.StrokeStarted(_strokeStart);
      _generation = rec->Generation();
      _generationOf = rec;
    }
  }

  // Presses and releases in the order they happened, so a press and a release inside one
  // frame are both seen.
  for (const PointerTransition& t : Input::PointerTransitions()) {
    const Vec2 world = ScreenToWorld(t.position);
    if (t.down) {
      if (!_drawing && CanDraw() && DetectionRect().Contains(world)) Begin(world);
    } else if (_drawing) {
      if (t.canceled) {
        // The system took the touch away; that is not the player's stroke.
        _drawing = false;
        _stroke.clear();
        _session.StrokeDropped();
      } else {
        End(world);
      }
      if (!isActiveAndEnabled()) return;  // a handler switched us off
    }
  }
  if (_drawing && Input::GetMouseButton(0)) Add(ScreenToWorld(Input::MousePosition()));
  if (!_drawing) {
    // Only a session waiting for more strokes needs the clock (and so the next frame).
    const GestureOutcome outcome = _session.Waiting() ? _session.Poll(Time::time) : GestureOutcome{};
    if (!_session.Waiting()) ForgetPending();
    Report(outcome);
  }
}

void DrawDetector::OnDisable() {
  _drawing = false;
  _stroke.clear();
  _session.Clear();
  ForgetPending();
}

float DrawDetector::WaitLeft() const {
  if (!_session.Waiting()) return 0.f;
  if (_drawing) return static_cast<float>(_session.multiStrokeTimeout);
  return static_cast<float>(std::max(0.0, _pendingEnd + _session.multiStrokeTimeout - Time::time));
}

void DrawDetector::Begin(Vec2 world) {
  _strokeStart = Time::time;
  const GestureOutcome outcome = _session.StrokeStarted(_strokeStart);
  if (!_session.Waiting()) ForgetPending();
  Report(outcome);
  if (!isActiveAndEnabled()) return;  // a handler of that report switched us off
  _drawing = true;
  _stroke.clear();
  Add(world);
}

void DrawDetector::Add(Vec2 world) {
  const Vec2 p = ToUnit(world);
  if (!_stroke.empty() && _stroke.back() == p) return;
  _stroke.push_back(p);
}

void DrawDetector::End(Vec2 world) {
  Add(world);
  _drawing = false;
  // A copy, not a move: the next stroke grows into the buffer this one leaves.
  GestureStroke stroke{_stroke, _strokeStart, Time::time};
  _stroke.clear();
  float length = 0;
  Vec2 mean{};
  for (size_t i = 1; i < stroke.points.size(); ++i) length += Vec2::Distance(stroke.points[i - 1], stroke.points[i]);
  for (Vec2 p : stroke.points) mean += p;
  GestureRecognizer* rec = Recognizer();
  // A tap is no drawing, neither a miss nor a line of a multi-line shape, unless it lands
  // where some pattern has a dot.
  if (length < MIN_STROKE_LENGTH &&
      (!rec || !rec->Matcher().TapMatters(mean / static_cast<float>(std::max<size_t>(1, stroke.points.size()))))) {
    _session.StrokeDropped();
    return;
  }
  if (!rec) {
    // Nothing to match against: every stroke is a miss.
    ForgetPending();
    Report({GestureOutcome::Kind::Empty, {}});
    return;
  }
  const GestureOutcome outcome = _session.StrokeEnded(stroke, rec->Matcher(), rec->Generation(), scoreToAccept);
  if (_session.Waiting()) {
    // The lines of a shape drawn in part stay until it is complete or its wait runs out.
    _pending.push_back(std::move(stroke.points));
    while (_pending.size() > _session.StrokeCount()) _pending.erase(_pending.begin());
    _pendingEnd = stroke.endTime;
  } else {
    ForgetPending();
  }
  Report(outcome);
}

void DrawDetector::Report(const GestureOutcome& outcome) {
  switch (outcome.kind) {
    case GestureOutcome::Kind::None:
      return;
    case GestureOutcome::Kind::Recognized: {
      const GestureResult result = outcome.result;  // handlers may reach back into this detector
      _last = result;
      OnRecognition.Invoke(result);
      return;
    }
    case GestureOutcome::Kind::Empty:
      _last = GestureResult::Empty();
      OnRecognition.Invoke(GestureResult::Empty());
      return;
  }
}

DF_WORLD_PART(DrawDetector, WorldStage::Engine) { DrawDetector::SetCanDraw(nullptr); }

}  // namespace df
