#pragma once
// The level snapshot tool: every level of the play order in its solved state (gesture triggers'
// showObjects on, hideObjects off, no level logic running) drawn into a 256 x 256 PNG named after
// the level asset ("Level0007.png"), the icons the level list shows for completed levels.
// A level listed twice is shot twice (the second file overwrites the first). A missing level or
// a file that cannot be written is an error: logged, counted, and the run's result is non-zero.
#include <cstdint>
#include <ostream>
#include <string>

#include "engine/render/PictureRenderer.h"

namespace df {

class GameObject;

class SnapshotController {
 public:
  static constexpr int SIZE = 256;
  static constexpr const char* ICON_FOLDER = "LevelIcons";
  /// The level's changes after its win are run in steps of SETTLE_STEP seconds, for at most
  /// SETTLE_SECONDS of game time.
  static constexpr float SETTLE_STEP = 1.f / 60.f;
  static constexpr float SETTLE_SECONDS = 30.f;

  /// Factor applied to each level's local scale before the shot.
  float scale = 1.f;
  /// Draws the shots (the program's SDL backend); without it every level fails.
  PictureRenderer render;

  struct Result {
    int written = 0;
    int missing = 0;
    int failed = 0;
    bool Ok() const { return missing == 0 && failed == 0; }
  };

  /// Shoots every level of GameSettings.levelOrders into `folder` (created when missing);
  /// progress and errors go to `out`, the last line gives the counts.
  Result Run(const std::string& folder, std::ostream& out);
  /// Puts a level object into its solved state and stops its logic (what Run does before a shot):
  /// its active gesture triggers complete, and their counters and changers run to their end.
  static void PrepareLevel(GameObject& level);
};

/// `--snapshot-levels [DIR]`: the tool on the shipped settings, drawing with `render`; exit code 0
/// when every icon was written.
int RunLevelSnapshots(const std::string& folder, std::ostream& out, PictureRenderer render);

}  // namespace df
