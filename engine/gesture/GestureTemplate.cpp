#include "engine/gesture/GestureTemplate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/gesture/GestureMatcherDetail.h"

namespace df {

float TemplateSimilarity(const GestureSamples& line, const GestureSamples& stroke, float maxTurnDeg) {
  // For a turn t the cosine is (a cos t + b sin t) / N, a the sum of dot products and b of cross
  // products: at best sqrt(a^2 + b^2) / N, at t = atan2(b, a); past the allowed turn, at its edge.
  constexpr int N = GESTURE_SAMPLES;
  float af = 0, bf = 0, ar = 0, br = 0;
  for (int i = 0; i < N; ++i) {
    const Vec2 s = stroke[i], f = line[i], r = line[N - 1 - i];
    af += f.x * s.x + f.y * s.y, bf += f.x * s.y - f.y * s.x;
    ar += r.x * s.x + r.y * s.y, br += r.x * s.y - r.y * s.x;
  }
  const float maxTurn = maxTurnDeg * (std::numbers::pi_v<float> / 180);
  const float c = std::cos(maxTurn), sn = std::sin(maxTurn), tn = sn / c;
  auto best = [&](float a, float b) {
    if (a > 0 && std::abs(b) <= a * tn) return std::sqrt(a * a + b * b);
    return a * c + std::abs(b) * sn;
  };
  return std::max(best(af, bf), best(ar, br)) / N;
}

bool TemplateCounts(const GestureMatcherDef& def, const GestureSamples& heading, float cornerTurn) {
  using namespace gesture_detail;
  float turn = 0;
  for (int i = END_SAMPLES + 1; i < N - END_SAMPLES; ++i) {
    const Vec2 a = heading[i - 1], b = heading[i];
    turn += std::abs(Atan2Deg(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y));
  }
  return turn >= def.templateMinTurn && turn - cornerTurn >= def.templateMinSmoothTurn;
}

float TemplateLift(const GestureMatcherDef& def, float similarity) {
  if (!(def.templateLift > 0) || similarity <= def.templateLiftFrom) return 0;
  const float span = def.templateLiftFull - def.templateLiftFrom;
  const float share = span > 0 ? std::min(1.f, (similarity - def.templateLiftFrom) / span) : 1.f;
  return std::clamp(def.templateLift * share, 0.f, 0.95f);
}

float TemplateLiftedCost(float cost, const GestureMatcher::CostTerms& terms, float lift) {
  const float kept = std::min(cost, terms.turn + terms.cornerMissing);
  return kept + (cost - kept) * (1 - lift);
}

float GestureMatcher::TemplateOf(const PreparedPattern& p, const PreparedStroke& s) const {
  if (p.lines.size() != 1 || p.lines[0].dot || s.tap) return -2;
  const PreparedLine& line = p.lines[0];
  if (!line.closed) return TemplateSimilarity(line.unit, s.open.unit, _def.templateTurn);
  // A loop may begin anywhere: the best of a few starts, a guess good enough to order by.
  constexpr int N = GESTURE_SAMPLES, STEP = 4;
  float best = -1;
  for (int shift = 0; shift < N; shift += STEP)
    for (const auto* w : {line.forward.data() + shift, line.backward.data() + (N - shift) % N}) {
      float dot = 0;
      for (int i = 0; i < N; i += 2) dot += w[i].x * s.closed.unit[i].x + w[i].y * s.closed.unit[i].y;
      best = std::max(best, 2 * dot / N);
    }
  return best;
}

}  // namespace df
