#pragma once
// The desktop window: SDL2 video, a renderer, and the event pump that feeds the input layer.
// Headless runs draw with SDL's software renderer into a 1080 x 1920 surface and open no window
// and need no video driver (only SDL events). The game's main loop, per frame:
//   backend.PumpEvents();               // a closed window asks the platform to quit
//   Engine::Frame(dt);
//   backend.Present();
// <SDL.h> stays out of this header.
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/SdlEvents.h"

namespace df {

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
  /// installs the input hook. False with a message when SDL cannot give us either.
  bool Init(bool headless, std::string* error);
  /// Takes every pending SDL event into the input layer. A window close calls
  /// Platform::App().Quit(); returns false once quit was requested.
  bool PumpEvents();
  /// Draws the frame (bars black, the canvas `background`, then every visible Image as a
  /// rectangle of its colour, in draw order) and shows it.
  void Present();
  /// Closes the window and SDL's video; safe to call twice.
  void Shutdown();

  bool IsOpen() const;
  bool Headless() const { return _headless; }
  bool QuitRequested() const { return _quit; }
  /// Colour of the canvas area.
  Color background = Color::White();
  /// The headless surface's pixel (tests); transparent black when out of range or not headless.
  Color ReadPixel(int x, int y) const;

  SdlEventTranslator& translator() { return _translator; }

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
  SdlEventTranslator _translator;
  bool _headless = false;
  bool _quit = false;
};

}  // namespace df
