#pragma once
// The main camera: window pixels <-> world units. World space is canvas space (1080 x 1920
// reference, origin at the centre, y up); window pixels have their origin at the top-left
// corner and y down. The canvas is scaled uniformly to fit the window and centred, so a window
// of another shape shows bars: left and right when wider, top and bottom when taller.
#include "engine/core/Math.h"

namespace df {

/// A rectangle in window pixels: x, y is the top-left corner.
struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr bool operator==(const ScreenRect&) const = default;
};

class Camera {
 public:
  static constexpr float REFERENCE_WIDTH = 1080.f;
  static constexpr float REFERENCE_HEIGHT = 1920.f;

  /// The camera the game draws with and converts the pointer with.
  static Camera& Main();

  /// The window's size in pixels; a size of 0 or less on either axis is taken as the reference size.
  void SetWindowSize(int width, int height);
  int WindowWidth() const { return _width; }
  int WindowHeight() const { return _height; }

  /// Window pixels per world unit (0.5 for a 540 x 960 window).
  float Scale() const { return _scale; }
  /// Where the canvas lands in the window, bars excluded.
  ScreenRect Viewport() const { return _viewport; }

  /// A window pixel position to world units (z = 0). Points on the bars map outside the canvas.
  Vec3 ScreenToWorldPoint(Vec2 screen) const;
  /// A world position to window pixels.
  Vec2 WorldToScreenPoint(Vec3 world) const;

 private:
  void Recompute();
  int _width = static_cast<int>(REFERENCE_WIDTH);
  int _height = static_cast<int>(REFERENCE_HEIGHT);
  float _scale = 1.f;
  ScreenRect _viewport{0, 0, REFERENCE_WIDTH, REFERENCE_HEIGHT};
};

}  // namespace df
