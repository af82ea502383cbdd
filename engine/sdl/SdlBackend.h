#pragma once
// The desktop window and every SDL call of the renderer: SDL's software renderer on the window's
// own surface (or, headless, on a 1080 x 1920 ARGB8888 surface, with no video driver needed), and
// the event pump that feeds the input layer. The executor of draw lists is sdl/Executor.h, the
// base layer of unchanged commands sdl/BaseLayer.h. The game's main loop, per frame:
//   backend.PumpEvents();               // false once the window was closed: the app quits
//   Engine::Frame(dt);
//   backend.Present();                  // draws what changed since the last frame
// Frames redraw only the regions whose draw commands changed (Damage), and a window is sent
// only those; a still screen draws and presents nothing. The caller paces frames. <SDL.h> stays out of this header.
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/PixelImage.h"
#include "engine/sdl/SdlEvents.h"

struct SDL_Rect;

namespace df {

/// How world units map to target pixels: px = x * scale + offsetX, py = offsetY - y * scale.
struct RenderView {
  float scale = 1.f;
  float offsetX = 540.f;
  float offsetY = 960.f;
  /// The view that shows `world` centred in a w x h target, as large as fits.
  static RenderView Fit(Rect world, int w, int h);
};

/// What a frame cost (benchmarks, tests).
struct FrameStats {
  int damageRects = 0;
  int commandsDrawn = 0;
  int commandsCulled = 0;  ///< skipped: hidden under an opaque rectangle
  int baseCommands = 0;    ///< commands copied from the base instead of drawn (sdl/BaseLayer.h)
  bool presented = false;
};

class SdlBackend {
 public:
  static constexpr int WINDOW_WIDTH = 540;
  static constexpr int WINDOW_HEIGHT = 960;
  static constexpr int HEADLESS_WIDTH = 1080;
  static constexpr int HEADLESS_HEIGHT = 1920;

  SdlBackend();
  ~SdlBackend();
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  /// Opens the window (or the headless surface), sets the main camera's window size and
  /// installs the input hook. False with a message naming the video driver when SDL cannot.
  /// A width and height above 0 replace the default size.
  bool Init(bool headless, std::string* error, int width = 0, int height = 0);
  /// Takes every pending SDL event into the input layer; false once the window was closed
  /// (the caller decides what quitting means).
  bool PumpEvents();
  /// Sleeps until an event is pending (input, the window, a Wake::Post from any thread) or
  /// `seconds` have passed (Wake::NEVER: no limit). The event stays queued for PumpEvents.
  void WaitForEvent(double seconds);
  /// Collects the screen's draw list (active scene, then the kept objects) and renders it.
  void Present();
  /// Renders a list made elsewhere with the main camera's view.
  void Present(const DrawList& list);
  /// The next Present redraws everything.
  void Invalidate();
  /// What a lost render device asks for: the SDL copies of textures and the base go, and the
  /// next Present draws everything again (also on SDL_RENDER_DEVICE_RESET).
  void LoseDevice();
  /// The window's icon (what the desktop shows in its task bar); nothing headless.
  void SetIcon(const PixelImage& icon);
  /// Closes the window and SDL's video; safe to call twice.
  void Shutdown();

  bool IsOpen() const;
  bool Headless() const { return _headless; }
  bool QuitRequested() const { return _quit; }
  /// Colour of the canvas area.
  Color background = Color::White();
  /// A pixel of what was last drawn; transparent black when out of range or not open.
  Color ReadPixel(int x, int y) const;
  /// Everything last drawn, as a picture (screenshots).
  PixelImage Capture() const;
  const FrameStats& LastFrame() const { return _stats; }
  /// The list the last Present() collected (tests draw it again elsewhere), until the next
  /// frame's update (it refers to geometry its owners keep).
  const DrawList& LastList() const;
  /// Where the main camera puts the canvas: its view and its place in target pixels.
  struct Placement {
    RenderView view;
    int x = 0, y = 0, w = 0, h = 0;
  };
  static Placement CanvasPlacement();

  /// Renders a list into a new picture of w x h on a private software renderer (snapshots),
  /// over `background` (transparent allowed).
  static PixelImage RenderToImage(const DrawList& list, RenderView view, int w, int h, Color background);

  SdlEventTranslator& translator() { return _translator; }

  /// Debugging and tests (also DF_CHECK_REDRAW=1): after each frame drawn headless, draw the
  /// same list again from scratch on a private surface and compare; a frame whose pixels differ
  /// is logged with its first differing pixel and counted.
  static inline bool checkRedraws = false;
  static int RedrawMismatches();

 private:
  void CheckRedraw(const DrawList& list, const RenderView& view, const SDL_Rect& canvas);
  struct Impl;
  std::unique_ptr<Impl> _impl;
  SdlEventTranslator _translator;
  FrameStats _stats;
  bool _headless = false;
  bool _quit = false;
};

}  // namespace df
