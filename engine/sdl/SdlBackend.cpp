#include "engine/sdl/SdlBackend.h"

#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Wake.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Damage.h"
#include "engine/render/TextLayout.h"
#include "engine/render/Textures.h"
#include "engine/sdl/BaseLayer.h"
#include "engine/sdl/Executor.h"
#include "engine/sdl/SdlRects.h"
#include "engine/ui/CanvasRenderer.h"

namespace df {
using sdl::Clamp;

namespace {

std::string DriversTried() {
  if (const char* env = SDL_getenv("SDL_VIDEODRIVER"); env && *env) return env;
  std::string all;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) all += std::string(all.empty() ? "" : ", ") + SDL_GetVideoDriver(i);
  return all.empty() ? "none" : all;
}

// Buffers at least this large get their own mapping (see Init).
constexpr int PICTURE_BUFFER_BYTES = 128 << 10;

// Work posted from other threads ends an idle wait through an event of our own; one is enough
// until the loop has taken it.
std::atomic<Uint32> g_wakeEvent{0};
std::atomic<bool> g_wakeQueued{false};
void PostWakeEvent() {
  const Uint32 type = g_wakeEvent.load();
  if (type == 0 || g_wakeQueued.exchange(true)) return;
  SDL_Event e{};
  e.type = type;
  if (SDL_PushEvent(&e) <= 0) g_wakeQueued.store(false);
}

int g_redrawMismatches = 0;

// The pixels of a surface as ARGB8888, opaque where the surface has no alpha (a window's).
PixelImage PixelsOf(SDL_Surface* s) {
  PixelImage img;
  img.width = s->w;
  img.height = s->h;
  img.pixels.resize(static_cast<size_t>(s->w) * s->h);
  if (SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ARGB8888,
                        img.pixels.data(), s->w * 4) != 0)
    return {};
  return img;
}

}  // namespace

RenderView RenderView::Fit(Rect world, int w, int h) {
  RenderView v;
  if (IsEmpty(world) || w <= 0 || h <= 0) return v;
  v.scale = std::min(w / world.width, h / world.height);
  v.offsetX = w / 2.f - world.Center().x * v.scale;
  v.offsetY = h / 2.f + world.Center().y * v.scale;
  return v;
}

// Headless, the software renderer draws on a surface of our own; windowed, on the window's
// surface, whose changed rectangles go to the screen. Either way what was drawn stays there
// between frames, so a frame draws only what changed.
struct SdlBackend::Impl {
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;  // headless: ours; windowed: the window's
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<sdl::Executor> exec;
  Uint32 subsystems = 0;  // what Init started, for Shutdown
  Damage damage;
  DrawList list;
  sdl::BaseLayer base;
  std::vector<SDL_Rect> shown;  // this frame's changed pixels, for the window

  // The full redraw that checkRedraws compares each frame with.
  SDL_Surface* checkSurface = nullptr;
  SDL_Renderer* checkRenderer = nullptr;
  std::unique_ptr<sdl::Executor> checkExec;
  void DropCheck() {
    checkExec.reset();
    if (checkRenderer) SDL_DestroyRenderer(checkRenderer);
    if (checkSurface) SDL_FreeSurface(checkSurface);
    checkRenderer = nullptr;
    checkSurface = nullptr;
  }

  void DropRenderer() {
    base.Drop();
    exec.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
  }
  // A software renderer on `surface`; everything is drawn again.
  bool MakeRenderer() {
    DropRenderer();
    renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) return false;
    exec = std::make_unique<sdl::Executor>(renderer);
    damage.Invalidate();
    return true;
  }
  // The window's surface changes with its size.
  bool TakeWindowSurface() {
    DropRenderer();
    surface = SDL_GetWindowSurface(window);
    return surface && MakeRenderer();
  }

  // Where the canvas lands in target pixels: the main camera's view.
  struct View {
    RenderView view;
    Rect world;
    SDL_Rect canvas;
  };
  static View CanvasView() {
    const Camera& cam = Camera::Main();
    const ScreenRect v = cam.Viewport();
    View out;
    out.view.scale = cam.Scale();
    out.view.offsetX = v.x + Camera::REFERENCE_WIDTH / 2.f * out.view.scale;
    out.view.offsetY = v.y + Camera::REFERENCE_HEIGHT / 2.f * out.view.scale;
    out.world = {-Camera::REFERENCE_WIDTH / 2.f, -Camera::REFERENCE_HEIGHT / 2.f, Camera::REFERENCE_WIDTH,
                 Camera::REFERENCE_HEIGHT};
    out.canvas = {static_cast<int>(std::lround(v.x)), static_cast<int>(std::lround(v.y)),
                  static_cast<int>(std::lround(v.width)), static_cast<int>(std::lround(v.height))};
    return out;
  }

  // Draws the damaged regions: each copied from the base where it holds them, then the later
  // commands over it; or drawn from scratch.
  void DrawDamage(const DrawList& frame, const View& v, const std::vector<Rect>& rects, Color background,
                  FrameStats& stats) {
    const bool everything = std::find(rects.begin(), rects.end(), v.world) != rects.end();
    const uint32_t held =
        base.Update(renderer, *exec, {&frame, v.view, v.canvas, &rects, everything, damage.FirstChange(), background},
                    stats);
    shown.clear();
    for (const Rect& world : rects) {
      if (world == v.world) {
        // Everything: the bars too.
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        shown.push_back({0, 0, surface->w, surface->h});
      }
      const SDL_Rect area = sdl::DamagePixels(world, v.view, v.canvas);
      if (area.w <= 0 || area.h <= 0) continue;
      if (held > 0 && base.Holds(area)) {
        SDL_RenderSetClipRect(renderer, &area);
        base.CopyTo(renderer, area);
        exec->Draw(frame, v.view, area, nullptr, stats, held);
      } else {
        exec->Draw(frame, v.view, area, &background, stats);
      }
      shown.push_back(area);
      ++stats.damageRects;
    }
    stats.baseCommands = static_cast<int>(held);
  }

  // Hands the frame to the screen: the software renderer draws what it was given, and a
  // window updates the rectangles that changed.
  void Show() {
    SDL_RenderPresent(renderer);
    if (window && !shown.empty()) SDL_UpdateWindowSurfaceRects(window, shown.data(), static_cast<int>(shown.size()));
  }
};

SdlBackend::SdlBackend() : _impl(std::make_unique<Impl>()) {
  // The frame's list is drawn as soon as it is made: it can point at the pieces a line keeps
  // instead of copying them each frame.
  _impl->list.ReferToKept(true);
}
SdlBackend::~SdlBackend() { Shutdown(); }

bool SdlBackend::IsOpen() const { return _impl->renderer != nullptr; }
void SdlBackend::Invalidate() { _impl->damage.Invalidate(); }

bool SdlBackend::Init(bool headless, std::string* error, int width, int height) {
  auto fail = [&](const std::string& what) {
    std::string msg = what + ": " + SDL_GetError();
    if (error) *error = msg;
    Log::Error(msg);
    Shutdown();
    return false;
  };
  Shutdown();
  _headless = headless;
  _quit = false;
#if defined(__GLIBC__)
  // Pictures come and go in large buffers (rasters, text, surfaces). glibc gives each its own
  // mapping only until the first is freed, then raises that bar and keeps later ones in a heap
  // that never shrinks; a fixed bar hands every freed picture back to the system.
  mallopt(M_MMAP_THRESHOLD, PICTURE_BUFFER_BYTES);
#endif
  // Mouse clicks must not come back as touches; touches that come back as mouse events are
  // dropped by the translator.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // The window's own pixels, not a GPU texture of them: only the rectangles that changed go to
  // the screen, where a texture would be uploaded and drawn whole every frame.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Headless needs no video driver at all: the software renderer draws on a plain surface.
  _impl->subsystems = headless ? SDL_INIT_EVENTS : SDL_INIT_VIDEO | SDL_INIT_EVENTS;
  if (SDL_InitSubSystem(_impl->subsystems) != 0) {
    _impl->subsystems = 0;
    if (headless) return fail("cannot start SDL events");
    return fail("no usable display (SDL video driver tried: " + DriversTried() + ")");
  }

  int w = WINDOW_WIDTH, h = WINDOW_HEIGHT;
  std::string driver = headless ? "none" : SDL_GetCurrentVideoDriver();
  if (headless) {
    w = HEADLESS_WIDTH;
    h = HEADLESS_HEIGHT;
  }
  if (width > 0 && height > 0) {
    w = width;
    h = height;
  }
  if (headless) {
    // ARGB8888 is the format SDL's software blitters have fast paths for.
    _impl->surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!_impl->surface) return fail("cannot create the headless surface");
    if (!_impl->MakeRenderer()) return fail("cannot create the software renderer");
  } else {
    // These drivers show nothing: a windowed run on them would play invisibly.
    if (driver == "dummy" || driver == "offscreen" || driver == "evdev") {
      SDL_SetError("it shows nothing; use --headless");
      return fail("no usable display (SDL video driver in use: " + driver + ")");
    }
    _impl->window = SDL_CreateWindow("DoodleFix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_RESIZABLE);
    if (!_impl->window) return fail("cannot open the window (SDL video driver " + driver + ")");
    if (!_impl->TakeWindowSurface()) return fail("cannot draw in the window (SDL video driver " + driver + ")");
    w = _impl->surface->w;
    h = _impl->surface->h;
    Log::Info("Renderer software, on the window's surface");
  }
  _impl->damage.Invalidate();
  if (const char* check = SDL_getenv("DF_CHECK_REDRAW"); check && *check && *check != '0') checkRedraws = true;
  _translator.SetWindowSize(w, h);
  if (!headless) {
    // Headless runs never wait for events.
    if (g_wakeEvent.load() == 0) {
      const Uint32 type = SDL_RegisterEvents(1);
      if (type != static_cast<Uint32>(-1)) g_wakeEvent.store(type);
    }
    Wake::SetPoster(&PostWakeEvent);
  }
  Input::Install();
  Log::Info(std::string("Video: ") + (headless ? "headless " : "window ") + std::to_string(w) + "x" + std::to_string(h) +
            (headless ? "" : ", SDL video driver " + driver));
  return true;
}

void SdlBackend::WaitForEvent(double seconds) {
  if (!_impl->subsystems || _headless || !(seconds > 0)) return;
  if (seconds >= Wake::NEVER) {
    SDL_WaitEvent(nullptr);
    return;
  }
  // Whole milliseconds, rounded up: waking early would only wait again.
  const double ms = std::ceil(seconds * 1000.0);
  SDL_WaitEventTimeout(nullptr, ms > 1e9 ? 1000000000 : static_cast<int>(ms));
}

void SdlBackend::LoseDevice() {
  Log::Info("Render device reset: drawing everything again");
  if (_impl->exec) _impl->exec->Clear();
  _impl->base.Drop();
  _impl->damage.Invalidate();
}

bool SdlBackend::PumpEvents() {
  if (!_impl->subsystems) return !_quit;
  SDL_Event e;
  g_wakeQueued.store(false);
  while (SDL_PollEvent(&e)) {
    if (e.type == g_wakeEvent.load()) continue;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) _impl->damage.Invalidate();
    // What the renderer held may be gone with its device: redrawing only what changed would
    // leave the rest of the screen empty.
    if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) LoseDevice();
    if (_translator.Translate(e) == SdlEventTranslator::Result::Quit) _quit = true;
  }
  if (_impl->window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(_impl->window, &w, &h);
    if (!_impl->surface || w != _impl->surface->w || h != _impl->surface->h) {
      if (!_impl->TakeWindowSurface()) Log::Error(std::string("Cannot draw in the resized window: ") + SDL_GetError());
      _translator.SetWindowSize(w, h);
    }
  }
  return !_quit;
}

const DrawList& SdlBackend::LastList() const { return _impl->list; }

SdlBackend::Placement SdlBackend::CanvasPlacement() {
  const Impl::View v = Impl::CanvasView();
  return {v.view, v.canvas.x, v.canvas.y, v.canvas.w, v.canvas.h};
}

void SdlBackend::Present() {
  if (!_impl->renderer) return;
  _impl->list.Clear();
  CanvasRenderer::CollectScreen(_impl->list, Camera::Main().Scale());
  Present(_impl->list);
}

void SdlBackend::Present(const DrawList& list) {
  _stats = {};
  Impl& m = *_impl;
  if (!m.renderer) return;
  const Impl::View v = Impl::CanvasView();
  const auto& rects = m.damage.Compute(list, v.world);
  if (!rects.empty()) {  // else nothing changed: the target already shows this frame
    m.DrawDamage(list, v, rects, background, _stats);
    m.Show();
    _stats.presented = true;
  }
  // After drawing: the caches keep what this frame used and let older things go, with their
  // SDL copies.
  TextLayouts::Trim();
  Textures::Trim();
  m.exec->Sweep();
  if (_stats.presented && checkRedraws) CheckRedraw(list, v.view, v.canvas);
}

int SdlBackend::RedrawMismatches() { return g_redrawMismatches; }

void SdlBackend::CheckRedraw(const DrawList& list, const RenderView& view, const SDL_Rect& canvas) {
  Impl& m = *_impl;
  SDL_Surface* shown = m.surface;
  if (!shown) return;
  if (!m.checkSurface || m.checkSurface->w != shown->w || m.checkSurface->h != shown->h ||
      m.checkSurface->format->format != shown->format->format) {
    m.DropCheck();
    m.checkSurface = SDL_CreateRGBSurfaceWithFormat(0, shown->w, shown->h, 32, shown->format->format);
    m.checkRenderer = m.checkSurface ? SDL_CreateSoftwareRenderer(m.checkSurface) : nullptr;
    if (!m.checkRenderer) {
      Log::Error(std::string("Cannot check redraws: ") + SDL_GetError());
      m.DropCheck();
      return;
    }
    m.checkExec = std::make_unique<sdl::Executor>(m.checkRenderer);
  }
  SDL_SetRenderDrawBlendMode(m.checkRenderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(m.checkRenderer, 0, 0, 0, 255);
  SDL_RenderClear(m.checkRenderer);
  FrameStats unused;
  m.checkExec->Draw(list, view, Clamp(canvas, {0, 0, shown->w, shown->h}), &background, unused);
  SDL_RenderPresent(m.checkRenderer);
  m.checkExec->Sweep();
  for (int y = 0; y < shown->h; ++y) {
    auto a = reinterpret_cast<const uint32_t*>(static_cast<const Uint8*>(shown->pixels) + y * shown->pitch);
    auto b = reinterpret_cast<const uint32_t*>(static_cast<const Uint8*>(m.checkSurface->pixels) + y * m.checkSurface->pitch);
    for (int x = 0; x < shown->w; ++x) {
      if (a[x] == b[x]) continue;
      ++g_redrawMismatches;
      char msg[160];
      std::snprintf(msg, sizeof msg, "Redraw differs from a full redraw in frame %lld at (%d, %d): %08X, not %08X",
                    static_cast<long long>(Time::frameCount), x, y, a[x], b[x]);
      Log::Error(msg);
      return;
    }
  }
}

Color SdlBackend::ReadPixel(int x, int y) const {
  SDL_Surface* s = _impl->surface;
  if (!_impl->renderer || !s || x < 0 || y < 0 || x >= s->w || y >= s->h) return Color::Clear();
  Uint32 p = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
  Uint8 cr, cg, cb, ca;
  SDL_GetRGBA(p, s->format, &cr, &cg, &cb, &ca);
  return {cr / 255.f, cg / 255.f, cb / 255.f, ca / 255.f};
}

PixelImage SdlBackend::Capture() const {
  if (!_impl->renderer || !_impl->surface) return {};
  return PixelsOf(_impl->surface);
}

PixelImage SdlBackend::RenderToImage(const DrawList& list, RenderView view, int w, int h, Color background) {
  PixelImage img;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return img;
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
  if (r) {
    FrameStats stats;
    {
      sdl::Executor exec(r);
      exec.Draw(list, view, SDL_Rect{0, 0, w, h}, &background, stats);
    }
    SDL_RenderPresent(r);
    img = PixelsOf(s);
    SDL_DestroyRenderer(r);
  }
  SDL_FreeSurface(s);
  return img;
}

void SdlBackend::Shutdown() {
  if (_impl->subsystems && !_headless) Wake::SetPoster(nullptr);
  _impl->DropCheck();
  _impl->DropRenderer();
  // The window owns its surface.
  if (_impl->surface && !_impl->window) SDL_FreeSurface(_impl->surface);
  if (_impl->window) SDL_DestroyWindow(_impl->window);
  if (_impl->subsystems) SDL_QuitSubSystem(_impl->subsystems);
  _impl->window = nullptr;
  _impl->surface = nullptr;
  _impl->subsystems = 0;
  _impl->damage.Invalidate();
}

void SdlBackend::SetIcon(const PixelImage& icon) {
  if (!_impl->window || icon.Empty()) return;
  // PixelImage rows are 0xAARRGGBB words, which is SDL's ARGB8888.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon.pixels.data()), icon.width,
                                                            icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(_impl->window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace df
