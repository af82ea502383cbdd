// The level list's rows, button looks and tap rules, as tables of cases.
#include <gtest/gtest.h>

#include <map>

#include "ui/menu/LevelCollectionData.h"

namespace df {
namespace {

// The coming-soon button takes a slot like a level, so rows are cut from levels plus one. Seven
// levels make eight buttons in rows of 3, 3 and 2, three levels push the button into a row of its
// own, and an empty order still gives one row with that button.
TEST(LevelListRows, ThreeToARowAndTheComingSoonButtonLast) {
  struct Case {
    std::vector<int32_t> order;
    std::vector<size_t> rowSizes;
  };
  for (const auto& c : {Case{{}, {1}}, Case{{5, 2, 9}, {3, 1}}, Case{{5, 2}, {3}}, Case{{1, 2, 3, 4, 5, 6, 7}, {3, 3, 2}}}) {
    auto rows = BuildLevelRows(c.order, nullptr);
    // A mismatch has to stop the test, because the loop below indexes rowSizes by row and back()
    // needs a row.
    ASSERT_EQ(rows.size(), c.rowSizes.size()) << c.order.size() << " levels";
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].levelCollectionDatas.size(), c.rowSizes[i]);
    // Numbers are places in the list, not asset numbers: after {5, 2, 9} the button is 4.
    EXPECT_EQ(rows.back().levelCollectionDatas.back().levelNumber, static_cast<int32_t>(c.order.size()) + 1);
  }
}

TEST(LevelListRows, RecordsAreReadByAssetNumberAndCountWithTimeOrError) {
  // The first value is true in all three records, so it cannot be what completes a level; asset 9
  // fails for having neither time nor error.
  const std::map<int32_t, LevelRecordFacts> records = {
      {5, {true, 12.4f, ""}}, {2, {true, 0, "need_brightness"}}, {9, {true, 0, ""}}};
  // Four levels and the button fill rows of 3 and 2, so asset 4, which has no record, opens the
  // second row.
  auto rows = BuildLevelRows({5, 2, 9, 4}, [&](int32_t asset) {
    auto it = records.find(asset);
    return it == records.end() ? LevelRecordFacts{} : it->second;
  });
  const auto& r = rows[0].levelCollectionDatas;
  EXPECT_TRUE(r[0].isComplete);
  EXPECT_FLOAT_EQ(r[0].time, 12.4f);
  EXPECT_TRUE(r[1].isComplete) << "an error alone counts as completed";
  EXPECT_EQ(r[1].error, "need_brightness");
  EXPECT_FALSE(r[2].isComplete) << "a record with neither time nor error does not";
  EXPECT_FALSE(rows[1].levelCollectionDatas[0].isComplete) << "no record at all";
}

struct LookCase {
  const char* name;
  LevelCollectionData data;
  LevelListFacts facts;  // L, C, last, K
  // Values are given by position, so a field inserted in the middle shifts the meaning of the rows
  // below. Rows with nine values leave skipped at its default.
  LevelButtonLook look;  // comingSoon, number, icon, timer, completeMark, open, locked, current, error, skipped
};

class LevelButtonLooks : public ::testing::TestWithParam<LookCase> {};

TEST_P(LevelButtonLooks, ShowWhatTheRecordsSay) { EXPECT_EQ(LookOf(GetParam().data, GetParam().facts), GetParam().look); }

// A level is padlocked when it lies above both K and last: with last 5 and K 3, level 5 is free
// and level 6 locked. Open is a separate flag for an uncompleted level up to C + 1, so level 4
// with C 3, last 1 and K 3 is both open and locked. The completed look also needs the level to be
// within C, which is why a finished 7 with C 3 shows just its number. The coming-soon button
// ignores K and unlocks when C equals L.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelButtonLooks,
    ::testing::Values(
        LookCase{"done", {2, true, 30, ""}, {10, 3, 4, 5}, {false, false, true, true, true, false, false, false, false}},
        LookCase{"current", {4, false, 0, ""}, {10, 3, 4, 5}, {false, true, false, false, false, true, false, true, false}},
        LookCase{"doneAndCurrent", {2, true, 30, ""}, {10, 3, 2, 5}, {false, false, true, true, true, false, false, true, false}},
        LookCase{"locked", {8, false, 0, ""}, {10, 3, 4, 5}, {false, true, false, false, false, false, true, false, false}},
        LookCase{"doneBeyondTheCountShowsOnlyItsNumber", {7, true, 30, ""}, {10, 3, 4, 8},
                 {false, true, false, false, false, false, false, false, false}},
        LookCase{"wonButNotYetReachedByTheButton", {4, false, 0, ""}, {10, 3, 1, 3},
                 {false, true, false, false, false, true, true, false, false}},
        LookCase{"errorMark", {3, true, 0, "need_brightness"}, {10, 3, 1, 5},
                 {false, false, true, true, true, false, false, false, true}},
        // The lock rule at its edge: open up to "LevelCounts" itself, padlocked one above it; and
        // never on the level last loaded, even when the preference lags behind (a skip, prefs.json lost).
        LookCase{"atTheReach", {5, false, 0, ""}, {10, 4, 5, 5}, {false, true, false, false, false, true, false, true, false}},
        LookCase{"oneAboveTheReach", {6, false, 0, ""}, {10, 4, 5, 5}, {false, true, false, false, false, false, true, false, false}},
        LookCase{"skippedLevelBelowTheReach", {4, false, 0, ""}, {10, 4, 5, 5}, {false, true, false, false, false, true, false, false, false, true}},
        LookCase{"currentAfterASkipWithTheReachBehind", {5, false, 0, ""}, {10, 4, 5, 3},
                 {false, true, false, false, false, true, false, true, false}},
        LookCase{"aboveTheCurrentWithTheReachBehind", {6, false, 0, ""}, {10, 4, 5, 3},
                 {false, true, false, false, false, false, true, false, false}},
        LookCase{"comingSoonLocked", {11, false, 0, ""}, {10, 9, 4, 11}, {true, true, false, false, false, false, true, false, false}},
        // A skip counts the level as passed without a record: open to replay, marked as skipped.
        LookCase{"skipped", {3, false, 0, ""}, {10, 3, 4, 5}, {false, true, false, false, false, true, false, false, false, true}},
        LookCase{"comingSoonOpen", {11, false, 0, ""}, {10, 10, 4, 11}, {true, true, false, false, false, true, false, false, false}}),
    [](const auto& tp) { return std::string(tp.param.name); });

struct TapCase {
  const char* name;
  int32_t level;
  LevelListFacts facts;
  LevelTap tap;
};

class LevelButtonTaps : public ::testing::TestWithParam<TapCase> {};

TEST_P(LevelButtonTaps, FollowTheRules) { EXPECT_EQ(TapRule(GetParam().level, GetParam().facts), GetParam().tap); }

// The expected order of checks is reach first, then progress. Above both K and last a tap is
// Silent; within reach but above C + 1 it is Refuse; otherwise Load. With {10, 3, 4, 5}, level 4
// loads, 5 is refused and 6 is silent. Level 6 with {10, 5, 5, 3} is next to play, yet stays
// silent because the reach wins.
INSTANTIATE_TEST_SUITE_P(Cases, LevelButtonTaps,
                         ::testing::Values(TapCase{"replayFirst", 1, {10, 3, 4, 5}, LevelTap::Load},
                                           TapCase{"nextToPlay", 4, {10, 3, 4, 5}, LevelTap::Load},
                                           TapCase{"reachedButNotWon", 5, {10, 3, 4, 5}, LevelTap::Refuse},
                                           TapCase{"beyondLevelCountsIsSilent", 6, {10, 3, 4, 5}, LevelTap::Silent},
                                           TapCase{"wonButNotYetReachedIsSilent", 4, {10, 3, 3, 3}, LevelTap::Silent},
                                           TapCase{"atTheReach", 5, {10, 4, 5, 5}, LevelTap::Load},
                                           TapCase{"oneAboveTheReachIsSilent", 6, {10, 4, 5, 5}, LevelTap::Silent},
                                           TapCase{"currentWithTheReachBehind", 5, {10, 4, 5, 3}, LevelTap::Load},
                                           TapCase{"aboveTheCurrentWithTheReachBehind", 6, {10, 5, 5, 3}, LevelTap::Silent},
                                           TapCase{"comingSoonBeforeTheEnd", 11, {10, 9, 10, 11}, LevelTap::Refuse},
                                           TapCase{"comingSoonAfterTheEnd", 11, {10, 10, 10, 11}, LevelTap::Load},
                                           TapCase{"emptyOrder", 1, {0, 0, 0, 1}, LevelTap::Load}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(LevelListJump, OpensOnTheRowOfTheCurrentLevel) {
  struct Case {
    int32_t current, levels, row;
  };
  // The row is (current - 1) / 3, so 13 gives 4, but it is held back near the end: level 29 of 30
  // would be row 9 and gives 7. In short lists this limit falls to 0, and a current level of 0
  // also gives 0.
  for (const auto& c : {Case{1, 30, 0}, Case{3, 30, 0}, Case{4, 30, 1}, Case{13, 30, 4}, Case{29, 30, 7}, Case{5, 10, 0},
                        Case{9, 10, 0}, Case{12, 8, 0}, Case{0, 30, 0}})
    EXPECT_EQ(JumpRow(c.current, c.levels), c.row) << "level " << c.current << " of " << c.levels;
}

}  // namespace
}  // namespace df
