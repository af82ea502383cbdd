/*
 * Shows one short notice at a time on an overlay object that is built once and then reused. Show
 * finds or builds the overlay and hands it to Present, which sets the text, sizes the pill around
 * it and switches the object on. Update then runs the time down, fades the group and switches the
 * object off again, leaving it ready for the next notice.
 */
#include "platform/Toast.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace df {
namespace {
constexpr float FONT_SIZE = 44.f;
constexpr float PADDING_X = 56.f;
constexpr float HEIGHT = 120.f;
constexpr float MAX_WIDTH = 960.f;
// Above the bottom edge of the 1920-unit canvas, where a phone shows it.
constexpr float CENTRE_Y = -960.f + 260.f;
constexpr Color FACE{0.227f, 0.227f, 0.227f, 1.f};  // the outline grey

// The one overlay shared by Show and Current; empty until the first Show.
Ref<Toast>& Live() {
  static Ref<Toast> live;
  return live;
}

}  // namespace

Toast* Toast::Create() {
  GameObject* root = GameObject::Create(Toast::OBJECT_NAME);
  root->DontDestroyOnLoad();
  root->localPosition = {0, CENTRE_Y, 0};
  root->AddComponent<RectTransform>()->sizeDelta = {MAX_WIDTH, HEIGHT};
  auto* group = root->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  group->interactable = false;
  auto* toast = root->AddComponent<Toast>();
  toast->_group = group;

  // A pill: two round ends and a middle that stretches with the text.
  auto piece = [root](const char* name, const char* sprite) {
    GameObject* g = GameObject::Create(name, root);
    g->AddComponent<RectTransform>();
    auto* img = g->AddComponent<Image>();
    img->color = FACE;
    img->raycastTarget = false;
    img->sprite = sprite;
    return g;
  };
  toast->_left = piece("ToastLeft", "Art/ToastCapLeft");
  toast->_middle = piece("ToastMiddle", "");
  toast->_right = piece("ToastRight", "Art/ToastCapRight");

  GameObject* labelObj = GameObject::Create("ToastText", root);
  auto* labelRect = labelObj->AddComponent<RectTransform>();
  labelRect->anchorMin = {0, 0};
  labelRect->anchorMax = {1, 1};
  // With the anchors stretched over the pill, a negative width is an inset: the label is 56 units
  // narrower than the pill, 28 on each side.
  labelRect->sizeDelta = {-PADDING_X, 0};
  auto* label = labelObj->AddComponent<Text>();
  label->color = Color::White();
  label->fontSize = FONT_SIZE;
  label->alignment = TextAnchor::MiddleCenter;
  label->raycastTarget = false;
  toast->_label = label;
  return toast;
}

// Places the three pieces edge to edge around the centre. For a width of 400 the caps are 60 wide
// and the middle 280, so the caps sit at -170 and 170 and end at -200 and 200.
void Toast::Layout(float width) {
  const float cap = HEIGHT / 2;
  const float middle = std::max(width - 2 * cap, 0.f);
  if (auto* rt = gameObject()->GetComponent<RectTransform>()) rt->sizeDelta = {width, HEIGHT};
  auto place = [](const Ref<GameObject>& g, float x, float w) {
    if (!g) return;
    g->localPosition = {x, 0, 0};
    if (auto* rt = g->GetComponent<RectTransform>()) rt->sizeDelta = {w, HEIGHT};
  };
  place(_left, -(middle + cap) / 2, cap);
  place(_middle, 0, middle);
  place(_right, (middle + cap) / 2, cap);
}

void Toast::Show(const std::string& text, float seconds) {
  Toast* t = Live().Get();
  // An overlay already marked for destruction counts as gone; a notice put on it would vanish with
  // it.
  if (!t || t->IsDestroyPending() || t->gameObject()->IsDestroyPending()) {
    t = Create();
    Live() = t;
  }
  t->Present(text, seconds);
}

std::string Toast::Current() {
  Toast* t = Live().Get();
  if (!t || !t->isActiveAndEnabled() || !t->_label) return {};
  return t->_label->text;
}

void Toast::Present(const std::string& text, float seconds) {
  Log::Info("Toast: " + text);
  _secondsLeft = std::max(seconds, 0.f);
  if (_label) {
    _label->text = text;
    // The pill fits its text on one line (a wrap width would widen it to that width), within the screen.
    float width = Text::Measure(*_label, FONT_SIZE, 0).x + 2 * PADDING_X;
    // The lower bound is the width of the two caps alone, where the middle shrinks to zero.
    Layout(std::clamp(width, HEIGHT, MAX_WIDTH));
  }
  // The notice being replaced may have been partly faded.
  if (_group) _group->alpha = 1.f;
  gameObject()->SetActive(true);
}

void Toast::Update() {
  _secondsLeft -= Time::deltaTime;
  if (_secondsLeft <= 0) {
    gameObject()->SetActive(false);
    return;
  }
  // Stays at 1 until the last 0.4 seconds; with 0.2 seconds left it is 0.5.
  if (_group) _group->alpha = std::min(1.f, _secondsLeft / FADE_SECONDS);
}

}  // namespace df
