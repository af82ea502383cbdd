// The renderer's rules tested directly: which commands the executor may skip as covered, that a
// change in drawing order alone is redrawn (over the base layer too), that a growing line is
// redrawn where it grew, that a picture shown at its size keeps every inked pixel, that every label
// used in a frame survives the layout cache's bound, that a list kept for later copies a line's
// chunks (the frame's list only points at them), and that a stroke's mesh grown point by point
// is the mesh built at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/StrokeMesh.h"
#include "engine/render/TextLayout.h"
#include "engine/sdl/Executor.h"
#include "engine/sdl/SdlBackend.h"
#include "render/ReferenceRaster.h"

namespace df {
namespace {

TEST(CullingRule, OnlyALaterOpaqueUnclippedRectangleThatHoldsAllOfACommandHidesIt) {
  const Rect area{0, 0, 100, 100};
  struct Case {
    const char* name;
    void (*over)(DrawList&);
    bool hidden;
  };
  const Case cases[] = {
      {"an opaque rectangle holding it", [](DrawList& l) { l.AddRect({-10, -10, 120, 120}, Color::Black()); }, true},
      {"the same, two commands later",
       [](DrawList& l) {
         l.AddRect({500, 500, 10, 10}, Color::White());
         l.AddRect({-10, -10, 120, 120}, Color::Black());
       },
       true},
      {"a popup's 60 % panel", [](DrawList& l) { l.AddRect({-10, -10, 120, 120}, {0, 0, 0, 0.6f}); }, false},
      {"a 99 % panel", [](DrawList& l) { l.AddRect({-10, -10, 120, 120}, {0, 0, 0, 0.99f}); }, false},
      {"an opaque rectangle holding most of it", [](DrawList& l) { l.AddRect({-10, -10, 120, 99}, Color::Black()); },
       false},
      {"an opaque rectangle under a clip",
       [](DrawList& l) {
         l.PushClip({-1000, -1000, 2000, 2000});
         l.AddRect({-10, -10, 120, 120}, Color::Black());
         l.PopClip();
       },
       false},
  };
  for (const Case& c : cases) {
    DrawList list;
    list.AddRect(area, {1, 0, 0, 1});
    c.over(list);
    EXPECT_EQ(sdl::Executor::Covered(list.Commands(), 0, 10, area), c.hidden) << c.name;
  }
  // What is not drawn in the same pass cannot hide it.
  DrawList list;
  list.AddRect(area, {1, 0, 0, 1});
  list.AddRect({-10, -10, 120, 120}, Color::Black());
  EXPECT_FALSE(sdl::Executor::Covered(list.Commands(), 0, 0, area));
}

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    World::Reset();
    std::string error;
    ASSERT_TRUE(backend.Init(true, &error)) << error;
  }
  void TearDown() override {
    backend.Shutdown();
    World::Reset();
  }
  // Presents `list` and compares the screen with the reference drawing of it.
  void ShowAndCompare(const DrawList& list, const std::string& when) {
    backend.Present(list);
    const SdlBackend::Placement p = SdlBackend::CanvasPlacement();
    test::ReferenceRaster ref(SdlBackend::HEADLESS_WIDTH, SdlBackend::HEADLESS_HEIGHT, p.x, p.y, p.w, p.h,
                              backend.background);
    ref.Draw(list, p.view);
    const test::PixelDiff d = test::Compare(backend.Capture(), ref.Image(), 8);
    // A sliver where two triangles of a line meet may fall either way.
    EXPECT_TRUE(d.over >= 0 && d.over <= 4) << when << ": " << d.Describe();
  }
  SdlBackend backend;
};

TEST_F(Frames, AChangeOfDrawingOrderAloneIsRedrawnOnScreenAndInTheBase) {
  const Color red{0.9f, 0.2f, 0.2f, 1}, blue{0.2f, 0.3f, 0.9f, 1};
  auto scene = [&](bool redOnTop, float dot) {
    DrawList l;
    l.AddRect({-400, -300, 800, 600}, {0.95f, 0.9f, 0.8f, 1});  // a picture that stays put
    if (redOnTop) {
      l.AddRect({-200, -100, 200, 200}, blue);
      l.AddRect({-100, -50, 200, 200}, red);
    } else {
      l.AddRect({-100, -50, 200, 200}, red);
      l.AddRect({-200, -100, 200, 200}, blue);
    }
    l.AddRect({dot, 250, 20, 20}, Color::Black());  // a pencil that moves every frame
    return l;
  };
  ShowAndCompare(scene(true, 0), "first frame");
  ShowAndCompare(scene(false, 0), "the two squares swapped");
  // Long enough unchanged that they join the base, drawn once and copied from then on.
  for (int i = 1; i <= 40; ++i) backend.Present(scene(false, static_cast<float>(i)));
  EXPECT_GE(backend.LastFrame().baseCommands, 3) << "the still commands are in the base";
  ShowAndCompare(scene(false, 41), "over the base");
  ShowAndCompare(scene(true, 42), "swapped back while in the base");
  ShowAndCompare(scene(true, 43), "the next frame");
}

TEST_F(Frames, AGrowingStrokeIsRedrawnWhereItGrewWithNothingElseMoving) {
  // No pencil at its tip: only the line's own changes tell the backend where to draw.
  std::vector<Vec2> pts;
  StrokeMesh mesh;
  for (int i = 0; i < 240; ++i) {
    pts.push_back({-300.f + i * 2.5f, std::sin(i * 0.05f) * 200});
    mesh.Update(pts, 14);
    DrawList l;
    l.AddRect({-500, -500, 1000, 1000}, {0.98f, 0.96f, 0.9f, 1});
    mesh.AddTo(l, {0.2f, 0.2f, 0.25f, 1});
    if (i % 20 == 19) ShowAndCompare(l, "after " + std::to_string(i + 1) + " points");
    else backend.Present(l);
  }
  // A line that goes round a square and then doodles inside it: it changes within the same
  // bounds, so only its own key can tell that it did.
  pts = {{-150, 150}, {150, 150}, {150, -150}, {-150, -150}, {-150, 140}};
  for (int i = 0; i < 20; ++i) {
    pts.push_back({-120.f + (i % 2) * 240.f, 120.f - i * 12.f});
    mesh.Update(pts, 14);
    DrawList l;
    l.AddRect({-500, -500, 1000, 1000}, {0.98f, 0.96f, 0.9f, 1});
    mesh.AddTo(l, {0.2f, 0.2f, 0.25f, 1});
    ShowAndCompare(l, "doodling inside, " + std::to_string(i + 1) + " points");
  }
}

// A picture shown 1:1 is blended only where it has ink: a few lone dots (at its corners, edges
// and middle, one half transparent) on a transparent ground, beside rows of different widths,
// must all arrive, whole or in part, moving over a picture held in the base.
TEST_F(Frames, APictureShownAtItsSizeKeepsEveryInkedPixel) {
  PixelImage img;
  img.width = 41;
  img.height = 33;
  img.pixels.assign(static_cast<size_t>(img.width * img.height), 0);
  auto put = [&](int x, int y, uint32_t p) { img.pixels[static_cast<size_t>(y * img.width + x)] = p; };
  for (auto [x, y] : {std::pair{0, 0}, {40, 0}, {0, 32}, {40, 32}, {20, 16}, {40, 9}, {3, 21}}) put(x, y, 0xff1020e0u);
  put(37, 14, 0x80000000u);
  for (int x = 8; x < 30; ++x) put(x, 5, 0xffe02010u);
  for (int y = 24; y < 28; ++y)
    for (int x = 14 - (y - 24) * 4; x < 17 + (y - 24) * 5; ++x) put(x, y, 0xc0208020u);
  const TextureId picture = Textures::Add(img);
  const SdlBackend::Placement p = SdlBackend::CanvasPlacement();
  const float px = 1.f / p.view.scale;
  auto scene = [&](int step, Rect uv) {
    DrawList l;
    l.AddRect({-400, -300, 800, 600}, {0.95f, 0.9f, 0.8f, 1});
    // On whole pixels, so that the reference lands it exactly where the renderer does.
    const float x = (std::round(p.view.offsetX + step * 7.f) - p.view.offsetX) * px;
    const float y = (p.view.offsetY - std::round(p.view.offsetY - step * 3.f)) * px;
    l.AddSprite(picture, {x, y, img.width * uv.width * px, img.height * uv.height * px}, Color::White(), uv);
    return l;
  };
  auto compare = [&](const DrawList& l, const std::string& when) {
    backend.Present(l);
    test::ReferenceRaster ref(SdlBackend::HEADLESS_WIDTH, SdlBackend::HEADLESS_HEIGHT, p.x, p.y, p.w, p.h,
                              backend.background);
    ref.Draw(l, p.view);
    const test::PixelDiff d = test::Compare(backend.Capture(), ref.Image(), 8);
    EXPECT_EQ(d.over, 0) << when << ": " << d.Describe();
  };
  const Rect whole{0, 0, 1, 1};
  const Rect part{13.f / 41, 9.f / 33, 28.f / 41, 20.f / 33};  // from mid-picture to its right edge
  compare(scene(0, whole), "first frame");
  for (int i = 1; i <= 35; ++i) backend.Present(scene(i, whole));
  EXPECT_GE(backend.LastFrame().baseCommands, 1) << "the background is in the base";
  compare(scene(36, whole), "moving over the base");
  compare(scene(37, part), "a part of it");
  compare(scene(38, part), "a part of it, moved");
  Textures::Remove(picture);
}

TEST(LabelCache, EveryLabelOfAFrameSurvivesTheBound) {
  World::Reset();
  Time::BeginFrame(1.f / 60, 0);
  const size_t n = TextLayouts::MAX_LAYOUTS + 44;  // a long level list scrolled
  std::vector<TextLayoutId> ids;
  for (size_t i = 0; i < n; ++i) {
    TextStyle style;
    style.text = "Level " + std::to_string(i + 1);
    style.size = 40;
    ids.push_back(TextLayouts::Get(style));
  }
  // The frame ends as a drawn one does (the cache lets go of what it need not keep): the
  // oldest are dropped for newer ones, but never one this frame still shows.
  TextLayouts::Trim();
  for (size_t i = 0; i < n; ++i) {
    const TextLayoutInfo* info = TextLayouts::Info(ids[i]);
    ASSERT_NE(info, nullptr) << "label " << i << " was dropped in the frame that uses it";
    EXPECT_TRUE(Textures::Alive(info->texture)) << "label " << i;
  }
  // A frame later, new labels may take the place of old ones: the cache stays bounded.
  Time::BeginFrame(1.f / 60, 0);
  TextStyle style;
  style.text = "one more";
  style.size = 40;
  EXPECT_TRUE(TextLayouts::Info(TextLayouts::Get(style)));
  TextLayouts::Trim();
  EXPECT_LE(TextLayouts::Count(), TextLayouts::MAX_LAYOUTS + 1);
  World::Reset();
}

// Grown point by point, or built at once from the same points: the same triangles, through a
// 3,000-point stroke.
TEST(StrokeMeshOracle, GrownPointByPointIsTheMeshBuiltAtOnce) {
  std::vector<Vec2> pts;
  for (int i = 0; i < 3000; ++i)
    pts.push_back({std::cos(i * .011f) * 320 + std::sin(i * .07f) * 30, std::sin(i * .017f) * 300});
  StrokeMesh grown;
  int compared = 0, differing = 0;
  for (size_t n = 1; n <= pts.size(); ++n) {
    grown.Update(std::span<const Vec2>(pts.data(), n), 12);
    if (n % 7 != 0 && n != pts.size()) continue;
    StrokeMesh once;
    once.Update(std::span<const Vec2>(pts.data(), n), 12);
    DrawList a, b;
    grown.AddTo(a, Color::Black());
    once.AddTo(b, Color::Black());
    ++compared;
    bool same = a.Commands().size() == b.Commands().size();
    for (size_t c = 0; same && c < a.Commands().size(); ++c) {
      const auto va = a.VerticesOf(a.Commands()[c]), vb = b.VerticesOf(b.Commands()[c]);
      const auto ia = a.IndicesOf(a.Commands()[c]), ib = b.IndicesOf(b.Commands()[c]);
      same = va.size() == vb.size() && std::equal(ia.begin(), ia.end(), ib.begin(), ib.end());
      for (size_t k = 0; same && k < va.size(); ++k) same = (va[k].position - vb[k].position).Length() < 1e-3f;
    }
    if (!same && differing++ == 0) ADD_FAILURE() << "first difference after " << n << " points";
  }
  EXPECT_EQ(differing, 0) << "of " << compared << " meshes compared";
}

// The frame's list points at a line's chunks; a list kept for later frames (an afterimage's look
// of a level leaving with its line) must not, or the next stroke drawn into the same buffers
// would show through it.
TEST(KeptGeometry, AListKeptForLaterHoldsItsOwnCopyOfALinesChunks) {
  std::vector<Vec2> pts;
  for (int i = 0; i < 200; ++i) pts.push_back({i * 3.f, std::sin(i * 0.1f) * 80});
  StrokeMesh mesh;
  mesh.Update(pts, 12);
  DrawList kept, frame;
  frame.ReferToKept(true);
  mesh.AddTo(kept, Color::Black());
  mesh.AddTo(frame, Color::Black());
  ASSERT_GT(kept.Commands().size(), 1u);
  ASSERT_EQ(kept.Commands().size(), frame.Commands().size());
  std::vector<Vec2> before;
  for (const DrawCommand& c : kept.Commands())
    for (const DrawVertex& v : kept.VerticesOf(c)) before.push_back(v.position);
  for (size_t k = 0; k < frame.Commands().size(); ++k) {
    const DrawCommand& a = kept.Commands()[k];
    const DrawCommand& b = frame.Commands()[k];
    EXPECT_EQ(a.key, b.key) << "the same pixels, copied or not";
    EXPECT_TRUE(a.bounds == b.bounds);
    EXPECT_NE(kept.VerticesOf(a).data(), frame.VerticesOf(b).data()) << "the frame's list refers, the kept one copies";
  }
  // A new stroke, elsewhere, grows into the same chunk buffers.
  for (Vec2& p : pts) p = p + Vec2{0, 300};
  mesh.Update(pts, 12);
  size_t n = 0, moved = 0;
  for (const DrawCommand& c : kept.Commands())
    for (const DrawVertex& v : kept.VerticesOf(c)) moved += (v.position - before[n++]).Length() > 1e-3f;
  EXPECT_EQ(n, before.size());
  EXPECT_EQ(moved, 0u) << "the kept list still shows the first line";
}

}  // namespace
}  // namespace df
