#pragma once
// Hides, shows or moves objects once the triggers it watches reach the wanted state, then
// completes itself. Watched triggers are wanted complete, or, with `invert[i]` true, not
// complete. The change runs on the window manager so it survives the changer hiding itself.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "gameplay/BaseTrigger.h"

namespace df {

/// A list of flags ([true, false]); std::vector<bool> has no element references to read into.
template <>
struct FieldCodec<std::vector<bool>> {
  static bool Read(const Json& j, std::vector<bool>& out, LoadContext& ctx, const std::string& field) {
    if (j.is_null()) {
      out.clear();
      return true;
    }
    if (!j.is_array()) return ctx.Error(field, "expected an array of true/false"), false;
    out.clear();
    for (size_t i = 0; i < j.size(); ++i) {
      bool v = false;
      if (FieldCodec<bool>::Read(j[i], v, ctx, field + "[" + std::to_string(i) + "]")) out.push_back(v);
      else out.push_back(false);
    }
    return true;
  }
};

class Changer : public BaseTrigger {
 public:
  /// Shown objects move to the changer's world position.
  bool showInMyPosition = false;
  /// Shown objects take the changer's local scale.
  bool showWithMyScale = false;
  std::vector<Ref<BaseTrigger>> waitForTriggers;
  /// Empty, or one entry per watched trigger: true waits for that trigger to be not complete.
  std::vector<bool> invert;
  std::vector<Ref<GameObject>> needToHide;
  std::vector<Ref<GameObject>> needToShow;
  /// Seconds before the change.
  float delay = 0;
  /// Seconds between the change and the changer's own completion.
  float completeDelay = 0;
  /// Resets itself when disabled, and completes early when it hides its own object.
  bool resetOnDisable = false;
  /// A reset of a watched trigger undoes the change and resets the changer.
  bool resetOnTargetReset = false;

  /// Whether every watched trigger is in the wanted state.
  bool Ready() const;

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(Fields<Changer>& f);

 private:
  void CheckReady();
  void OnTargetReset();
  static Routine Change(Ref<Changer> self);

  // Set while a watched reset is being undone.
  bool _undoing = false;
  // One reset subscription per watched trigger, kept across disables.
  std::vector<Connection> _resetConnections;
};

}  // namespace df
