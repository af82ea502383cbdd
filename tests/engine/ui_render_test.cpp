// The headless SDL backend: software surface, rectangles of Images, window close -> quit.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/sdl/SdlBackend.h"
#include "engine/render/Drawable.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRenderer.h"
#include "platform/Platform.h"
#include "platform/fakes/FakeAppInfo.h"
#include "ui_fixture.h"

namespace df {
namespace {

// Runs the SDL backend headless and checks it through pixels read back from its surface and
// through a fake platform service. A drawing test builds panels with the UI fixture, calls Present
// to render them, then samples canvas points with At. The event tests push into SDL's own queue
// and let PumpEvents pass the events on. The fake is installed before the backend starts, and
// teardown undoes the setup in reverse order.
class HeadlessBackend : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Ownership moves to Platform below, so the raw pointer is taken first; it must not be used
    // after ResetAll.
    auto fake = std::make_unique<FakeAppInfo>();
    app = fake.get();
    Platform::Install(std::move(fake));
    std::string error;
    ASSERT_TRUE(backend.Init(true, &error)) << error;
  }
  void TearDown() override {
    backend.Shutdown();
    Platform::ResetAll();
    UiTest::TearDown();
  }
  // Pixel colour at a canvas point (the headless window is the canvas, 1:1).
  Color At(Vec2 world) {
    Vec2 s = Screen(world);
    return backend.ReadPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  }
  // An 8-bit channel steps by 1/255, about 0.004, so .5 read back as 127/255 or 128/255 still
  // passes. Alpha is not compared.
  static void ExpectColor(Color got, Color want) {
    EXPECT_NEAR(got.r, want.r, 0.01);
    EXPECT_NEAR(got.g, want.g, 0.01);
    EXPECT_NEAR(got.b, want.b, 0.01);
  }
  SdlBackend backend;
  FakeAppInfo* app = nullptr;
};

TEST_F(HeadlessBackend, OpensTheReferenceSurfaceAndDrawsImagesInOrder) {
  EXPECT_TRUE(backend.IsOpen());
  EXPECT_EQ(Camera::Main().WindowWidth(), 1080);
  EXPECT_EQ(Camera::Main().WindowHeight(), 1920);

  const Color red{1, 0, 0}, blue{0, 0, 1}, white = Color::White();
  // Back covers x -300 to -100 and front x -200 to -100, both y 250 to 350, so x = -280 shows back
  // alone.
  Panel("back", nullptr, {-200, 300}, {200, 100})->GetComponent<Image>()->color = red;
  Panel("front", nullptr, {-150, 300}, {100, 100})->GetComponent<Image>()->color = blue;
  GameObject* hidden = Panel("hidden", nullptr, {300, -300}, {100, 100});
  hidden->GetComponent<Image>()->color = red;
  hidden->AddComponent<CanvasGroup>()->alpha = 0;
  Panel("off", nullptr, {300, 300}, {100, 100})->SetActive(false);
  Frames(1);
  backend.Present();

  ExpectColor(At({-280, 300}), red);   // the back image's own part
  ExpectColor(At({-150, 300}), blue);  // the later sibling on top
  ExpectColor(At({-200, 380}), white);  // outside both: the canvas background
  ExpectColor(At({300, -300}), white);  // fully transparent group
  ExpectColor(At({300, 300}), white);   // inactive
  // Top-left pixel is the canvas' top-left corner; y runs down the surface.
  ExpectColor(backend.ReadPixel(0, 0), white);
  // Columns run from 0 to 1079, so both reads fall just outside and give Clear.
  EXPECT_EQ(backend.ReadPixel(-1, 0), Color::Clear());
  EXPECT_EQ(backend.ReadPixel(1080, 0), Color::Clear());
}

TEST_F(HeadlessBackend, TranslucentImagesBlendOverWhatIsBelow) {
  auto img = Panel("veil", nullptr, {0, 0}, {200, 200})->GetComponent<Image>();
  img->color = {0, 0, 0, .5f};
  backend.Present();
  ExpectColor(At({0, 0}), {.5f, .5f, .5f});
  img->gameObject()->AddComponent<CanvasGroup>()->alpha = .5f;  // a group fades it further
  backend.Present();
  // Alpha is .5 * .5 = .25, leaving .75 of the white. Present must repaint the background first:
  // blending over the previous grey would give .375.
  ExpectColor(At({0, 0}), {.75f, .75f, .75f});
}

TEST_F(HeadlessBackend, FilledImageDrawsOnlyItsFilledPart) {
  auto img = Panel("bar", nullptr, {0, 0}, {400, 40})->GetComponent<Image>();
  img->color = {0, 1, 0};
  img->type = ImageType::Filled;
  img->fillMethod = FillMethod::Horizontal;
  // A quarter of 400 is 100 units, so the fill spans x -200 to -100; from the right it spans 100
  // to 200.
  img->SetFillAmount(.25f);
  backend.Present();
  ExpectColor(At({-150, 0}), {0, 1, 0});
  ExpectColor(At({-50, 0}), Color::White());
  img->fillOrigin = 1;  // filling from the right
  backend.Present();
  ExpectColor(At({150, 0}), {0, 1, 0});
  ExpectColor(At({-150, 0}), Color::White());
  img->SetFillAmount(7);  // clamped
  EXPECT_FLOAT_EQ(img->fillAmount, 1.f);
}

TEST_F(HeadlessBackend, WindowCloseIsReportedNotActedOn) {
  EXPECT_TRUE(backend.PumpEvents());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  EXPECT_FALSE(backend.PumpEvents());
  EXPECT_TRUE(backend.QuitRequested());
  // Quitting is the app's call (it asks the platform); the engine only reports the close.
  EXPECT_EQ(app->quitCalls, 0);
}

// A driver that lost what its targets held says so; the frame after must draw everything again,
// not only what changed, or the still parts of the screen would stay empty.
TEST_F(HeadlessBackend, LostRenderTargetsRedrawTheWholeScreen) {
  Image* a = Panel("a", nullptr, {-200, 0}, {100, 100})->GetComponent<Image>();
  a->color = {1, 0, 0};
  Image* b = Panel("b", nullptr, {200, 0}, {100, 100})->GetComponent<Image>();
  b->color = {0, 0, 1};
  for (Uint32 type : {Uint32{SDL_RENDER_TARGETS_RESET}, Uint32{SDL_RENDER_DEVICE_RESET}}) {
    backend.Present();
    backend.Present();
    ASSERT_FALSE(backend.LastFrame().presented) << "a still screen draws nothing";
    SDL_Event lost{};
    lost.type = type;
    ASSERT_EQ(SDL_PushEvent(&lost), 1);
    backend.PumpEvents();
    backend.Present();
    EXPECT_TRUE(backend.LastFrame().presented) << type;
    EXPECT_EQ(backend.LastFrame().baseCommands, 0) << type;
    EXPECT_GE(backend.LastFrame().commandsDrawn, 2) << type;
    ExpectColor(At({-200, 0}), {1, 0, 0});
    ExpectColor(At({200, 0}), {0, 0, 1});
  }
}

TEST_F(HeadlessBackend, PumpedEventsReachInputAndShutdownIsIdempotent) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_ESCAPE;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  backend.PumpEvents();
  // Input reports the pumped key once a frame has run.
  Frames(1);
  EXPECT_TRUE(Input::BackPressed());

  // TearDown calls Shutdown a third time.
  backend.Shutdown();
  backend.Shutdown();
  EXPECT_FALSE(backend.IsOpen());
  backend.Present();  // nothing to draw on, nothing breaks
  EXPECT_EQ(backend.ReadPixel(0, 0), Color::Clear());
}

// A drawable that leaves one rectangle whose x names it, before or after its object's children.
class Mark : public Component, public IDrawable {
 public:
  float id = 0;
  bool after = false;
  void AddDrawCommands(DrawList& list, const DrawContext&) override { list.AddRect({id, 0, 1, 1}, Color::Black()); }
  bool DrawsAfterChildren() const override { return after; }
};

using CanvasWalk = test::UiTest;

// What draws after the children does so in component order, however many there are (the walk
// remembers a few and looks the rest up again), and a disabled one not at all.
TEST_F(CanvasWalk, DrawsAnObjectThenItsChildrenThenWhatComesAfterThem) {
  for (int laterCount : {1, 6}) {
    GameObject* root = GameObject::Create("Root");
    std::vector<float> want;
    auto mark = [](GameObject* on, float id, bool after) {
      auto* m = on->AddComponent<Mark>();
      m->id = id;
      m->after = after;
      return m;
    };
    mark(root, 1, false);
    for (int k = 0; k < laterCount; ++k) mark(root, 100.f + k, true);
    mark(root, 2, false);
    mark(root, 99, true)->SetEnabled(false);
    mark(GameObject::Create("Child", root), 10, false);
    want = {1, 2, 10};
    for (int k = 0; k < laterCount; ++k) want.push_back(100.f + k);
    DrawList list;
    CanvasRenderer::CollectObject(*root, list, 1);
    std::vector<float> got;
    for (const DrawCommand& c : list.Commands()) got.push_back(c.rect.x);
    EXPECT_EQ(got, want) << laterCount << " drawn after the children";
    GameObject::Destroy(root);
  }
}

}  // namespace
}  // namespace df
