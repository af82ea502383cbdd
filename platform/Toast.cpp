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
  auto* back = root->AddComponent<Image>();
  back->color = Color(0.227f, 0.227f, 0.227f, 0.92f);  // the outline grey
  back->raycastTarget = false;

  GameObject* labelObj = GameObject::Create("ToastText", root);
  auto* labelRect = labelObj->AddComponent<RectTransform>();
  labelRect->anchorMin = {0, 0};
  labelRect->anchorMax = {1, 1};
  labelRect->sizeDelta = {-PADDING_X, 0};
  auto* label = labelObj->AddComponent<Text>();
  label->color = Color::White();
  label->fontSize = FONT_SIZE;
  label->alignment = TextAnchor::MiddleCenter;
  label->raycastTarget = false;

  auto* toast = root->AddComponent<Toast>();
  toast->_label = label;
  toast->_group = group;
  return toast;
}

void Toast::Show(const std::string& text, float seconds) {
  Toast* t = Live().Get();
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
  _left = std::max(seconds, 0.f);
  if (_label) {
    _label->text = text;
    // The pill fits its text, within the screen's width.
    float width = Text::Measure(*_label, FONT_SIZE, MAX_WIDTH - 2 * PADDING_X).x + 2 * PADDING_X;
    if (auto* rt = gameObject()->GetComponent<RectTransform>()) rt->sizeDelta = {std::min(width, MAX_WIDTH), HEIGHT};
  }
  if (_group) _group->alpha = 1.f;
  gameObject()->SetActive(true);
}

void Toast::Update() {
  _left -= Time::deltaTime;
  if (_left <= 0) {
    gameObject()->SetActive(false);
    return;
  }
  if (_group) _group->alpha = std::min(1.f, _left / FADE_SECONDS);
}

}  // namespace df
