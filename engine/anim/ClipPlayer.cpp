/*
 * Plays keyframed clips on an object and its children, and reads those clips from JSON. Play
 * rewinds and Update moves the time on, wrapping or stopping at the clip's duration; both end in
 * Sample, which writes each curve's value straight into its target.
 */
#include "engine/anim/ClipPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace df {

DF_REGISTER_COMPONENT(ClipPlayer);

// A positive `length` wins; otherwise the latest last key counts, which relies on keys being
// sorted by time. Curves ending at 0.5 and 1.2 give 1.2, and a clip without keys gives 0.
float AnimationClip::Duration() const {
  if (length > 0) return length;
  float end = 0;
  for (auto& c : curves)
    if (c.curve.length() > 0) end = std::max(end, c.curve.keys().back().time);
  return end;
}

bool FieldCodec<AnimationClip>::Read(const Json& j, AnimationClip& out, LoadContext& ctx, const std::string& field) {
  if (j.is_null()) {
    out = AnimationClip();
    return true;
  }
  if (j.is_string()) {
    auto asset = Assets::LoadJson(j.get<std::string>());
    if (!asset) return ctx.Error(field, "no clip '" + j.get<std::string>() + "'"), false;
    AnimationClip clip;
    // The asset gets its own context, so its errors are reported under its own path; their count
    // is then added to the caller's.
    LoadContext inner(j.get<std::string>());
    FieldCodec<AnimationClip>::Read(*asset, clip, inner, "clip");
    ctx.errors += inner.errors;
    out = std::move(clip);
    return true;
  }
  if (!j.is_object()) return ctx.Error(field, "expected a clip object or a clip asset path"), false;
  // The prefix is extended while the nested fields are read, so errors name the full field path,
  // and is put back for the caller's next field.
  std::string outer = ctx.fieldPrefix;
  ctx.fieldPrefix += field + ".";
  ApplyFields(out, j, ctx);
  ctx.fieldPrefix = std::move(outer);
  // These are the names Sample handles, so a new property has to be added in both places. An
  // unknown one is reported, but the clip is kept and Sample skips that curve.
  static const char* known[] = {"alpha", "scale", "scale.x", "scale.y", "position.x", "position.y", "tint"};
  for (auto& c : out.curves)
    if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return c.property == k; }))
      ctx.Error(field, "unknown clip property '" + c.property + "'");
  return true;
}

void ClipPlayer::Play() {
  if (!HasClip()) return;
  _playing = true;
  _time = 0;
  // Applies the starting values at once rather than at the next Update.
  Sample(0);
}

bool ClipPlayer::OnMessage(const std::string& method, const std::string& argument) {
  if (method != "Play") return Component::OnMessage(method, argument);
  Play();
  return true;
}

void ClipPlayer::OnEnable() {
  if (playAutomatically) Play();
}

void ClipPlayer::Update() {
  if (!_playing) return;
  _time += Time::deltaTime;
  const float d = clip.Duration();
  // With a duration of 1, a time of 2.3 wraps to 0.3. A loop of zero duration takes the other
  // branch, since fmod by zero gives NaN, and stops after one sample.
  if (clip.loop && d > 0) {
    _time = std::fmod(_time, d);
  } else if (_time >= d) {
    // Held at the exact end, so the Sample below leaves the targets on their final values.
    _time = d;
    _playing = false;
  }
  Sample(_time);
}

void ClipPlayer::Sample(float time) {
  for (auto& c : clip.curves) {
    // Looked up at each sample; a curve whose child is not found is skipped and the others still
    // play.
    GameObject* target = c.path.empty() ? gameObject() : gameObject()->FindChild(c.path);
    if (!target) continue;
    const float v = c.curve.Evaluate(time);
    if (c.property == "alpha") {
      if (auto* g = target->GetComponent<CanvasGroup>()) g->alpha = v;
      else if (auto* gr = target->GetComponent<Graphic>()) gr->color.a = v;
    } else if (c.property == "scale") {
      // Curves apply in list order, so a later "scale.x" overrides the x set here.
      target->localScale.x = target->localScale.y = v;
    } else if (c.property == "scale.x") {
      target->localScale.x = v;
    } else if (c.property == "scale.y") {
      target->localScale.y = v;
    } else if (c.property == "position.x") {
      target->localPosition.x = v;
    } else if (c.property == "position.y") {
      target->localPosition.y = v;
    } else if (c.property == "tint") {
      if (auto* gr = target->GetComponent<Graphic>()) gr->tint = v;
    }
  }
}

}  // namespace df
