// The rules behind the screens around play, as tables of cases: the IQ rank walk, the IQ bar's
// labels and fill, the daily offer by stored date, the reward cycle and the day buttons' looks,
// when the rate-us dialog is due, and where a store link goes on the desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persistence/DateTime.h"
#include "platform/desktop/DesktopUrlOpener.h"
#include "ui/game/IQBar.h"
#include "ui/game/IQLevelPresenter.h"
#include "ui/menu/DailyButton.h"
#include "ui/menu/DailyRewardWidget.h"

namespace df {
namespace {

// Only the requirement matters to the rank walk, so the other fields of each rank keep their
// defaults.
std::vector<IQLevelData> Ranks(const std::vector<int32_t>& requirements) {
  std::vector<IQLevelData> ranks(requirements.size());
  for (size_t i = 0; i < ranks.size(); ++i) ranks[i].requirementLevelNumber = requirements[i];
  return ranks;
}

// A rank is reached when completed + 1 is at least its requirement, which counts the level now
// being played. Requirement 10 is therefore met at 9 completed, not at 8. The requirements are not
// sorted first, so an unreached one hides those after it.
TEST(IQRankWalk, StopsAtTheFirstRankNotYetReached) {
  struct Case {
    std::vector<int32_t> requirements;
    int completed;
    int rank;
  };
  const Case cases[] = {
      {{0, 10, 25}, 0, 0},    {{0, 10, 25}, 8, 0},     {{0, 10, 25}, 9, 1},  {{0, 10, 25}, 23, 1},
      {{0, 10, 25}, 24, 2},   {{0, 10, 25}, 1000, 2},
      {{0, 10, 5}, 8, 0},     // the walk stops at 10 before it sees 5
      {{0, 10, 5}, 20, 2},
      {{1, 3, 7, 10}, 1, 0},  {{1, 3, 7, 10}, 2, 1},   {{1, 3, 7, 10}, 6, 2}, {{1, 3, 7, 10}, 9, 3},
      {{0}, 50, 0},           // one rank: everyone holds it
      {{}, 5, 0},             // no ranks: 0, never -1
  };
  for (const auto& c : cases)
    EXPECT_EQ(IQLevelPresenter::RankFor(Ranks(c.requirements), c.completed), c.rank)
        << c.requirements.size() << " ranks, " << c.completed << " completed";
}

// The bar shows the block that holds the current progress: full is completed % segments, begin is
// completed - full, and end is begin + segments. For 7 of 5 that gives 5, 10 and 2. A finished
// block gives way at once to the next empty one, so 5 of 5 starts at 5 with none full. Zero
// segments must return zeros before any modulo is taken.
TEST(IQBarLook, BlocksOfSegmentsWithTheFullOnesAndNoDivisionWithoutSegments) {
  struct Case {
    int32_t completed, segments, begin, end, full;
  };
  const Case cases[] = {
      {0, 5, 0, 5, 0},  {4, 5, 0, 5, 4},   {5, 5, 5, 10, 0}, {7, 5, 5, 10, 2},
      {12, 1, 12, 13, 0}, {3, 10, 0, 10, 3}, {7, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const IQBar::Look l = IQBar::LookFor(c.completed, c.segments);
    EXPECT_EQ(l.begin, c.begin) << c.completed << " of " << c.segments;
    EXPECT_EQ(l.end, c.end) << c.completed << " of " << c.segments;
    EXPECT_EQ(l.full, c.full) << c.completed << " of " << c.segments;
  }
}

TEST(DailyOffer, ComesOnAnyOtherLocalDate) {
  const DateTime march5 = DateTime::FromParts(2027, 3, 5);
  struct Case {
    const char* what;
    DateTime stored, now;
    bool offered;
  };
  // The whole date counts, not the day number or the hours passed: two minutes around midnight can
  // bring an offer, while 5 April and 5 March 2028 differ from 5 March 2027 only in month or year.
  // MinValue stands for a reward not taken yet.
  const Case cases[] = {
      {"never taken", DateTime::MinValue(), DateTime::FromParts(2027, 3, 5, 9), true},
      {"same day, later hour", march5, DateTime::FromParts(2027, 3, 5, 23, 59), false},
      {"next day", march5, DateTime::FromParts(2027, 3, 6, 0, 1), true},
      {"same day of the next month", march5, DateTime::FromParts(2027, 4, 5, 8), true},
      {"year change", DateTime::FromParts(2026, 12, 31), DateTime::FromParts(2027, 1, 1), true},
      {"same day of the next year", march5, DateTime::FromParts(2028, 3, 5), true},
  };
  for (const auto& c : cases) EXPECT_EQ(DailyRewardWidget::OfferDue(c.stored, c.now), c.offered) << c.what;
}

TEST(DailyCycle, AdvancesAndWrapsAndStaysPutWithoutATable) {
  struct Case {
    int32_t idx, length, next;
  };
  // The next index is (idx + 1) % length, so an index left over from a longer table also comes
  // back into range: 9 of 7 gives 3. With length 0 the index is returned unchanged, since the
  // modulo would divide by zero.
  for (const auto& c : {Case{0, 7, 1}, Case{5, 7, 6}, Case{6, 7, 0}, Case{9, 7, 3}, Case{0, 1, 0}, Case{3, 0, 3}})
    EXPECT_EQ(DailyRewardWidget::NextIndex(c.idx, c.length), c.next) << c.idx << " of " << c.length;
}

TEST(DailyButtonLook, ClaimingAndViewOnlyLooks) {
  using Look = DailyButton::Look;
  struct Case {
    const char* what;
    int32_t day, idx;
    bool fromMenu;
    Look look;  // active, passive, locked, interactable
  };
  // Days count from 0. When claiming, idx is the day on offer: earlier days are passive and later
  // ones locked. In the view-only look idx has already moved on, so the day just taken is idx - 1,
  // and the day at idx is locked yet still interactable. After a wrap to idx 0 no day matches idx
  // - 1, so day 7 looks locked rather than taken.
  const Case cases[] = {
      {"new player, day 1", 0, 0, false, {true, false, false, true}},
      {"new player, day 2", 1, 0, false, {false, false, true, false}},
      {"a taken day", 2, 4, false, {false, true, false, false}},
      {"view-only, the day just taken", 2, 3, true, {true, true, false, false}},
      {"view-only, the next day", 3, 3, true, {false, false, true, true}},
      {"view-only after the cycle wrapped, day 1", 0, 0, true, {false, false, true, true}},
      {"view-only after the cycle wrapped, day 7", 6, 0, true, {false, false, true, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(DailyButton::LookFor(c.day, c.idx, c.fromMenu), c.look) << c.what;
}

TEST(DesktopStoreLink, MarketLinksGoToTheConfiguredWebAddress) {
  const std::string web = "https://store.doodlefix.example/apps/";
  struct Case {
    std::string url, address, opened;
  };
  // Without a configured address the market link passes through unchanged, and so do links of
  // other schemes.
  const Case cases[] = {
      {"market://details?id=com.doodlefix.game", web, web + "details?id=com.doodlefix.game"},
      {"market://details?id=com.doodlefix.game", "", "market://details?id=com.doodlefix.game"},
      {"https://doodlefix.example/privacy", web, "https://doodlefix.example/privacy"},
      {"mailto:help@doodlefix.example", web, "mailto:help@doodlefix.example"},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopUrlOpener::DesktopUrl(c.url, c.address), c.opened) << c.url;

  std::vector<std::string> argv;
  DesktopUrlOpener opener([&](const std::vector<std::string>& a) { return argv = a, true; }, web);
  ASSERT_TRUE(opener.OpenURL("market://details?id=x"));
  // The link travels as an argument of its own, not joined into one command string.
  EXPECT_EQ(argv, (std::vector<std::string>{"xdg-open", web + "details?id=x"}));
}

}  // namespace
}  // namespace df
