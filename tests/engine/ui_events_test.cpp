// Hit testing in draw order and pointer delivery to buttons and sliders.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "ui_fixture.h"

namespace df {
namespace {

// Parameterised cases print as their name.
template <class T>
  requires requires(const T& t) { t.name; }
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the case structs. The requires clause limits it to types with a name member; others keep the
// default printing.
void PrintTo(const T& c, std::ostream* os) {
  *os << c.name;
}

using test::UiTest;

// Gives the topmost object under a point, or null when the point hits nothing.
GameObject* TopHit(Vec2 world) { return EventSystem::Raycast(world).gameObject; }

TEST_F(UiTest, LaterSiblingsAndDeeperChildrenAreOnTop) {
  GameObject* back = Panel("back", nullptr, {0, 0}, {600, 600});
  GameObject* front = Panel("front", nullptr, {100, 0}, {200, 200});
  // Centred at x -200 and 100 wide, it spans -250 to -150 and so stays clear of front, which spans
  // 0 to 200.
  GameObject* inner = Panel("inner", back, {-200, 0}, {100, 100});

  EXPECT_EQ(TopHit({100, 0}), front);
  EXPECT_EQ(TopHit({-200, 0}), inner);  // a child is drawn over its parent
  EXPECT_EQ(TopHit({0, 250}), back);
  EXPECT_EQ(TopHit({400, 0}), nullptr);

  auto all = EventSystem::RaycastAll({100, 0});
  // Guards the indexing below. The list runs from the topmost hit downward and leaves out inner,
  // which is not under the point.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].gameObject, front);
  EXPECT_EQ(all[1].gameObject, back);

  // Moving the back panel to the last sibling place puts it, and its child, on top.
  back->SetAsLastSibling();
  EXPECT_EQ(TopHit({100, 0}), back);
  // ...but a child of a later sibling is drawn after the earlier sibling's whole subtree.
  GameObject* frontChild = Panel("frontChild", front, {0, 0}, {50, 50});
  // Moving front last carries its child along, so at x 100 the child covers both panels.
  front->SetAsLastSibling();
  EXPECT_EQ(TopHit({100, 0}), frontChild);
}

// What lets the pointer through to the panel below.
struct PassCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the list capture nothing.
  void (*setup)(GameObject* top);
};

class HitPassThrough : public UiTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(HitPassThrough, PointerReachesThePanelBelow) {
  GameObject* below = Panel("below", nullptr, {0, 0}, {400, 400});
  GameObject* top = Panel("top", nullptr, {0, 0}, {400, 400});
  // Shows that top catches the pointer before the rule is applied. Otherwise the final check could
  // pass for the wrong reason.
  ASSERT_EQ(TopHit({0, 0}), top);
  GetParam().setup(top);
  EXPECT_EQ(TopHit({0, 0}), below);
}

// No frame runs between the setup and the second hit test, so each rule has to take effect at
// once, including the destroyed Image. The case names become test names, so they must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, HitPassThrough,
    ::testing::Values(
        PassCase{"NotARaycastTarget", [](GameObject* g) { g->GetComponent<Image>()->raycastTarget = false; }},
        PassCase{"GraphicDisabled", [](GameObject* g) { g->GetComponent<Image>()->SetEnabled(false); }},
        PassCase{"Inactive", [](GameObject* g) { g->SetActive(false); }},
        PassCase{"GroupDoesNotBlock", [](GameObject* g) { g->AddComponent<CanvasGroup>()->blocksRaycasts = false; }},
        PassCase{"RaycasterDisabled", [](GameObject* g) { g->AddComponent<GraphicRaycaster>()->SetEnabled(false); }},
        PassCase{"DestroyedThisFrame", [](GameObject* g) { GameObject::Destroy(g->GetComponent<Image>()); }}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(UiTest, GroupsAndRaycastersRuleTheirWholeSubtree) {
  GameObject* below = Panel("below", nullptr, {0, 0}, {400, 400});
  GameObject* panel = Node("panel", nullptr, {0, 0}, {400, 400});
  // The object "mid" has no group or raycaster of its own, so the rules set on panel must reach
  // leaf across a level that says nothing.
  GameObject* leaf = Panel("leaf", GameObject::Create("mid", panel), {0, 0}, {100, 100});
  ASSERT_EQ(TopHit({0, 0}), leaf);

  auto raycaster = panel->AddComponent<GraphicRaycaster>();
  raycaster->SetEnabled(false);
  EXPECT_EQ(TopHit({0, 0}), below);
  raycaster->SetEnabled(true);
  EXPECT_EQ(TopHit({0, 0}), leaf);

  auto outer = panel->AddComponent<CanvasGroup>();
  outer->blocksRaycasts = false;
  EXPECT_EQ(TopHit({0, 0}), below);
  // A group further down cannot turn hits back on, unless it ignores the groups above it.
  auto innerGroup = leaf->AddComponent<CanvasGroup>();
  EXPECT_EQ(TopHit({0, 0}), below);
  innerGroup->ignoreParentGroups = true;
  EXPECT_EQ(TopHit({0, 0}), leaf);
}

TEST_F(UiTest, NestedGroupsMultiplyAlphaAndAndTheirFlags) {
  GameObject* a = Node("a", nullptr, {0, 0}, {100, 100});
  GameObject* b = GameObject::Create("b", a);
  GameObject* c = Panel("c", b, {0, 0}, {10, 10});
  a->AddComponent<CanvasGroup>()->alpha = .5f;
  auto gb = b->AddComponent<CanvasGroup>();
  gb->alpha = .4f;
  auto img = c->GetComponent<Image>();
  img->color = {1, 1, 1, .5f};
  // The groups multiply to .5 x .4 = .2, and the image's own alpha of .5 brings the drawn colour
  // down to .1.
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(c), .2f);
  EXPECT_FLOAT_EQ(img->EffectiveColor().a, .1f);
  gb->SetEnabled(false);  // a disabled group has no effect
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(c), .5f);
  gb->SetEnabled(true);
  gb->ignoreParentGroups = true;
  // Ignoring the groups above drops the .5 from a and leaves b's .4 alone.
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(c), .4f);

  a->GetComponent<CanvasGroup>()->interactable = false;
  EXPECT_TRUE(CanvasGroup::IsInteractable(c));  // b ignores a
  gb->ignoreParentGroups = false;
  // Once b listens to a again, one false flag in the chain is enough, although b itself is still
  // interactable.
  EXPECT_FALSE(CanvasGroup::IsInteractable(c));
}

// A button with a click counter, centred at `centre`.
struct Clickable {
  GameObject* obj;
  Button* button;
  int clicks = 0;
};

class ButtonClicks : public UiTest {
 protected:
  // Fills a struct owned by the caller instead of returning one, because the click handler keeps a
  // reference to it. The Clickable must stay at the same address for as long as the button can be
  // clicked.
  void MakeButton(Clickable& c, const std::string& name, GameObject* parent, Vec2 centre) {
    c.obj = Panel(name, parent, centre, {200, 100});
    c.button = c.obj->AddComponent<Button>();
    c.button->onClick.Add([&c] { ++c.clicks; });
  }
};

TEST_F(ButtonClicks, PressAndReleaseOnTheSameButtonClicksOnce) {
  Clickable ok, other;
  MakeButton(ok, "ok", nullptr, {0, 0});
  MakeButton(other, "other", nullptr, {0, 300});

  Tap({10, 10});
  EXPECT_EQ(ok.clicks, 1);
  EXPECT_EQ(other.clicks, 0);

  // Pressed on ok, moved off, released on the other button: neither clicks.
  Drag({0, 0}, {0, 300});
  EXPECT_EQ(ok.clicks, 1);
  EXPECT_EQ(other.clicks, 0);
  // Released on empty canvas: no click either.
  Drag({0, 0}, {400, -800});
  EXPECT_EQ(ok.clicks, 1);
  // Pressed on empty canvas and released on the button: no click.
  Drag({400, -800}, {0, 0});
  EXPECT_EQ(ok.clicks, 1);
  // Moved within the button: still a click.
  Drag({-90, -40}, {90, 40});
  // The button reaches 100 across and 50 up from its centre, so both ends of the drag lie inside
  // it and the count goes from 1 to 2.
  EXPECT_EQ(ok.clicks, 2);
}

TEST_F(ButtonClicks, ALabelOnTheButtonPassesThePressToIt) {
  Clickable ok;
  MakeButton(ok, "ok", nullptr, {0, 0});
  GameObject* label = Node("label", ok.obj, {0, 0}, {150, 60});
  label->AddComponent<Text>()->text = "OK";
  // The label itself is the top hit, so the click counted below can only have come by way of the
  // child to its parent's button.
  ASSERT_EQ(TopHit({0, 0}), label);
  Tap({0, 0});
  EXPECT_EQ(ok.clicks, 1);
}

TEST_F(ButtonClicks, PointerOverQueriesTellPanelsFromControls) {
  Clickable ok;
  MakeButton(ok, "ok", nullptr, {0, 0});
  Node("label", ok.obj, {0, 0}, {50, 50})->AddComponent<Text>();
  Panel("panel", nullptr, {0, 500}, {200, 200});
  // The point at x 90 is off the label, which reaches 25, but still on the button, which reaches
  // 100. The plain panel counts as an object but not as a control.
  struct Where {
    Vec2 world;
    bool overObject, overControl;
  };
  for (Where w : {Where{{0, 0}, true, true}, Where{{90, 0}, true, true}, Where{{0, 500}, true, false},
                  Where{{0, -500}, false, false}}) {
    Input::Queue({PointerEventType::Move, PointerEvent::MOUSE_ID, Screen(w.world)});
    // The queued move is handled during a frame, so the queries need one before they can answer
    // for the new position.
    Frames(1);
    EXPECT_EQ(EventSystem::IsPointerOverGameObject(), w.overObject) << w.world.x << "," << w.world.y;
    EXPECT_EQ(EventSystem::IsPointerOverControl(), w.overControl) << w.world.x << "," << w.world.y;
  }
}

TEST_F(ButtonClicks, APanelDrawnOverTheButtonTakesThePress) {
  Clickable ok;
  MakeButton(ok, "ok", nullptr, {0, 0});
  // Created after the button at the same level, so it is drawn over it and takes the hit.
  GameObject* shroud = Panel("shroud", nullptr, {0, 0}, {1080, 1920});
  Tap({0, 0});
  EXPECT_EQ(ok.clicks, 0);
  // With the shroud's touches off the button works again.
  shroud->AddComponent<GraphicRaycaster>()->SetEnabled(false);
  Tap({0, 0});
  EXPECT_EQ(ok.clicks, 1);
}

struct RefuseCase {
  const char* name;
  void (*setup)(Clickable& c);
};

class ButtonRefuses : public ButtonClicks, public ::testing::WithParamInterface<RefuseCase> {};

// The setup runs after the counter is attached, so a count of 0 covers both the tap and the direct
// call to Click.
TEST_P(ButtonRefuses, NoClick) {
  Clickable ok;
  MakeButton(ok, "ok", nullptr, {0, 0});
  GetParam().setup(ok);
  Tap({0, 0});
  ok.button->Click();  // the code path refuses too
  EXPECT_EQ(ok.clicks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    States, ButtonRefuses,
    ::testing::Values(RefuseCase{"NotInteractable", [](Clickable& c) { c.button->interactable = false; }},
                      RefuseCase{"GroupNotInteractable",
                                 [](Clickable& c) { c.obj->AddComponent<CanvasGroup>()->interactable = false; }},
                      RefuseCase{"ButtonDisabled", [](Clickable& c) { c.button->SetEnabled(false); }},
                      RefuseCase{"Inactive", [](Clickable& c) { c.obj->SetActive(false); }}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(ButtonClicks, AHandlerMayDestroyTheButtonItClicks) {
  Clickable ok;
  MakeButton(ok, "ok", nullptr, {0, 0});
  // Destroys the button from inside its own onClick, while the click is still being delivered. The
  // counter lives in the local struct and can still be read afterwards, but ok.obj and ok.button
  // must not be used.
  ok.button->onClick.Add([&ok] { GameObject::Destroy(ok.obj); });
  Tap({0, 0});
  EXPECT_EQ(ok.clicks, 1);
  EXPECT_EQ(GameObject::Find("ok"), nullptr);
  Tap({0, 0});  // nothing left to press, nothing breaks
  EXPECT_EQ(ok.clicks, 1);
}

TEST_F(ButtonClicks, ButtonDestroyedWhilePressedIsForgotten) {
  Clickable ok;
  MakeButton(ok, "ok", nullptr, {0, 0});
  Input::Queue({PointerEventType::Down, PointerEvent::MOUSE_ID, Screen({0, 0})});
  Frames(1);
  EXPECT_TRUE(ok.button->IsPressed());
  GameObject::Destroy(ok.obj);
  // Lets a frame pass with the pointer still down and its button destroyed, before another button
  // takes the same place.
  Frames(1);
  Clickable again;
  MakeButton(again, "again", nullptr, {0, 0});
  Input::Queue({PointerEventType::Up, PointerEvent::MOUSE_ID, Screen({0, 0})});
  Frames(1);
  EXPECT_EQ(again.clicks, 0);  // the release belongs to a press it never had
}

// Scene-bound handlers go by method name to the target's components.
struct Receiver : Component {
  std::vector<std::string> got;
  // Returning false says that the method is not handled here. For a name no component accepts, the
  // bound call ends in a logged error, which the test below looks for.
  bool OnMessage(const std::string& method, const std::string& arg) override {
    if (method != "OnPlay" && method != "OnVolume") return false;
    got.push_back(method + ":" + arg);
    return true;
  }
};

TEST_F(ButtonClicks, BoundCallsRunByNameBeforeCodeHandlers) {
  Clickable ok;
  MakeButton(ok, "ok", nullptr, {0, 0});
  GameObject* host = GameObject::Create("host");
  auto recv = host->AddComponent<Receiver>();
  std::vector<std::string> order;
  PersistentCall call;
  call.target.Reset(host);
  call.method = "OnPlay";
  call.argument = "menu";
  ok.button->onClickCalls.push_back(call);
  PersistentCall missing;
  missing.target.Reset(host);
  missing.method = "NoSuchMethod";
  ok.button->onClickCalls.push_back(missing);
  // Runs with the code handlers and notes whether the bound call has already reached the receiver.
  // A single "bound first" also shows that the unknown method before it did not stop the click.
  ok.button->onClick.Add([&] { order.push_back(recv->got.empty() ? "code first" : "bound first"); });

  LogCapture log;
  Tap({0, 0});
  EXPECT_EQ(recv->got, (std::vector<std::string>{"OnPlay:menu"}));
  EXPECT_EQ(order, (std::vector<std::string>{"bound first"}));
  EXPECT_TRUE(log.ContainsError("NoSuchMethod"));
}

class SliderInput : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    GameObject* g = Panel("volume", nullptr, {0, 0}, {400, 40});  // x from -200 to 200
    slider = g->AddComponent<Slider>();
    // Starts with no size of its own; the slider stretches it by moving its anchors.
    GameObject* fill = Node("fill", g, {0, 0}, {0, 0});
    slider->fillRect.Reset(fill->GetComponent<RectTransform>());
    // Keeps every notification in order, so tests can check which changes were reported as well as
    // the final value.
    slider->onValueChanged.Add([this](float v) { changes.push_back(v); });
  }
  Slider* slider = nullptr;
  std::vector<float> changes;
};

TEST_F(SliderInput, ValueIsClampedAndReportedOnlyWhenItChanges) {
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->SetValue(4);
  slider->SetValue(4);
  slider->SetValue(25);
  slider->SetValueWithoutNotify(3);
  // The first 4 is reported and the repeat is not, 25 is clamped to 10 and reported, and 3 is set
  // silently. That leaves two entries, while the value is 3 and its share of the range .3.
  EXPECT_EQ(changes, (std::vector<float>{4, 10}));
  EXPECT_FLOAT_EQ(slider->value(), 3.f);
  EXPECT_FLOAT_EQ(slider->NormalizedValue(), .3f);
  // The fill stretches to the value.
  EXPECT_FLOAT_EQ(slider->fillRect->anchorMax.x, .3f);
  slider->wholeNumbers = true;
  slider->SetValue(6.6f);
  // With whole numbers on, 6.6 is rounded to 7, not cut to 6.
  EXPECT_FLOAT_EQ(slider->value(), 7.f);
  slider->maxValue = slider->minValue = 5;  // an empty range must not divide by zero
  EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.f);
}

TEST_F(SliderInput, PressAndDragSetTheValue) {
  Drag({-100, 0}, {100, 0});
  // The press and the drag must each report a change. Stopping here also keeps front() off an
  // empty vector.
  ASSERT_GE(changes.size(), 2u);
  // The track is 400 wide from x -200, so the press at -100 gives 100 / 400 = .25 and the release
  // at 100 gives 300 / 400 = .75.
  EXPECT_FLOAT_EQ(changes.front(), .25f);
  EXPECT_FLOAT_EQ(slider->value(), .75f);
  // Dragging past the end holds at the maximum.
  Drag({0, 0}, {900, 0});
  EXPECT_FLOAT_EQ(slider->value(), 1.f);
  slider->interactable = false;
  // A press at the left end would set the value to 0 if it were accepted, so staying at 1 shows
  // that it was refused.
  Drag({-200, 0}, {-200, 0});
  EXPECT_FLOAT_EQ(slider->value(), 1.f);
}

}  // namespace
}  // namespace df
