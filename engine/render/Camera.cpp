/*
 * Fits the reference canvas into the window and converts points both ways, using the scale and
 * viewport that Recompute derives whenever SetWindowSize is called.
 */
#include "engine/render/Camera.h"

#include <algorithm>

namespace df {

Camera& Camera::Main() {
  static Camera camera;
  return camera;
}

void Camera::SetWindowSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    width = static_cast<int>(REFERENCE_WIDTH);
    height = static_cast<int>(REFERENCE_HEIGHT);
  }
  _width = width;
  _height = height;
  Recompute();
}

void Camera::Recompute() {
  // The smaller ratio makes both axes fit: a 1080 x 960 window gives min(1, 0.5) = 0.5, so a 540 x
  // 960 canvas with bars of 270 pixels left and right.
  _scale = std::min(_width / REFERENCE_WIDTH, _height / REFERENCE_HEIGHT);
  float w = REFERENCE_WIDTH * _scale, h = REFERENCE_HEIGHT * _scale;
  _viewport = {(_width - w) / 2.f, (_height - h) / 2.f, w, h};
}

Vec3 Camera::ScreenToWorldPoint(Vec2 screen) const {
  float x = (screen.x - _viewport.x) / _scale - REFERENCE_WIDTH / 2.f;
  float y = REFERENCE_HEIGHT / 2.f - (screen.y - _viewport.y) / _scale;
  return {x, y, 0.f};
}

Vec2 Camera::WorldToScreenPoint(Vec3 world) const {
  float x = (world.x + REFERENCE_WIDTH / 2.f) * _scale + _viewport.x;
  float y = (REFERENCE_HEIGHT / 2.f - world.y) * _scale + _viewport.y;
  return {x, y};
}

}  // namespace df
