/*
 * Owns the SDL window or headless surface with its renderer, passes SDL's events to the
 * translator, and paints the scenes' Images as flat rectangles. Init builds everything and can be
 * called again; after it, PumpEvents and Present take turns each frame. Drawing takes its
 * placement from Camera::Main(), which the translator updates on a resize, so a new size shows in
 * the next Present. Failed starts and the destructor both end in Shutdown, which releases whatever
 * handles are set.
 */
#include "engine/render/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "platform/Platform.h"

namespace df {

// A null handle means "not created". The surface is set in headless runs and the window in
// windowed ones, while the renderer serves both.
struct SdlBackend::Impl {
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  Uint32 subsystems = 0;  // what Init started, for Shutdown
};

namespace {
// Clamping comes before the cast because a Uint8 wraps: 1.2 would be 306 and end up as 50 instead
// of 255.
Uint8 ToByte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// Until art is drawn, an Image is its rectangle in its colour (filled part only).
void DrawImages(SDL_Renderer* r, const GameObject& obj) {
  // Returning here skips the children as well, so an inactive object hides its whole subtree.
  if (!obj.activeInHierarchy()) return;
  for (auto& c : obj.components()) {
    auto img = dynamic_cast<const Image*>(c.get());
    if (!img || !img->enabled() || c->IsDestroyPending()) continue;
    auto rt = img->rectTransform();
    if (!rt) continue;
    Color col = img->EffectiveColor();
    if (col.a <= 0.f) continue;
    Rect w = rt->WorldRect();
    if (img->type == ImageType::Filled && img->fillMethod == FillMethod::Horizontal) {
      // `cut` is the empty part. With x 100, width 200 and fillAmount 0.25 it is 150: origin 1
      // keeps the right end (x 250, width 50), other values keep the left end (x 100, width 50).
      float cut = w.width * (1.f - img->fillAmount);
      if (img->fillOrigin == 1) w.x += cut;
      w.width -= cut;
    } else if (img->type == ImageType::Filled && img->fillMethod == FillMethod::Vertical) {
      float cut = w.height * (1.f - img->fillAmount);
      // World y points up, so origin 1 keeps the top part here.
      if (img->fillOrigin == 1) w.y += cut;
      w.height -= cut;
    }
    const Camera& cam = Camera::Main();
    // The rectangle's y is its bottom edge in world space, so the top-left pixel comes from y +
    // height.
    Vec2 topLeft = cam.WorldToScreenPoint(Vec3{w.x, w.y + w.height, 0});
    Vec2 bottomRight = cam.WorldToScreenPoint(Vec3{w.x + w.width, w.y, 0});
    SDL_Rect px{static_cast<int>(std::lround(topLeft.x)), static_cast<int>(std::lround(topLeft.y)),
                static_cast<int>(std::lround(bottomRight.x - topLeft.x)),
                static_cast<int>(std::lround(bottomRight.y - topLeft.y))};
    // Drops rectangles that round to nothing, such as one 0.4 pixels wide, and those with a
    // negative size.
    if (px.w <= 0 || px.h <= 0) continue;
    // Blending is per pixel in the software renderer: only translucent rectangles pay for it.
    Uint8 alpha = ToByte(col.a);
    SDL_SetRenderDrawBlendMode(r, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, ToByte(col.r), ToByte(col.g), ToByte(col.b), alpha);
    SDL_RenderFillRect(r, &px);
  }
  // Children are drawn after their parent's own images and so cover them.
  for (auto& ch : obj.children()) DrawImages(r, *ch);
}
}  // namespace

SdlBackend::SdlBackend() : _impl(std::make_unique<Impl>()) {}
SdlBackend::~SdlBackend() { Shutdown(); }

bool SdlBackend::IsOpen() const { return _impl->renderer != nullptr; }

bool SdlBackend::Init(bool headless, std::string* error) {
  auto fail = [&](const std::string& what) {
    // The SDL error text is copied before Shutdown, whose SDL calls could replace it.
    std::string msg = what + ": " + SDL_GetError();
    if (error) *error = msg;
    Log::Error(msg);
    Shutdown();
    return false;
  };
  // Releases what an earlier Init left, so a repeated call does not leak a window or renderer.
  Shutdown();
  _headless = headless;
  _quit = false;
  // Mouse clicks must not come back as touches; touches that come back as mouse events are
  // dropped by the translator.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Headless needs no video driver at all: the software renderer draws on a plain surface.
  _impl->subsystems = headless ? SDL_INIT_EVENTS : SDL_INIT_VIDEO | SDL_INIT_EVENTS;
  if (SDL_InitSubSystem(_impl->subsystems) != 0) {
    // SDL counts subsystem starts, so Shutdown must not give back one that failed.
    _impl->subsystems = 0;
    return fail(headless ? "cannot start SDL events" : "cannot start SDL video");
  }

  int w = WINDOW_WIDTH, h = WINDOW_HEIGHT;
  if (headless) {
    w = HEADLESS_WIDTH;
    h = HEADLESS_HEIGHT;
    // ReadPixel relies on this format having four bytes per pixel.
    _impl->surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!_impl->surface) return fail("cannot create the headless surface");
    _impl->renderer = SDL_CreateSoftwareRenderer(_impl->surface);
    if (!_impl->renderer) return fail("cannot create the software renderer");
  } else {
    _impl->window = SDL_CreateWindow("DoodleFix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_RESIZABLE);
    if (!_impl->window) return fail("cannot open the window");
    _impl->renderer = SDL_CreateRenderer(_impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Machines without a usable accelerated renderer fall back to software, without the wait for
    // vertical sync.
    if (!_impl->renderer) _impl->renderer = SDL_CreateRenderer(_impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!_impl->renderer) return fail("cannot create a renderer");
    // The window system may grant another size than the one asked for, so the real one is read
    // back.
    SDL_GetWindowSize(_impl->window, &w, &h);
  }
  _translator.SetWindowSize(w, h);
  Input::Install();
  Log::Info(std::string("Video: ") + (headless ? "headless " : "window ") + std::to_string(w) + "x" + std::to_string(h));
  return true;
}

bool SdlBackend::PumpEvents() {
  if (!_impl->subsystems) return !_quit;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Translate runs first, so events queued behind a close are still taken in. The _quit test
    // makes the platform call happen once, although closing the last window yields both a close
    // event and SDL_QUIT.
    if (_translator.Translate(e) == SdlEventTranslator::Result::Quit && !_quit) {
      _quit = true;
      Platform::App().Quit();
    }
  }
  return !_quit;
}

void SdlBackend::Present() {
  SDL_Renderer* r = _impl->renderer;
  if (!r) return;
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  const Camera& cam = Camera::Main();
  ScreenRect v = cam.Viewport();
  SDL_Rect canvas{static_cast<int>(std::lround(v.x)), static_cast<int>(std::lround(v.y)),
                  static_cast<int>(std::lround(v.width)), static_cast<int>(std::lround(v.height))};
  // Bars only where the canvas leaves some (the headless surface has none).
  if (canvas.x > 0 || canvas.y > 0 || canvas.w < cam.WindowWidth() || canvas.h < cam.WindowHeight()) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
  }
  SDL_SetRenderDrawColor(r, ToByte(background.r), ToByte(background.g), ToByte(background.b), ToByte(background.a));
  SDL_RenderFillRect(r, &canvas);
  // Nothing is drawn on the bars.
  SDL_RenderSetClipRect(r, &canvas);
  // The persistent scene comes second and so lies on top of the active one.
  for (Scene* scene : {&Engine::ActiveScene(), &Engine::PersistentScene()})
    for (auto& root : scene->roots()) DrawImages(r, *root);
  // The clip would otherwise last into the next frame and, after a resize, cut the background to
  // the old canvas.
  SDL_RenderSetClipRect(r, nullptr);
  SDL_RenderPresent(r);
}

Color SdlBackend::ReadPixel(int x, int y) const {
  SDL_Surface* s = _impl->surface;
  // The surface exists in headless runs only, so a windowed backend returns here too.
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return Color::Clear();
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  // pitch is the length of a row in bytes and may include padding, so it is used instead of width
  // * 4.
  Uint32 px = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
  Uint8 r, g, b, a;
  SDL_GetRGBA(px, s->format, &r, &g, &b, &a);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
}

void SdlBackend::Shutdown() {
  // The renderer goes first because it draws on the surface or window, and the subsystems go last.
  // Clearing Impl afterwards turns a second call into a no-op.
  if (_impl->renderer) SDL_DestroyRenderer(_impl->renderer);
  if (_impl->surface) SDL_FreeSurface(_impl->surface);
  if (_impl->window) SDL_DestroyWindow(_impl->window);
  if (_impl->subsystems) SDL_QuitSubSystem(_impl->subsystems);
  *_impl = Impl{};
}

}  // namespace df
