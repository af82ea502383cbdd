/*
 * Sorts each SDL event through one switch that queues input, updates window state or does nothing,
 * and tells the caller which through Result. Positions are queued in window pixels: mouse
 * coordinates pass straight through, while finger coordinates are scaled by the size last given to
 * SetWindowSize. That size must therefore be current before touches are translated, and size
 * events refresh it by the same method.
 */
#include "engine/sdl/SdlEvents.h"

#include <SDL.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

namespace df {

void SdlEventTranslator::SetWindowSize(int width, int height) {
  // Zero or negative sizes become 1, so 0 x 600 is stored, and passed to the camera, as 1 x 600.
  _width = width > 0 ? width : 1;
  _height = height > 0 ? height : 1;
  Camera::Main().SetWindowSize(_width, _height);
}

SdlEventTranslator::Result SdlEventTranslator::Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: return Result::Quit;

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return Result::Ignored;
      auto type = e.type == SDL_MOUSEBUTTONDOWN ? PointerEventType::Down : PointerEventType::Up;
      Input::Queue({type, PointerEvent::MOUSE_ID, {static_cast<float>(e.button.x), static_cast<float>(e.button.y)}});
      return Result::Handled;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return Result::Ignored;
      Input::Queue({PointerEventType::Move, PointerEvent::MOUSE_ID,
                    {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}});
      return Result::Handled;
    }

    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return Result::Ignored;
      auto type = e.type == SDL_FINGERDOWN ? PointerEventType::Down
                  : e.type == SDL_FINGERUP ? PointerEventType::Up
                                           : PointerEventType::Move;
      // Finger ids are 64-bit and only unique per device; fold the device in.
      int id = static_cast<int>((e.tfinger.fingerId ^ (e.tfinger.touchId << 16)) & 0x7fffffff);
      // The mask clears the sign bit, so id is never negative: finger 3 on device 2 gives 131075.
      // A touch at x 0.5 in a 1080 pixel wide window lands at 540.
      Input::Queue({type, id, {e.tfinger.x * static_cast<float>(_width), e.tfinger.y * static_cast<float>(_height)}});
      return Result::Handled;
    }

    case SDL_KEYDOWN:
      // Tested before the key is looked at, so holding a key, Escape and back included, queues it
      // once.
      if (e.key.repeat) return Result::Ignored;
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
        Input::QueueBack();
        return Result::Handled;
      }
      // SDL returns an empty name, not null, for a key it has no name for.
      if (const char* name = SDL_GetKeyName(e.key.keysym.sym); name && *name) {
        std::string key(name);
        // Only ASCII capitals change ("Left Shift" becomes "left shift"); the bytes of other UTF-8
        // characters stay intact.
        for (char& c : key) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        Input::QueueKey(key);
        return Result::Handled;
      }
      return Result::Ignored;

    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: return Result::Quit;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          SetWindowSize(e.window.data1, e.window.data2);
          return Result::Handled;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
          int focus = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          // focus is 0 or 1 and _focus starts at -1, so the first focus event is always reported
          // and repeats of the same state are not.
          if (focus == _focus) return Result::Ignored;
          _focus = focus;
          Engine::ApplicationFocus(focus != 0);
          return Result::Handled;
        }
        default: return Result::Ignored;
      }

    default: return Result::Ignored;
  }
}

}  // namespace df
