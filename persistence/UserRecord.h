#pragma once
// The player's record (always id 1 in the "User" table): keys, counters, settings and flags.
#include <optional>
#include <string>

#include "persistence/DateTime.h"
#include "persistence/SafeNumber.h"
#include "persistence/WriteableDBRecord.h"

namespace df {

class UserRecord : public WriteableDBRecord {
 public:
  explicit UserRecord(DBTable& parentTable) : WriteableDBRecord(parentTable) {}
  std::unique_ptr<DBRecord> Clone() const override { return std::unique_ptr<DBRecord>(new UserRecord(*this)); }
  static const DBRecordClass& Class();

  // Declaration order is the stored order (then the inherited id). Protected fields carry an
  // integrity hash; their rollback text replaces a value whose hash fails.
  bool firstInitDone = false;           // protected, rollback "True"
  DBString firstInitVersion;            // protected, rollback ""
  DateTime tableCreateTime;
  bool isLocalBan = false;              // stored as "flag1"; protected, rollback "True"
  bool isServerBan = false;             // stored as "flag2"; protected, rollback "True"
  SafeInt hintCount;                    // protected, rollback "0"
  bool isMusic = false;                 // protected, rollback "True"
  bool isSound = false;                 // protected, rollback "True"
  bool isVibration = false;             // protected, rollback "True"
  DBString language;                    // the system language's name, e.g. "English"
  bool isTutorialComplete = false;      // protected, rollback "True"
  bool isShowRateDialog = false;
  DateTime showRateUsDateTime;
  bool isRateGame = false;
  SafeInt levelCompleteCount;
  SafeInt lastLoadedLevel;
  SafeInt keyCount;
  SafeInt dailyRewardIndex;
  DateTime lastDailyShowTime;
  SafeInt applicationQuitOnLevel;
  bool randomLevel = false;
  DBString graphicDeviceName;
  // The player's comfort options (settings window): a bolder line, a line colour every eye
  // tells from the pictures, no confetti or flashes, and a wider touch around buttons.
  bool isThickLine = false;
  bool isColorBlindLine = false;
  bool isReducedMotion = false;
  bool isLargeTouchMargin = false;

 protected:
  UserRecord(const UserRecord&) = default;
};

}  // namespace df
