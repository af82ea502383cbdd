#pragma once
// A recorded stream of input for tests and autoplay: a JSON array of events
//
//   [ {"frame": 30, "type": "down", "x": 540, "y": 960},    // window pixels, origin top-left, y down
//     {"frame": 31, "type": "move", "x": 560, "y": 950},
//     {"frame": 32, "type": "up",   "x": 560, "y": 950},
//     {"frame": 40, "type": "back"},
//     {"frame": 50, "type": "click", "object": "ButtonNextLevel"} ]
//
// Frames count like Time::frameCount (the first frame is 1); an event applies at the beginning
// of its frame, before any component runs. The pointer is the mouse. A "click" presses at the
// centre of the first active object of that name (its RectTransform's world rect, through the
// main camera) on its frame and releases there on the next frame; a click whose object is
// missing then is logged and left out. A pointer event may name a touch-screen finger
// ("finger": 0, 1, ...; the mouse without it), and "cancel" ends a finger's touch without a
// release. {"type": "key", "key": "s"} presses a key other than back (tools read them). Other
// keys of an entry are ignored.
//
// Tests and the level checker inject events with Play, the same path the script takes.
// Input sits below the UI, so the UI layer tells it where an object's rectangle is
// (SetClickCentre); without that every click is logged and left out.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace df {

class GameObject;

class ScriptedInput {
 public:
  enum class Type { Down, Move, Up, Back, Click, Cancel, Key };
  struct Entry {
    int64_t frame = 1;
    Type type = Type::Move;
    Vec2 position;       ///< window pixels (down, move, up, cancel)
    int finger = -1;     ///< a touch's finger id; -1 (PointerEvent::MOUSE_ID): the mouse
    std::string object;  ///< click target; a key's name
  };

  /// Reads a script file and starts feeding it, replacing any earlier script. A missing or
  /// malformed file feeds nothing and returns false with a message naming the entry and the fault.
  static bool Load(const std::string& path, std::string* error);
  /// The same from JSON text; `source` names it in messages.
  static bool LoadFromString(const std::string& json, std::string* error, const std::string& source = "input script");
  /// Starts feeding entries made elsewhere (a recorded game), replacing any earlier script.
  static void LoadEntries(std::vector<Entry> entries, const std::string& source);
  /// Parses without feeding (the checker, tests).
  static bool Parse(const std::string& json, std::vector<Entry>* out, std::string* error,
                    const std::string& source = "input script");
  /// Feeds one event now, as the script would on its frame: it applies at the beginning of the
  /// next frame (or of the current one when called from an input feeder). A click resolves its
  /// object now and releases one frame after its press. Needs Input::Install.
  static void Play(const Entry& e);
  /// Shorthands for Play: a pointer event at window pixels, a click on an object by name.
  static void PlayPointer(Type type, Vec2 windowPixels);
  static void PlayClick(const std::string& objectName);

  /// The centre of `obj`'s rectangle in world units, or nothing when it has no rectangle.
  using ClickCentre = std::optional<Vec2> (*)(GameObject& obj);
  /// Set once by the UI layer; a reset of the world keeps it (it holds no state).
  static void SetClickCentre(ClickCentre centre);

  /// Stops feeding and drops the script (and any click release still to come).
  static void Clear();
  /// True when a script was loaded and every event of it has been applied.
  static bool Finished();
  /// The frame of the script's last event (a click's release counts), 0 without a script.
  static int64_t LastFrame();
};

}  // namespace df
