#pragma once
// Turns SDL's events into the engine's input: mouse (left button), touches, Escape / Android
// back, window close, focus and size changes. SDL doubles every touch as a mouse event (and can
// double mouse events as touches); those copies are dropped, or the pointer would move twice.
// Kept apart from the window so it can be tested with hand-made events.
union SDL_Event;

namespace df {

class SdlEventTranslator {
 public:
  enum class Result { Handled, Ignored, Quit };

  /// The window's size in pixels: touches arrive normalised to 0..1 of it.
  void SetWindowSize(int width, int height);
  int WindowWidth() const { return _width; }
  int WindowHeight() const { return _height; }

  /// Queues the input of one event (Input::Queue, QueueBack), updates the main camera on a
  /// resize and reports focus changes to the engine. Quit: the window is to close.
  Result Translate(const SDL_Event& e);

 private:
  int _width = 1080;
  int _height = 1920;
  int _focus = -1;  // unknown until the first focus event
};

}  // namespace df
