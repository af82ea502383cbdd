// Rectangles of UI nodes, canvas space and the camera's window <-> world conversion.
#include <gtest/gtest.h>
#include <utility>
#include <string>
#include <vector>
#include <cmath>
#include <functional>

#include <ostream>

#include "engine/assets/Prefab.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "ui_fixture.h"

namespace df {
namespace {

// Parameterised cases print as their name.
template <class T>
  requires requires(const T& t) { t.name; }
void PrintTo(const T& c, std::ostream* os) {
  *os << c.name;
}

using test::UiTest;

void ExpectRect(const Rect& r, Rect want) {
  EXPECT_FLOAT_EQ(r.x, want.x);
  EXPECT_FLOAT_EQ(r.y, want.y);
  EXPECT_FLOAT_EQ(r.width, want.width);
  EXPECT_FLOAT_EQ(r.height, want.height);
}

struct RectCase {
  const char* name;
  Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
  Vec2 wantLocalPosition;
  Rect wantRect;       // measured from the pivot
  Rect wantWorldRect;  // a child of the canvas: world = local
};

class RectTransformLayout : public UiTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(RectTransformLayout, SizePositionAndRectFollowAnchorsAndPivot) {
  const RectCase& c = GetParam();
  GameObject* g = GameObject::Create("node");
  auto rt = g->AddComponent<RectTransform>();
  rt->anchorMin = c.anchorMin;
  rt->anchorMax = c.anchorMax;
  rt->pivot = c.pivot;
  rt->sizeDelta = c.sizeDelta;
  rt->SetAnchoredPosition(c.anchoredPosition);

  EXPECT_FLOAT_EQ(g->localPosition.x, c.wantLocalPosition.x);
  EXPECT_FLOAT_EQ(g->localPosition.y, c.wantLocalPosition.y);
  ExpectRect(rt->rect(), c.wantRect);
  ExpectRect(rt->WorldRect(), c.wantWorldRect);
  Vec2 back = rt->AnchoredPosition();
  EXPECT_FLOAT_EQ(back.x, c.anchoredPosition.x);
  EXPECT_FLOAT_EQ(back.y, c.anchoredPosition.y);
}

INSTANTIATE_TEST_SUITE_P(
    Canvas, RectTransformLayout,
    ::testing::Values(
        RectCase{"CentredPoint", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {200, 100}, {0, 0}, {0, 0}, {-100, -50, 200, 100},
                 {-100, -50, 200, 100}},
        // Stretched over the canvas with a 50/100 margin: size = canvas + sizeDelta.
        RectCase{"Stretched", {0, 0}, {1, 1}, {.5f, .5f}, {-100, -200}, {0, 0}, {0, 0}, {-490, -860, 980, 1720},
                 {-490, -860, 980, 1720}},
        // Top-left corner anchor, pivot at its own top-left: offsets run right and down from the corner.
        RectCase{"TopLeftCorner", {0, 1}, {0, 1}, {0, 1}, {200, 100}, {10, -20}, {-530, 940}, {0, -100, 200, 100},
                 {-530, 840, 200, 100}},
        // A bottom bar: stretched horizontally, pinned to the bottom, pivot bottom-centre.
        RectCase{"BottomBar", {0, 0}, {1, 0}, {.5f, 0}, {0, 150}, {0, 30}, {0, -930}, {-540, 0, 1080, 150},
                 {-540, -930, 1080, 150}},
        // Anchors apart and a pivot off-centre: the anchor reference is lerped by the pivot.
        RectCase{"SplitAnchorsOffPivot", {.25f, .5f}, {.75f, .5f}, {1, .5f}, {0, 80}, {0, 0}, {270, 0}, {-540, -40, 540, 80},
                 {-270, -40, 540, 80}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(UiTest, NestedRectsMeasureFromTheParentsPivotAndScale) {
  // Parent 400 x 200 with its pivot at its lower-left corner, at (100, 50), scaled twice.
  GameObject* parent = Node("parent", nullptr, {100, 50}, {400, 200});
  auto prt = parent->GetComponent<RectTransform>();
  prt->pivot = {0, 0};
  prt->SetAnchoredPosition({100, 50});
  parent->localScale = {2, 2, 1};
  ExpectRect(prt->rect(), {0, 0, 400, 200});

  // Child anchored at the parent's top-right corner, half stretched vertically.
  GameObject* child = GameObject::Create("child", parent);
  auto crt = child->AddComponent<RectTransform>();
  crt->anchorMin = {1, 0};
  crt->anchorMax = {1, .5f};
  crt->sizeDelta = {50, 0};
  crt->SetAnchoredPosition({-25, 0});
  EXPECT_FLOAT_EQ(crt->Size().y, 100.f);
  // Anchor reference (400, 50) in parent space, minus 25: centre at (375, 50); world = (100, 50) + 2 * that.
  ExpectRect(crt->WorldRect(), {100 + 2 * 350.f, 50 + 2 * 0.f, 100, 200});
  auto corners = crt->GetWorldCorners();
  EXPECT_EQ(corners[0].xy(), (Vec2{800, 50}));   // bottom-left
  EXPECT_EQ(corners[1].xy(), (Vec2{800, 250}));  // top-left
  EXPECT_EQ(corners[2].xy(), (Vec2{900, 250}));  // top-right
  EXPECT_EQ(corners[3].xy(), (Vec2{900, 50}));   // bottom-right
  EXPECT_TRUE(crt->ContainsWorldPoint({850, 150}));
  EXPECT_FALSE(crt->ContainsWorldPoint({790, 150}));

  // A size set through the current anchors keeps the stretch and fixes the result.
  crt->SetSizeWithCurrentAnchors(RectAxis::Vertical, 40);
  EXPECT_FLOAT_EQ(crt->Size().y, 40.f);
  EXPECT_FLOAT_EQ(crt->sizeDelta.y, -60.f);
}

TEST_F(UiTest, MirroredNodeCoversTheSameArea) {
  GameObject* g = Node("flip", nullptr, {10, 20}, {100, 60});
  g->localScale = {-1, 1, 1};
  ExpectRect(g->GetComponent<RectTransform>()->WorldRect(), {-40, -10, 100, 60});
}

struct CameraCase {
  const char* name;
  int width, height;
  float scale;
  ScreenRect viewport;
};

class CameraLetterbox : public UiTest, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(CameraLetterbox, CanvasFitsTheWindowCentredWithBars) {
  const CameraCase& c = GetParam();
  Camera& cam = Camera::Main();
  cam.SetWindowSize(c.width, c.height);
  EXPECT_FLOAT_EQ(cam.Scale(), c.scale);
  EXPECT_FLOAT_EQ(cam.Viewport().x, c.viewport.x);
  EXPECT_FLOAT_EQ(cam.Viewport().y, c.viewport.y);
  EXPECT_FLOAT_EQ(cam.Viewport().width, c.viewport.width);
  EXPECT_FLOAT_EQ(cam.Viewport().height, c.viewport.height);

  // The canvas corners land on the viewport's corners: top-left pixel is (-540, 960), y up.
  Vec3 topLeft = cam.ScreenToWorldPoint({c.viewport.x, c.viewport.y});
  EXPECT_NEAR(topLeft.x, -540.f, 1e-3);
  EXPECT_NEAR(topLeft.y, 960.f, 1e-3);
  Vec3 bottomRight = cam.ScreenToWorldPoint({c.viewport.x + c.viewport.width, c.viewport.y + c.viewport.height});
  EXPECT_NEAR(bottomRight.x, 540.f, 1e-3);
  EXPECT_NEAR(bottomRight.y, -960.f, 1e-3);
  Vec3 centre = cam.ScreenToWorldPoint({cam.WindowWidth() / 2.f, cam.WindowHeight() / 2.f});
  EXPECT_NEAR(centre.x, 0.f, 1e-3);
  EXPECT_NEAR(centre.y, 0.f, 1e-3);

  // And back: world -> window -> world is the identity, also on the bars.
  for (Vec2 w : {Vec2{-300, 700}, Vec2{123.5f, -456.25f}, Vec2{-2000, 0}}) {
    Vec3 round = cam.ScreenToWorldPoint(cam.WorldToScreenPoint(Vec3(w)));
    EXPECT_NEAR(round.x, w.x, 1e-2);
    EXPECT_NEAR(round.y, w.y, 1e-2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, CameraLetterbox,
    ::testing::Values(CameraCase{"Reference", 1080, 1920, 1.f, {0, 0, 1080, 1920}},
                      CameraCase{"HalfSize", 540, 960, .5f, {0, 0, 540, 960}},
                      // Landscape: bars left and right.
                      CameraCase{"Landscape", 1920, 1080, .5625f, {656.25f, 0, 607.5f, 1080}},
                      // A tall phone: bars top and bottom.
                      CameraCase{"Tall", 1080, 2400, 1.f, {0, 240, 1080, 1920}},
                      // No size yet: the reference.
                      CameraCase{"ZeroSize", 0, 0, 1.f, {0, 0, 1080, 1920}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(UiTest, BarPixelsMapOutsideTheCanvas) {
  Camera::Main().SetWindowSize(1920, 1080);
  Vec3 onBar = Camera::Main().ScreenToWorldPoint({10, 540});
  EXPECT_LT(onBar.x, -540.f);
}

// The UI components are set from prefabs by their described names.
TEST_F(UiTest, PrefabSetsUiFieldsAndPlacesByAnchoredPosition) {
  Prefab prefab("Test/Panel", Json::parse(R"({
    "name": "Panel",
    "components": [ {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]} ],
    "children": [
      { "name": "Corner",
        "components": [
          {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
           "sizeDelta": [120, 80], "anchoredPosition": [-20, -10]},
          {"type": "Image", "sprite": "Art/Key", "color": "#FF000080", "imageType": "Filled",
           "fillMethod": "Vertical", "fillAmount": 0.25, "raycastTarget": false} ] },
      { "name": "Label",
        "components": [
          {"type": "RectTransform"},
          {"type": "Text", "text": "Hello", "font": "Noto Sans", "fontSize": 48, "fontStyle": "Bold",
           "alignment": "UpperRight", "lineSpacing": 1.5, "enableAutoSizing": true,
           "fontSizeMin": 20, "fontSizeMax": 60} ] },
      { "name": "Icon", "components": [ {"type": "RectTransform"}, {"type": "RawImage", "texture": "LevelIcons/Level0003"} ] },
      { "name": "Go", "components": [ {"type": "RectTransform"}, {"type": "Image"}, {"type": "Button", "interactable": false} ] }
    ] })"));
  LogCapture log;
  GameObject* root = Instantiate(prefab);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(log.ErrorCount(), 0);

  GameObject* corner = root->FindChild("Corner");
  auto rt = corner->GetComponent<RectTransform>();
  ExpectRect(rt->WorldRect(), {540 - 20 - 120, 960 - 10 - 80, 120, 80});
  auto img = corner->GetComponent<Image>();
  EXPECT_EQ(img->sprite, "Art/Key");
  EXPECT_EQ(img->type, ImageType::Filled);
  EXPECT_EQ(img->fillMethod, FillMethod::Vertical);
  EXPECT_FLOAT_EQ(img->fillAmount, .25f);
  EXPECT_FALSE(img->raycastTarget);
  EXPECT_NEAR(img->color.a, 128 / 255.f, 1e-6);

  auto text = root->FindChild("Label")->GetComponent<Text>();
  EXPECT_EQ(text->text, "Hello");
  EXPECT_EQ(text->font, "Noto Sans");
  EXPECT_EQ(text->fontStyle, FontStyle::Bold);
  EXPECT_EQ(text->alignment, TextAnchor::UpperRight);
  EXPECT_FLOAT_EQ(text->lineSpacing, 1.5f);
  EXPECT_TRUE(text->enableAutoSizing);
  EXPECT_FLOAT_EQ(text->fontSizeMax, 60.f);
  EXPECT_EQ(root->FindChild("Icon")->GetComponent<RawImage>()->texture, "LevelIcons/Level0003");
  EXPECT_FALSE(root->FindChild("Go")->GetComponent<Button>()->interactable);
}

TEST_F(UiTest, PrefabWithBadUiFieldLogsItAndKeepsTheDefault) {
  Prefab prefab("Test/Bad", Json::parse(R"({
    "name": "Bad",
    "components": [ {"type": "RectTransform", "sizeDelta": "wide"},
                    {"type": "Text", "alignment": "Sideways", "fontSize": 30} ] })"));
  LogCapture log;
  GameObject* root = Instantiate(prefab);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(log.ContainsError("sizeDelta"));
  EXPECT_TRUE(log.ContainsError("Sideways"));
  EXPECT_EQ(root->GetComponent<RectTransform>()->sizeDelta, (Vec2{100, 100}));
  auto text = root->GetComponent<Text>();
  EXPECT_EQ(text->alignment, TextAnchor::MiddleCenter);
  EXPECT_FLOAT_EQ(text->fontSize, 30.f);  // the good field next to it still loads
}

// Whatever the shape of a text's growth, auto-size lands on the largest whole size that fits
// (or the minimum when none does), as trying every size would; and on one line it gets there
// shaping few sizes (each new size is a font set the text library matches).
TEST_F(UiTest, TextAutoSizeMatchesTryingEverySize) {
  using Measure = std::function<Vec2(float size, float wrap)>;
  struct Case {
    const char* name;
    Measure measure;
  };
  const std::vector<Case> cases = {
      {"one line", [](float s, float) { return Vec2{s * 7.3f, s * 1.2f}; }},
      {"wraps into lines", [](float s, float w) {
         const float lines = std::ceil(s * 19.f / std::max(w, 1.f));
         return Vec2{std::min(w, s * 19.f), lines * s * 1.3f};
       }},
      {"grows in steps", [](float s, float) { return Vec2{std::floor(s / 7.f) * 40.f, s}; }},
      {"one size too many breaks", [](float s, float) { return Vec2{s < 41.f ? s : s * 9.f, s}; }},
  };
  GameObject* g = Node("label", nullptr, {0, 0}, {300, 100});
  auto text = g->AddComponent<Text>();
  text->text = "label";
  text->enableAutoSizing = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int probes = 0;
    Text::SetMeasurer([&](const Text&, float size, float wrap) {
      ++probes;
      return c.measure(size, wrap);
    });
    for (float width : {20.f, 90.f, 233.f, 300.f, 517.f, 1200.f})
      for (float height : {15.f, 60.f, 140.f})
        for (auto [lo, hi] : {std::pair{10.f, 80.f}, std::pair{1.f, 200.f}, std::pair{30.f, 31.f}}) {
          g->GetComponent<RectTransform>()->sizeDelta = {width, height};
          text->fontSizeMin = lo;
          text->fontSizeMax = hi;
          float expected = lo;
          for (float s = lo; s <= hi; ++s) {
            const Vec2 m = c.measure(s, width);
            if (m.x <= width + 0.01f && m.y <= height + 0.01f) expected = s;
          }
          probes = 0;
          EXPECT_FLOAT_EQ(text->ResolvedFontSize(), expected) << width << "x" << height << " sizes " << lo << "-" << hi;
          if (std::string(c.name) == "one line") {
            EXPECT_LE(probes, 4) << width << "x" << height << " sizes " << lo << "-" << hi;
          }
        }
  }
  Text::SetMeasurer(nullptr);
}

// Auto-size picks the largest whole size that fits; a measurer decides what fits.
TEST_F(UiTest, TextAutoSizeFindsTheLargestFittingSize) {
  GameObject* g = Node("label", nullptr, {0, 0}, {300, 100});
  auto text = g->AddComponent<Text>();
  text->text = "abc";
  text->fontSize = 33;
  text->fontSizeMin = 10;
  text->fontSizeMax = 80;
  // Each character is as wide as the size: "abc" fits while 3 * size <= 300, and height size <= 100.
  Text::SetMeasurer([](const Text& t, float size, float) { return Vec2{size * t.text.size(), size}; });
  EXPECT_FLOAT_EQ(text->ResolvedFontSize(), 33.f);  // auto-size off: the set size
  text->enableAutoSizing = true;
  EXPECT_FLOAT_EQ(text->ResolvedFontSize(), 80.f);  // limited by the maximum
  text->text = "abcdefghij";                        // 10 * size <= 300
  EXPECT_FLOAT_EQ(text->ResolvedFontSize(), 30.f);
  text->text = std::string(100, 'x');  // nothing fits: the minimum
  EXPECT_FLOAT_EQ(text->ResolvedFontSize(), 10.f);
  Text::SetMeasurer(nullptr);
  // The built-in estimate: a longer text never gets a larger size.
  text->text = "Level complete";
  float shortSize = text->ResolvedFontSize();
  text->text = "Level complete, well done, on to the next one";
  EXPECT_LE(text->ResolvedFontSize(), shortSize);
  EXPECT_GE(text->ResolvedFontSize(), 10.f);
}

// An anchored prefab root under a moved parent: placed in the parent, or kept where the canvas puts it.
TEST_F(UiTest, AnchoredPrefabRootFollowsWorldPositionStays) {
  GameObject* parent = Node("parent", nullptr, {200, 100}, {400, 400});
  Prefab prefab("Test/Badge", Json::parse(R"({"name": "Badge", "position": [999, 999], "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "sizeDelta": [10, 10],
       "anchoredPosition": [50, 60]} ]})"));
  GameObject* local = Instantiate(prefab, parent, false);
  // The parent's lower-left corner is (-200, -200) from its pivot.
  EXPECT_EQ(local->localPosition.xy(), (Vec2{-150, -140}));
  GameObject* kept = Instantiate(prefab, parent, true);
  // In the canvas the lower-left anchor is (-540, -960).
  EXPECT_EQ(kept->WorldPosition().xy(), (Vec2{-490, -900}));
}

}  // namespace
}  // namespace df

namespace df {
namespace {

// A slider's fill covers the track from its origin side up to the value, wherever the fill's
// object stood before.
TEST_F(UiTest, SliderFillCoversTheTrackFromItsOriginSide) {
  struct Case {
    SliderDirection direction;
    float value;
    Rect want;  // world rect of the fill; the track is 400 x 40 centred at (100, 50)
  };
  const Case cases[] = {{SliderDirection::LeftToRight, 0.25f, {-100, 30, 100, 40}},
                        {SliderDirection::RightToLeft, 0.25f, {200, 30, 100, 40}},
                        {SliderDirection::BottomToTop, 0.5f, {-100, 30, 400, 20}},
                        {SliderDirection::LeftToRight, 1.f, {-100, 30, 400, 40}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    GameObject* track = Node("track", nullptr, {100, 50}, {400, 40});
    GameObject* fill = GameObject::Create("fill", track);
    auto fillRect = fill->AddComponent<RectTransform>();
    fillRect->sizeDelta = {0, 0};
    auto slider = track->AddComponent<Slider>();
    slider->direction = c.direction;
    slider->fillRect = fillRect;
    slider->SetValue(c.value);
    ExpectRect(fillRect->WorldRect(), c.want);
    GameObject::DestroyImmediate(track);
  }
}

}  // namespace
}  // namespace df
