/*
 * Builds the description of the player record that UserTable hands to its base class. Each Add
 * ties a field name to a member and, for the protected ones, to a rollback text.
 */
#include "persistence/UserRecord.h"

namespace df {

const DBRecordClass& UserRecord::Class() {
  // Built on the first call and kept until the process ends, so the returned reference stays valid
  // for a table that holds on to it.
  static const DBRecordClass c =
      DBRecordClass::Of<UserRecord, WriteableDBRecord>("UserRecord", [](DBFields<UserRecord>& f) {
        using R = UserRecord;
        // Keep these calls in step with the member order in the header, which is the stored order.
        // A failed hash brings a protected field back as its rollback text: isLocalBan becomes
        // true and hintCount 0. For firstInitDone the text is "True", the value that makes
        // UserTable skip first initialisation, so starting keys are not handed out again. Fields
        // given only a name, such as keyCount, have no rollback text.
        f.Add("firstInitDone", &R::firstInitDone, DBFieldAttribute("firstInitDone", true, "True"))
            .Add("firstInitVersion", &R::firstInitVersion, DBFieldAttribute("firstInitVersion", true, ""))
            .Add("tableCreateTime", &R::tableCreateTime, DBFieldAttribute("tableCreateTime"))
            .Add("isLocalBan", &R::isLocalBan, DBFieldAttribute("flag1", true, "True"))
            .Add("isServerBan", &R::isServerBan, DBFieldAttribute("flag2", true, "True"))
            .Add("hintCount", &R::hintCount, DBFieldAttribute("hintCount", true, "0"))
            .Add("isMusic", &R::isMusic, DBFieldAttribute("isMusic", true, "True"))
            .Add("isSound", &R::isSound, DBFieldAttribute("isSound", true, "True"))
            .Add("isVibration", &R::isVibration, DBFieldAttribute("isVibration", true, "True"))
            .Add("language", &R::language, DBFieldAttribute("language"))
            .Add("isTutorialComplete", &R::isTutorialComplete, DBFieldAttribute("isTutorialComplete", true, "True"))
            .Add("isShowRateDialog", &R::isShowRateDialog, DBFieldAttribute("isShowRateDialog"))
            .Add("showRateUsDateTime", &R::showRateUsDateTime, DBFieldAttribute("showRateUsDateTime"))
            .Add("isRateGame", &R::isRateGame, DBFieldAttribute("isRateGame"))
            .Add("levelCompleteCount", &R::levelCompleteCount, DBFieldAttribute("levelCompleteCount"))
            .Add("lastLoadedLevel", &R::lastLoadedLevel, DBFieldAttribute("lastLoadedLevel"))
            .Add("keyCount", &R::keyCount, DBFieldAttribute("keyCount"))
            .Add("dailyRewardIndex", &R::dailyRewardIndex, DBFieldAttribute("dailyRewardIndex"))
            .Add("lastDailyShowTime", &R::lastDailyShowTime, DBFieldAttribute("lastDailyShowTime"))
            .Add("applicationQuitOnLevel", &R::applicationQuitOnLevel, DBFieldAttribute("applicationQuitOnLevel"))
            .Add("randomLevel", &R::randomLevel, DBFieldAttribute("randomLevel"))
            .Add("graphicDeviceName", &R::graphicDeviceName, DBFieldAttribute("graphicDeviceName"))
            .Add("isThickLine", &R::isThickLine, DBFieldAttribute("isThickLine"))
            .Add("isColorBlindLine", &R::isColorBlindLine, DBFieldAttribute("isColorBlindLine"))
            .Add("isReducedMotion", &R::isReducedMotion, DBFieldAttribute("isReducedMotion"))
            .Add("isLargeTouchMargin", &R::isLargeTouchMargin, DBFieldAttribute("isLargeTouchMargin"));
      });
  return c;
}

}  // namespace df
