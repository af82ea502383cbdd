// The renderer end to end, headless: scene -> draw list -> software renderer -> pixels read back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/core/Log.h"
#include "engine/gesture/GestureLineDrawer.h"
#include "engine/render/StrokeMesh.h"
#include "engine/render/TextLayout.h"
#include "engine/render/Textures.h"
#include "engine/sdl/SdlBackend.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/Text.h"
#include "ui_fixture.h"

namespace df {
namespace {
namespace fs = std::filesystem;

// Small pictures whose pixels are known: left half blue, right half green; a half-clear red.
constexpr const char* SPLIT_SVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">)"
    R"(<rect x="0" y="0" width="100" height="100" fill="#0000ff"/><rect x="100" y="0" width="100" height="100" fill="#00ff00"/></svg>)";
constexpr const char* HALF_RED_SVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">)"
    R"(<rect width="100" height="100" fill="#ff0000" fill-opacity="0.5"/></svg>)";

class Render : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    root = fs::temp_directory_path() / ("df_render_" + std::to_string(::getpid()));
    fs::create_directories(root / "Test");
    std::ofstream(root / "Test/Split.svg") << SPLIT_SVG;
    std::ofstream(root / "Test/HalfRed.svg") << HALF_RED_SVG;
    std::ofstream(root / "Test/Broken.svg") << "<svg";
    Assets::SetRoot(root);
    Textures::Reset();
    TextLayouts::Reset();
    std::string error;
    ASSERT_TRUE(backend.Init(true, &error)) << error;
  }
  void TearDown() override {
    backend.Shutdown();
    Textures::Reset();
    TextLayouts::Reset();
    fs::remove_all(root);
    UiTest::TearDown();
  }
  Color At(Vec2 world) {
    Vec2 s = Screen(world);
    return backend.ReadPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  }
  static void ExpectColor(Color got, Color want, const char* where) {
    EXPECT_NEAR(got.r, want.r, 0.02) << where;
    EXPECT_NEAR(got.g, want.g, 0.02) << where;
    EXPECT_NEAR(got.b, want.b, 0.02) << where;
  }
  Image* Sprite(const char* path, Vec2 centre, Vec2 size, GameObject* parent = nullptr) {
    auto img = Panel(path, parent, centre, size)->GetComponent<Image>();
    img->sprite = path;
    return img;
  }
  SdlBackend backend;
  fs::path root;
};

TEST_F(Render, SpritesShowTheirArtTintedFadedAndUnpremultiplied) {
  Image* split = Sprite("Test/Split", {-200, 300}, {200, 100});
  Image* tinted = Sprite("Test/Split", {-200, 0}, {200, 100});
  tinted->color = {.5f, .5f, .5f, 1};
  Image* faded = Sprite("Test/Split", {-200, -300}, {200, 100});
  faded->gameObject()->AddComponent<CanvasGroup>()->alpha = .5f;
  Sprite("Test/HalfRed", {250, 300}, {100, 100});
  backend.Present();

  ExpectColor(At({-250, 300}), {0, 0, 1}, "left half of the picture");
  ExpectColor(At({-150, 300}), {0, 1, 0}, "right half");
  ExpectColor(At({-200, 370}), Color::White(), "outside the rectangle");
  ExpectColor(At({-250, 0}), {0, 0, .5f}, "tint multiplies");
  ExpectColor(At({-250, -300}), {.5f, .5f, 1}, "group alpha blends over white");
  // Half-clear red over white is pink, not the darker red a premultiplied upload would give.
  ExpectColor(At({250, 300}), {1, .5f, .5f}, "straight alpha");
  EXPECT_EQ(split->NativeSize(), (Vec2{200, 100}));

  // A broken picture draws nothing and is reported once.
  Sprite("Test/Broken", {250, 0}, {100, 100});
  LogCapture cap;
  backend.Present();
  backend.Present();
  ExpectColor(At({250, 0}), Color::White(), "broken picture");
  EXPECT_EQ(cap.ErrorCount(), 1);
}

// Objects thrown far off (a hostile scene or level puts them at 1e308, which is inf as a float)
// draw nothing and leave the rest of the frame as it is; the sanitizer build checks the pixel
// conversion of their damage does not overflow.
TEST_F(Render, ObjectsFarOffDrawNothingAndLeaveTheFrameAlone) {
  Sprite("Test/Split", {-200, 300}, {200, 100});
  backend.Present();
  const float inf = std::numeric_limits<float>::infinity();
  for (Vec2 far : {Vec2{1e30f, -1e30f}, Vec2{inf, 0}, Vec2{0, -inf}}) Sprite("Test/HalfRed", far, {100, 100});
  Sprite("Test/HalfRed", {0, 0}, {inf, inf});
  Node("far mask", nullptr, {1e30f, 0}, {100, 100})->AddComponent<RectMask>();
  Frames(1);
  backend.Present();
  backend.Present();
  ExpectColor(At({-250, 300}), {0, 0, 1}, "the picture in view");
  ExpectColor(At({250, -300}), Color::White(), "empty canvas");
}

TEST_F(Render, FillsPreserveAspectAndRadialSweeps) {
  struct Case {
    FillMethod method;
    int origin;
    float amount;
    Vec2 filled, empty;  // offsets from the centre of a 200 x 200 image
  } cases[] = {
      {FillMethod::Vertical, 0, .25f, {0, -80}, {0, 0}},
      {FillMethod::Vertical, 1, .25f, {0, 80}, {0, 0}},
      {FillMethod::Radial360, 2, .25f, {50, 50}, {-50, 50}},   // from the top, clockwise: top-right quarter
      {FillMethod::Radial360, 0, .5f, {-50, 0}, {50, 0}},      // from the bottom: the left half
      {FillMethod::Radial90, 0, .5f, {20, 80}, {80, 20}},      // about the bottom-left corner, from its left edge
  };
  for (const Case& c : cases) {
    Engine::Reset();
    Image* img = Panel("fill", nullptr, {0, 0}, {200, 200})->GetComponent<Image>();
    img->color = {1, 0, 0};
    img->type = ImageType::Filled;
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->SetFillAmount(c.amount);
    backend.Present();
    ExpectColor(At(c.filled), {1, 0, 0}, EnumNames<FillMethod>::names[static_cast<int>(c.method)]);
    ExpectColor(At(c.empty), Color::White(), EnumNames<FillMethod>::names[static_cast<int>(c.method)]);
  }

  Engine::Reset();
  Image* wide = Sprite("Test/Split", {0, 0}, {200, 200});
  wide->preserveAspect = true;
  backend.Present();
  ExpectColor(At({-50, 0}), {0, 0, 1}, "fitted picture");
  ExpectColor(At({-50, 75}), Color::White(), "above the fitted picture");
}

TEST_F(Render, MaskClipsDrawingAndHits) {
  GameObject* viewport = Node("viewport", nullptr, {0, 0}, {100, 100});
  viewport->AddComponent<RectMask>();
  Panel("row", viewport, {0, 0}, {300, 300})->GetComponent<Image>()->color = {1, 0, 0};
  Frames(1);
  backend.Present();
  ExpectColor(At({0, 0}), {1, 0, 0}, "inside the mask");
  ExpectColor(At({120, 0}), Color::White(), "outside the mask");
  EXPECT_NE(EventSystem::Raycast({0, 0}).graphic, nullptr);
  EXPECT_EQ(EventSystem::Raycast({120, 0}).graphic, nullptr);
}

TEST_F(Render, StillFramesDrawNothingAndChangesRedrawOnlyTheirPlace) {
  Image* a = Panel("a", nullptr, {-300, 0}, {100, 100})->GetComponent<Image>();
  a->color = {1, 0, 0};
  Sprite("Test/Split", {200, 300}, {200, 100});
  Sprite("Test/Split", {200, -300}, {100, 50});  // the same art at another size
  Text* label = Node("label", nullptr, {0, -500}, {600, 100})->AddComponent<Text>();
  label->text = "Still";
  label->color = Color::Black();
  backend.Present();
  EXPECT_TRUE(backend.LastFrame().presented);
  const uint64_t rasters = Textures::RasterCount(), layouts = TextLayouts::LayoutCount();
  for (int i = 0; i < 10; ++i) {
    Frames(1);
    backend.Present();
    EXPECT_FALSE(backend.LastFrame().presented) << "frame " << i;
  }
  EXPECT_EQ(Textures::RasterCount(), rasters);
  EXPECT_EQ(TextLayouts::LayoutCount(), layouts);

  a->gameObject()->localPosition = {-300, 300, 0};
  backend.Present();
  // Its old and new places (and the picture drawn after it in the list) are redrawn; the label
  // far from them is not.
  EXPECT_LE(backend.LastFrame().commandsDrawn, 2);
  ExpectColor(At({-300, 0}), Color::White(), "where it was");
  ExpectColor(At({-300, 300}), {1, 0, 0}, "where it is");
  ExpectColor(At({150, 300}), {0, 0, 1}, "untouched picture");
  // Fading the label keeps its layout: only the tint changes.
  label->color.a = .5f;
  backend.Present();
  EXPECT_EQ(TextLayouts::LayoutCount(), layouts);
}

// A picture shown larger or smaller than its pixels, faded, with a small marker passing over
// it: each frame redraws only the marker's neighbourhood, and must match a full redraw.
TEST_F(Render, AScaledPictureRedrawnInPartMatchesAFullRedraw) {
  PixelImage img;
  img.width = 97;
  img.height = 61;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      img.pixels.push_back(0xff000000u | static_cast<uint32_t>((x * 37) % 256) << 16 |
                           static_cast<uint32_t>((y * 53) % 256) << 8 | static_cast<uint32_t>((x * y) % 256));
  const TextureId picture = Textures::Add(img);
  SdlBackend::checkRedraws = true;
  const int before = SdlBackend::RedrawMismatches();
  for (float alpha : {1.f, .63f}) {
    for (int step = 0; step < 12; ++step) {
      DrawList list;
      list.AddSprite(picture, {-211.3f, -97.6f, 433.7f, 251.9f}, {1, 1, 1, alpha});
      list.AddRect({-230.f + step * 41.f, -110.f + step * 23.f, 17.f, 13.f}, {0, 0, 0});
      backend.Present(list);
    }
  }
  SdlBackend::checkRedraws = false;
  EXPECT_GT(backend.LastFrame().damageRects, 0);
  EXPECT_EQ(SdlBackend::RedrawMismatches() - before, 0);
  Textures::Remove(picture);
}

TEST_F(Render, ResourceIdsGoStaleInsteadOfDangling) {
  PixelImage img;
  img.width = img.height = 2;
  img.pixels.assign(4, 0xff00ff00u);
  TextureId first = Textures::Add(img);
  ASSERT_NE(Textures::Pixels(first), nullptr);
  Textures::Remove(first);
  EXPECT_EQ(Textures::Pixels(first), nullptr);
  TextureId second = Textures::Add(img);
  EXPECT_EQ(second.index, first.index) << "the slot is reused";
  EXPECT_EQ(Textures::Pixels(first), nullptr) << "with a new generation";
  EXPECT_NE(Textures::Pixels(second), nullptr);
}

// Once uploaded, art and text are held by the renderer alone; a lost device gets them again from
// their sources, pixel for pixel, and text in the language it was laid out in.
TEST_F(Render, UploadedPicturesLiveInTheRendererAndComeBackAfterALostDevice) {
  TextStyle style;
  style.text = "\xe9\xaa\xa8\xe7\x9b\xb4";  // Han forms that differ between Japanese and Chinese
  style.size = 80;
  style.color = {0, 0, 0, 1};
  TextLayouts::SetLanguage("ja");
  const TextLayoutInfo* info = TextLayouts::Info(TextLayouts::Get(style));
  ASSERT_NE(info, nullptr);
  const TextureId text = info->texture;
  const Vec2 size = Textures::PixelSize(text);
  DrawList list;
  list.AddSprite(Textures::Sprite("Test/Split", {200, 100}), {-300, 100, 200, 100}, {1, 1, 1, 1});
  list.AddSprite(Textures::Sprite("Test/HalfRed", {100, 100}), {-300, -200, 100, 100}, {1, 1, 1, 1});
  list.AddText(text, {0, 0, size.x, size.y}, {1, 1, 1, 1});
  backend.Present(list);
  const PixelImage first = backend.Capture();
  EXPECT_GT(Textures::ByteCount(), 0u);
  EXPECT_EQ(Textures::HeldBytes(), 0u) << "the renderer's copies are the only ones";

  TextLayouts::SetLanguage("zh-cn");
  const PixelImage* chinese = Textures::Pixels(TextLayouts::Info(TextLayouts::Get(style))->texture);
  const PixelImage* japanese = Textures::Pixels(text);
  ASSERT_TRUE(chinese && japanese);
  EXPECT_NE(chinese->pixels, japanese->pixels) << "the languages must draw differently for this test";
  Textures::Release(text);

  SDL_Event lost{};
  lost.type = SDL_RENDER_DEVICE_RESET;
  ASSERT_EQ(SDL_PushEvent(&lost), 1);
  backend.PumpEvents();
  backend.Present(list);
  EXPECT_TRUE(backend.LastFrame().presented);
  const PixelImage again = backend.Capture();
  ASSERT_EQ(again.pixels.size(), first.pixels.size());
  EXPECT_TRUE(again.pixels == first.pixels) << "drawn again from the sources";
  ExpectColor(At({-250, 150}), {0, 0, 1}, "the art came back");
  TextLayouts::SetLanguage("");
}

TEST_F(Render, ArtAtSeveralSizesKeepsARasterOfEach) {
  // Sizes shown in one frame all stay valid: their ids are already in that frame's list.
  TextureId small = Textures::Sprite("Test/Split", {200, 100});
  EXPECT_EQ(Textures::Sprite("Test/Split", {205, 102}), small) << "within the tolerance: kept";
  TextureId large = Textures::Sprite("Test/Split", {400, 200});
  EXPECT_NE(large, small);
  EXPECT_EQ(Textures::Pixels(large)->width, 400);
  std::vector<TextureId> shown{small, large};
  for (float w : {600.f, 800.f, 1000.f}) shown.push_back(Textures::Sprite("Test/Split", {w, w / 2}));
  for (TextureId id : shown) EXPECT_NE(Textures::Pixels(id), nullptr) << "five sizes in one frame";
  const uint64_t rasters = Textures::RasterCount();
  EXPECT_EQ(Textures::Sprite("Test/Split", {200, 100}), small);
  EXPECT_EQ(Textures::RasterCount(), rasters);

  // Later, only the large one is still shown: a new size drops the least recently shown.
  Frames(1);
  Textures::Sprite("Test/Split", {400, 200});
  TextureId other = Textures::Sprite("Test/Split", {60, 30});
  EXPECT_NE(Textures::Pixels(other), nullptr);
  EXPECT_NE(Textures::Pixels(large), nullptr);
  int gone = 0;
  for (TextureId id : shown) gone += Textures::Pixels(id) == nullptr;
  EXPECT_GE(gone, 1);

  // On screen: six copies at six sizes draw, and a still screen rasterises nothing.
  Engine::Reset();
  const float widths[] = {120, 160, 200, 260, 320, 400};
  for (int i = 0; i < 6; ++i) Sprite("Test/Split", {-300.f + 120 * i, 600.f - 150 * i}, {widths[i], widths[i] / 2});
  Frames(1);
  backend.Present();
  const uint64_t drawn = Textures::RasterCount();
  for (int f = 0; f < 3; ++f) {
    Frames(1);
    backend.Present();
  }
  EXPECT_EQ(Textures::RasterCount(), drawn);
  for (int i = 0; i < 6; ++i) {
    Vec2 c{-300.f + 120 * i, 600.f - 150 * i};
    ExpectColor(At({c.x - widths[i] / 4, c.y}), {0, 0, 1}, ("copy " + std::to_string(i)).c_str());
    ExpectColor(At({c.x + widths[i] / 4, c.y}), {0, 1, 0}, ("copy " + std::to_string(i)).c_str());
  }
}

// Sizes of one bucket share a raster while they come and go (a picture growing in an opening);
// a size shown frame after frame gets its own, unless two sizes of the bucket are shown at once.
TEST_F(Render, NearSizesShareOneRasterUntilOneSettles) {
  struct Case {
    Vec2 a, b;
    bool shared;
  } cases[] = {
      {{200, 100}, {206, 103}, true},   // 200..207 x 100..103
      {{200, 100}, {208, 100}, false},  // 208 starts the next bucket
      {{12, 12}, {13, 12}, false},      // small sizes are exact
      {{1000, 500}, {1020, 510}, true},
  };
  for (const Case& c : cases) {
    Textures::Reset();
    Frames(1);
    EXPECT_EQ(Textures::Sprite("Test/Split", c.a) == Textures::Sprite("Test/Split", c.b), c.shared)
        << c.a.x << "x" << c.a.y << " and " << c.b.x << "x" << c.b.y;
  }

  // Growing through a bucket: one raster; resting at a size of it: a raster of that size.
  Textures::Reset();
  const uint64_t before = Textures::RasterCount();
  TextureId id;
  for (int w = 200; w < 208; ++w) {
    Frames(1);
    id = Textures::Sprite("Test/Split", {static_cast<float>(w), 100});
  }
  EXPECT_EQ(Textures::RasterCount() - before, 1u);
  EXPECT_EQ(Textures::PixelSize(id), (Vec2{200, 100}));
  for (int f = 0; f < Textures::SETTLE_FRAMES + 1; ++f) {
    Frames(1);
    id = Textures::Sprite("Test/Split", {207, 100});
  }
  EXPECT_EQ(Textures::PixelSize(id), (Vec2{207, 100})) << "at rest it is drawn 1:1";

  // Two sizes of one bucket on screen together keep sharing instead of taking turns.
  Textures::Reset();
  const uint64_t start = Textures::RasterCount();
  for (int f = 0; f < 5 * Textures::SETTLE_FRAMES; ++f) {
    Frames(1);
    EXPECT_EQ(Textures::Sprite("Test/Split", {201, 100}), Textures::Sprite("Test/Split", {205, 102}));
  }
  EXPECT_EQ(Textures::RasterCount() - start, 1u);
}

// A screen that shows more than the budget keeps all of it, draws all of it, and makes none of
// it again the next frame; once it is gone the cache trims to what is shown plus the spare.
TEST_F(Render, ACrowdedScreenKeepsEverythingItShows) {
  constexpr int N = 300;  // pictures, and as many labels: more than SPARE_TEXTURES and MAX_LAYOUTS
  std::vector<Text*> labels;
  for (int i = 0; i < N; ++i) {
    // Each at a raster size of its own, large enough together to pass SPARE_BYTES.
    const Vec2 size{128.f + 8.f * static_cast<float>(i % 16), 64.f + 4.f * static_cast<float>(i / 16)};
    Sprite("Test/Split", {-400.f + static_cast<float>(i % 16) * 50.f, 800.f - static_cast<float>(i / 16) * 60.f}, size);
    Text* t = Node("label", nullptr, {-510.f + static_cast<float>(i % 20) * 54.f, -100.f - static_cast<float>(i / 20) * 50.f}, {50, 40})
                  ->AddComponent<Text>();
    t->text = std::to_string(i);
    t->fontSize = 16;
    t->color = {0, 0, 0, 1};
    labels.push_back(t);
  }
  Frames(1);
  backend.Present();
  ASSERT_GT(Textures::FrameBytes(), Textures::SPARE_BYTES);
  const uint64_t made = Textures::RasterCount() + TextLayouts::LayoutCount();
  for (int f = 0; f < 3; ++f) {
    Frames(1);
    backend.Invalidate();
    backend.Present();
  }
  EXPECT_EQ(Textures::RasterCount() + TextLayouts::LayoutCount(), made) << "nothing made twice";
  int drawn = 0, stale = 0;
  for (const DrawCommand& c : backend.LastList().Commands())
    if (c.op == DrawOp::Sprite || c.op == DrawOp::Text) {
      ++drawn;
      stale += !Textures::Alive(c.texture);
    }
  EXPECT_EQ(drawn, 2 * N);
  EXPECT_EQ(stale, 0) << "dropped in the frame that shows them";
  int inked = 0;
  for (Text* t : labels) {
    const Rect r = t->rectTransform()->WorldRect();
    bool ink = false;
    for (float y = r.y; y < r.y + r.height && !ink; ++y)
      for (float x = r.x; x < r.x + r.width && !ink; ++x) ink = At({x + 0.5f, y + 0.5f}).r < 0.5f;
    inked += ink;
  }
  EXPECT_EQ(inked, N) << "every label shows";

  // The next screen shows one picture: the rest goes down to the spare.
  Engine::Reset();
  Sprite("Test/Split", {0, 0}, {200, 100});
  Frames(1);
  backend.Present();
  EXPECT_LE(Textures::ByteCount(), Textures::FrameBytes() + Textures::SPARE_BYTES);
  EXPECT_LE(Textures::Count(), 1 + Textures::SPARE_TEXTURES);
  EXPECT_LE(TextLayouts::Count(), TextLayouts::MAX_LAYOUTS);
}

// Past the spare, what was shown longest ago goes first: the art of a level left behind before
// the popup shown since, and never what the current screen shows.
TEST_F(Render, TheArtOfALevelLeftBehindIsDroppedFirst) {
  // Entries whose pixels are never made: the budget counts their size all the same.
  constexpr int W = 1024, H = static_cast<int>(Textures::SPARE_BYTES / (4 * 4 * W));
  static_assert(Textures::SPARE_BYTES == 4 * size_t{W} * H * 4, "four pictures fill the spare");
  auto picture = [] { return Textures::Later(W, H, [] { return PixelImage{}; }); };
  auto show = [](const std::vector<TextureId>& ids) {
    for (TextureId id : ids) Textures::Touch(id);
  };
  std::vector<TextureId> level1, level2;
  Frames(1);
  for (int i = 0; i < 6; ++i) level1.push_back(picture());
  Textures::Trim();
  Frames(1);
  const TextureId popup = picture();
  Textures::Trim();
  Frames(1);
  for (int i = 0; i < 4; ++i) level2.push_back(picture());
  for (int f = 0; f < 3; ++f) {
    show(level2);
    Textures::Trim();
    Frames(1);
  }
  // 11 pictures; level 2's four and four spare stay.
  EXPECT_EQ(Textures::Count(), 8u);
  for (TextureId id : level2) EXPECT_TRUE(Textures::Alive(id)) << "on screen";
  EXPECT_TRUE(Textures::Alive(popup)) << "shown after level 1";
  int left = 0;
  for (TextureId id : level1) left += Textures::Alive(id);
  EXPECT_EQ(left, 3);
}

// A picture drawn a little larger or smaller than its raster keeps its edges: colour is blended
// with its alpha, so an opaque white square on white stays white to its last pixel.
TEST_F(Render, APictureDrawnScaledHasNoDarkFringe) {
  PixelImage img;
  img.width = img.height = 64;
  img.pixels.assign(64 * 64, 0u);  // transparent black around...
  for (int y = 8; y < 56; ++y)
    for (int x = 8; x < 56; ++x) img.pixels[static_cast<size_t>(y * 64 + x)] = 0xffffffffu;  // ...a white square
  const TextureId square = Textures::Add(img);
  backend.background = Color::White();
  for (float size : {61.3f, 67.8f, 97.f}) {
    DrawList list;
    list.AddSprite(square, {-size / 2, -size / 2, size, size}, {1, 1, 1, 1});
    backend.Invalidate();
    backend.Present(list);
    float darkest = 1;
    for (int y = -40; y <= 40; ++y)
      for (int x = -40; x <= 40; ++x) darkest = std::min(darkest, At({static_cast<float>(x), static_cast<float>(y)}).r);
    EXPECT_GT(darkest, 0.98f) << "drawn at " << size;
  }
  Textures::Remove(square);
}

// A picture's SDL copy holds only its ink; drawn 1:1, scaled, in part or as triangles, it shows
// what the whole raster shows. The twin has the same ink in margins of alpha 1, so it is kept whole.
TEST_F(Render, APictureKeptAsItsInkDrawsAsTheWholeRaster) {
  PixelImage img;
  img.width = img.height = 64;
  img.pixels.assign(64 * 64, 0u);
  for (int y = 20; y < 51; ++y)
    for (int x = 9; x < 41; ++x)
      img.pixels[static_cast<size_t>(y * 64 + x)] =
          static_cast<uint32_t>(120 + 4 * (x - 9)) << 24 | static_cast<uint32_t>(8 * (y - 20)) << 16 | 0x30c0u;
  PixelImage twin = img;
  for (uint32_t& p : twin.pixels)
    if (p == 0) p = 0x01000000u;
  const TextureId cropped = Textures::Add(img), whole = Textures::Add(twin);
  backend.background = Color::White();
  struct Case {
    const char* what;
    float size;
    Rect uv;
    bool triangles;
  };
  const Case cases[] = {
      {"1:1", 64, {0, 0, 1, 1}, false},          {"scaled down", 61.3f, {0, 0, 1, 1}, false},
      {"scaled up", 97, {0, 0, 1, 1}, false},     {"a part 1:1", 64, {0.25f, 0.5f, 0.5f, 0.5f}, false},
      {"a part scaled", 90, {0.5f, 0, 0.5f, 1}, false}, {"a part outside the ink", 64, {0.75f, 0, 0.25f, 0.25f}, false},
      {"triangles after a sprite", 80, {0, 0, 1, 1}, true},
  };
  auto draw = [&](TextureId t, const Case& c) {
    DrawList list;
    const Rect at{-40, -40, c.size, c.size};
    if (c.triangles) {
      list.AddSprite(t, at, {1, 1, 1, 1});
      const DrawVertex v[] = {{{at.x, at.y}, Color::White(), {0, 1}},
                              {{at.x + at.width, at.y}, Color::White(), {1, 1}},
                              {{at.x + at.width, at.y + at.height}, Color::White(), {1, 0}},
                              {{at.x, at.y + at.height}, Color::White(), {0, 0}}};
      const int quad[] = {0, 1, 2, 0, 2, 3};
      list.AddGeometry(v, quad, 0, t);
    } else {
      list.AddSprite(t, at, {1, 1, 1, 1}, c.uv);
    }
    backend.Invalidate();
    backend.Present(list);
    return backend.Capture();
  };
  for (const Case& c : cases) {
    const PixelImage a = draw(cropped, c), b = draw(whole, c);
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
      for (int shift : {0, 8, 16, 24})
        worst = std::max(worst, std::abs(static_cast<int>((a.pixels[i] >> shift) & 255) -
                                         static_cast<int>((b.pixels[i] >> shift) & 255)));
    EXPECT_LE(worst, 3) << c.what;
  }
  Textures::Remove(cropped);
  Textures::Remove(whole);
}

// Text growing in an opening is laid out a few times, not once a frame, and at rest at the
// size it is shown.
TEST_F(Render, TextInAScaleAnimationMakesAFewLayouts) {
  GameObject* g = Node("label", nullptr, {0, 0}, {600, 100});
  Text* t = g->AddComponent<Text>();
  t->text = "Level 12";
  t->fontSize = 60;
  const uint64_t before = TextLayouts::LayoutCount();
  for (int f = 0; f <= 30; ++f) {
    g->localScale = Vec3{1, 1, 1} * (0.7f + 0.01f * static_cast<float>(f));
    Frames(1);
    backend.Present();
  }
  // 0.7 to 1.0 is half an octave: eight or nine sixteenths.
  EXPECT_LE(TextLayouts::LayoutCount() - before, 10u);
  const DrawCommand* text = nullptr;
  for (const DrawCommand& c : backend.LastList().Commands())
    if (c.op == DrawOp::Text) text = &c;
  ASSERT_NE(text, nullptr);
  const Vec2 px = Textures::PixelSize(text->texture);
  EXPECT_NEAR(text->rect.width, px.x, 0.01f) << "at scale 1 drawn 1:1";
  EXPECT_NEAR(text->rect.height, px.y, 0.01f);
}

TEST_F(Render, PlayersLineFollowsThePointerAndClearsAfterTheStroke) {
  GameObject* level = Node("level", nullptr, {0, 0}, {900, 900});
  auto* drawer = level->AddComponent<GestureLineDrawer>();
  drawer->lineColor = Color::Black();
  drawer->lineThickness = 12;
  Panel("picture", level, {0, 0}, {900, 900})->GetComponent<Image>()->color = {0, 1, 0};
  Frames(1);
  Input::Queue({PointerEventType::Down, PointerEvent::MOUSE_ID, Screen({-300, 0})});
  Frames(1);
  for (int i = 1; i <= 60; ++i) {
    Input::Queue({PointerEventType::Move, PointerEvent::MOUSE_ID, Screen({-300.f + 10 * i, 5.f * i})});
    Frames(1);
  }
  backend.Present();
  // On the path, over the picture (the line is drawn on top); beside it the picture shows.
  ExpectColor(At({-300, 0}), Color::Black(), "start cap");
  ExpectColor(At({0, 150}), Color::Black(), "middle");
  ExpectColor(At({300, 300}), Color::Black(), "pointer");
  ExpectColor(At({0, 175}), {0, 1, 0}, "beside the line");

  Input::Queue({PointerEventType::Up, PointerEvent::MOUSE_ID, Screen({300, 300})});
  Frames(1);
  backend.Present();
  ExpectColor(At({0, 150}), {0, 1, 0}, "after the stroke");
}

TEST(StrokeMesh, GrowsByItsTailOnly) {
  StrokeMesh mesh;
  std::vector<Vec2> pts;
  uint64_t worst = 0;
  size_t worstChanged = 0;
  DrawList before, after;
  for (int i = 0; i < 3000; ++i) {
    pts.push_back({std::cos(i * .01f) * 300, std::sin(i * .013f) * 300});
    uint64_t builds = mesh.ChunkBuilds();
    mesh.Update(pts, 12);
    worst = std::max(worst, mesh.ChunkBuilds() - builds);
    after.Clear();
    mesh.AddTo(after, Color::Black());
    size_t changed = after.Commands().size() - std::min(after.Commands().size(), before.Commands().size());
    for (size_t k = 0; k < std::min(after.Commands().size(), before.Commands().size()); ++k)
      changed += after.Commands()[k].key != before.Commands()[k].key;
    worstChanged = std::max(worstChanged, changed);
    std::swap(before, after);
  }
  EXPECT_LE(worst, 2u) << "each new point rebuilds at most the last two chunks";
  EXPECT_LE(worstChanged, 2u) << "only the newest chunks look changed on screen";
  EXPECT_EQ(before.Commands().size(), (mesh.Kept().size() + StrokeMesh::CHUNK - 1) / StrokeMesh::CHUNK);
  // A new stroke (shorter, or starting elsewhere) starts over.
  pts.resize(10);
  mesh.Update(pts, 12);
  EXPECT_EQ(mesh.Points(), 10u);
}

float DistanceToPolyline(Vec2 p, const std::vector<Vec2>& line) {
  float best = (p - line[0]).Length();
  for (size_t k = 1; k < line.size(); ++k) {
    Vec2 a = line[k - 1], ab = line[k] - a;
    float len2 = ab.x * ab.x + ab.y * ab.y;
    float t = len2 > 0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.f, 1.f) : 0.f;
    best = std::min(best, (p - (a + ab * t)).Length());
  }
  return best;
}

TEST(StrokeMesh, ThinsOnlyPointsTheEyeCannotMiss) {
  struct Case {
    const char* name;
    Vec2 (*at)(int);
    int count;
    size_t minKept, maxKept;
  };
  const Case cases[] = {
      {"slow straight line", [](int i) { return Vec2{i * .5f - 250, 40}; }, 1000, 2, 1000 / StrokeMesh::MAX_RUN + 3},
      {"slow circle", [](int i) { return Vec2{std::cos(i * .01f) * 200, std::sin(i * .01f) * 200}; }, 600, 20, 150},
      // Every corner of a small zigzag shows: none may be cut.
      {"zigzag", [](int i) { return Vec2{i * 2.f, (i / 5) % 2 ? 5.f * (i % 5) : 20 - 5.f * (i % 5)}; }, 400, 80, 400},
  };
  for (const Case& c : cases) {
    StrokeMesh mesh;
    std::vector<Vec2> pts;
    for (int i = 0; i < c.count; ++i) {
      pts.push_back(c.at(i));
      mesh.Update(pts, 12);
      ASSERT_TRUE(mesh.Kept().back() == pts.back()) << c.name << ": the line reaches the pointer at point " << i;
    }
    for (size_t i = 0; i < pts.size(); ++i)
      ASSERT_LE(DistanceToPolyline(pts[i], mesh.Kept()), StrokeMesh::TOLERANCE + 1e-3f) << c.name << ", point " << i;
    EXPECT_GE(mesh.Kept().size(), c.minKept) << c.name;
    EXPECT_LE(mesh.Kept().size(), c.maxKept) << c.name;
  }
}

}  // namespace
}  // namespace df
