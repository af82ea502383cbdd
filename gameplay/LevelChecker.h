#pragma once
// The level checker behind `doodlefix --check-levels`: loads every level of the play order and
// the fallback, reports what would break it (unresolved references, pattern ids that match
// nothing, missing pictures, triggers nothing can complete, look-alike patterns), then plays each
// level by drawing along its patterns through the real input path (pointer events -> draw
// detector -> recognizer -> trigger) to prove it can be won.
//
// Each level is built in a fresh engine world holding only a gesture recognizer: there is no
// game controller, so no tutorial runs and a won level is seen as BaseLevel::complete.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "gameplay/LevelStrokes.h"

namespace df {

class GameSettings;

struct LevelIssue {
  enum class Severity { Warning, Error };
  Severity severity = Severity::Error;
  std::string level;   ///< asset name, "Level0004"; empty for the settings
  std::string object;  ///< object name; empty when the issue is about the whole level
  std::string field;   ///< "component.field" or a load message's field; may be empty
  std::string message;

  /// "error: Level0004: object 'Mark', field 'Changer.needToHide[0]': ..."
  std::string ToString() const;
};

struct LevelReport {
  std::string level;          ///< "Level0004"
  bool loaded = false;        ///< the asset exists and its root has a BaseLevel
  bool won = false;           ///< drawing its patterns completed it
  std::vector<std::string> solution;  ///< what was drawn, in order, with the score each got
  std::vector<LevelIssue> issues;

  int Errors() const;
  int Warnings() const;
};

/// "Level0007" for 7: the asset number with at least four digits.
std::string LevelAssetNameOf(int32_t assetNumber);

/// The play order and the pieces every level shares (fallback, hint template).
std::vector<LevelIssue> CheckSettings(const GameSettings& settings);

/// Checks one level asset ("Level0004"); builds it in fresh engine worlds (Engine::Reset).
LevelReport CheckLevel(const std::string& assetName, const GameSettings& settings);

/// Checks the settings, every level of levelOrders and Level0000, and writes the report to
/// `out`. Uses the assets folder already set (Assets::SetRoot). 0 when there is no error (warnings
/// are printed but pass), 1 otherwise. Leaves an empty engine world behind.
int RunLevelChecker(std::ostream& out);

}  // namespace df
