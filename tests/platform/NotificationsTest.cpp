/*
 * Schedules, replaces and cancels notifications on the desktop and checks the resulting list, the
 * file behind it and the logged errors. The fixture keeps one scratch folder for each test, and
 * Make() opens the schedule in that folder, so a second Make() sees only what the first has
 * written, as after a restart. The clock is fixed at NOW, which makes a due time exactly NOW plus
 * the delay. The last test goes through Platform and LocalNotificationService instead of the
 * fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "platform/LocalNotifications.h"
#include "platform/desktop/DesktopLocalNotifications.h"
#include "platform/fakes/FakeAppInfo.h"

namespace df {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::system_clock;

// A fixed "now" so due times are exact.
const system_clock::time_point NOW = system_clock::time_point(std::chrono::seconds(1'800'000'000));

class DesktopNotifications : public ::testing::Test {
 protected:
  FakeAppInfo scratch;
  std::string Dir() const { return scratch.PersistentDataPath(); }
  DesktopLocalNotifications Make() const {
    return DesktopLocalNotifications(Dir(), [] { return NOW; });
  }
  void WriteFile(const std::string& text) const {
    // The temporary stream closes at the end of this statement, so the text is written out before
    // a later Make() reads it. Opening it also drops any previous content.
    std::ofstream(fs::path(Dir()) / DesktopLocalNotifications::FILE_NAME) << text;
  }
};

TEST_F(DesktopNotifications, ScheduleSurvivesARestart) {
  {
    auto n = Make();
    n.CancelAllLocalNotification();
    n.AddNotification(1, "Come back", "Day one", std::chrono::hours(24), Color::White(), "");
    n.AddNotification(2, "标题", "Zwei Tage «»", std::chrono::hours(48), Color(0.5f, 0.25f, 1, 1), "chime");
    // Due before the other two but still listed third: the schedule keeps the order of adding, not
    // of due times.
    n.AddNotification(3, "Soon", "Hours", 90min, Color::White(), "");
  }
  auto restarted = Make();
  auto list = restarted.Scheduled();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, 1);
  EXPECT_EQ(list[0].due, NOW + 24h);
  EXPECT_EQ(list[1].title, "标题");
  EXPECT_EQ(list[1].message, "Zwei Tage «»");
  EXPECT_EQ(list[1].color, Color(0.5f, 0.25f, 1, 1));
  EXPECT_EQ(list[1].soundName, "chime");
  EXPECT_EQ(list[2].due, NOW + 90min);
  EXPECT_TRUE(fs::exists(fs::path(Dir()) / DesktopLocalNotifications::FILE_NAME));
}

TEST_F(DesktopNotifications, ABatchWritesTheScheduleOnceAtItsEnd) {
  auto n = Make();
  n.AddNotification(7, "old", "old", 1h, Color::White(), "");
  ASSERT_EQ(n.WriteCount(), 1);
  n.BeginChanges();
  n.CancelAllLocalNotification();
  n.BeginChanges();  // nested: only the outermost end writes
  for (int id = 1; id <= 12; ++id) n.AddNotification(id, "t", "m", std::chrono::hours(id), Color::White(), "");
  // Ends the inner batch only, so the write count stays at 1. The removal below still belongs to
  // the outer batch, which leaves 12 - 1 = 11 entries for the single write at its end.
  n.EndChanges();
  n.RemoveNotification(12);
  EXPECT_EQ(n.WriteCount(), 1) << "nothing written inside the batch";
  EXPECT_EQ(Make().Scheduled().size(), 1u) << "the file still holds the old schedule";
  n.EndChanges();
  EXPECT_EQ(n.WriteCount(), 2);
  const auto list = Make().Scheduled();
  ASSERT_EQ(list.size(), 11u);
  EXPECT_EQ(list.front().id, 1);
  EXPECT_EQ(list.back().due, NOW + 11h);
  n.BeginChanges();
  n.EndChanges();
  EXPECT_EQ(n.WriteCount(), 2) << "a batch that changed nothing writes nothing";
}

TEST_F(DesktopNotifications, SameIdReplacesInPlaceRemoveAndCancelAll) {
  auto n = Make();
  n.AddNotification(1, "a", "a", 1h, Color::White(), "");
  n.AddNotification(2, "b", "b", 2h, Color::White(), "");
  n.AddNotification(1, "a2", "a2", 3h, Color::White(), "");
  auto list = n.Scheduled();
  ASSERT_EQ(list.size(), 2u);
  // Id 1 keeps its first place but takes the new title and due time.
  EXPECT_EQ(list[0].title, "a2");
  EXPECT_EQ(list[0].due, NOW + 3h);

  n.RemoveNotification(7);  // not scheduled: nothing happens
  n.RemoveNotification(1);
  ASSERT_EQ(n.Scheduled().size(), 1u);
  EXPECT_EQ(n.Scheduled()[0].id, 2);

  n.CancelAllLocalNotification();
  EXPECT_TRUE(Make().Scheduled().empty());
}

TEST_F(DesktopNotifications, DamagedFileIsLoggedAndReadsAsEmpty) {
  const char* cases[] = {
      "{ not json",
      "",
      "[1, 2, 3]",
      R"({"version": 1, "notifications": "none"})",
      R"({"version": 1})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    WriteFile(text);
    // Capture starts before Make(), so that an error logged while the file is opened is not
    // missed.
    LogCapture log;
    auto n = Make();
    EXPECT_TRUE(n.Scheduled().empty());
    EXPECT_TRUE(log.ContainsError("schedule"));
    // Scheduling again starts a clean file.
    n.AddNotification(4, "t", "m", 1h, Color::White(), "");
    ASSERT_EQ(Make().Scheduled().size(), 1u);
  }
}

TEST_F(DesktopNotifications, DamagedEntryIsSkippedAndTheOthersKept) {
  // Ids 1, 4 and 5 are kept. Id 2 is text, and id 3 has three colour parts instead of four. A
  // system_clock counting nanoseconds in 64 bits ends near 9223372036854 ms, so 9000000000000 fits
  // while plus and minus 9300000000000 do not. The last due time, 2^64 - 1, would turn into -1 if
  // forced into a signed 64-bit number. The five skipped entries log one error each.
  WriteFile(R"({"version": 1, "notifications": [
    {"id": 1, "title": "ok", "message": "m", "dueUnixMs": 1000, "color": [1,1,1,1], "sound": ""},
    {"id": "2", "title": "bad id"},
    {"id": 3, "title": "ok3", "message": "m", "dueUnixMs": 2000, "color": [1,1,1], "sound": ""},
    {"id": 4, "title": "ok4", "message": "m", "dueUnixMs": 3000, "color": [0,0,0,1], "sound": "s"},
    {"id": 5, "title": "far", "message": "m", "dueUnixMs": 9000000000000, "color": [0,0,0,1], "sound": ""},
    {"id": 6, "title": "beyond the clock", "message": "m", "dueUnixMs": 9300000000000, "color": [0,0,0,1], "sound": ""},
    {"id": 7, "title": "before it", "message": "m", "dueUnixMs": -9300000000000, "color": [0,0,0,1], "sound": ""},
    {"id": 8, "title": "unsigned", "message": "m", "dueUnixMs": 18446744073709551615, "color": [0,0,0,1], "sound": ""}
  ]})");
  LogCapture log;
  auto list = Make().Scheduled();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, 1);
  EXPECT_EQ(list[1].id, 4);
  EXPECT_EQ(list[2].id, 5);
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(list[2].due.time_since_epoch()).count(), 9000000000000);
  EXPECT_EQ(log.ErrorCount(), 5);
}

TEST_F(DesktopNotifications, MissingDataFolderIsMade) {
  const fs::path dir = fs::path(Dir()) / "not" / "yet";
  DesktopLocalNotifications n(dir.string(), [] { return NOW; });
  n.AddNotification(1, "t", "m", 1h, Color::White(), "");
  EXPECT_EQ(n.Scheduled().size(), 1u);
  EXPECT_TRUE(fs::exists(dir / DesktopLocalNotifications::FILE_NAME));
}

TEST_F(DesktopNotifications, DelayThatIsNotANumberIsRefused) {
  auto n = Make();
  LogCapture log;
  // NaN and infinity have no integer clock value, and converting them to one is undefined in C++,
  // so such a delay is refused with an error and nothing is scheduled.
  n.AddNotification(5, "t", "m", ILocalNotifications::Delay(std::numeric_limits<double>::quiet_NaN()),
                    Color::White(), "");
  n.AddNotification(6, "t", "m", ILocalNotifications::Delay(std::numeric_limits<double>::infinity()),
                    Color::White(), "");
  EXPECT_TRUE(n.Scheduled().empty());
  EXPECT_EQ(log.ErrorCount(), 2);
}

TEST(LocalNotificationService, DesktopScheduleLandsInTheAppDataFolder) {
  auto app = std::make_unique<FakeAppInfo>();
  const fs::path dir = app->PersistentDataPath();
  Platform::Install(std::move(app));
  LocalNotificationService::CancelAllLocalNotification();
  LocalNotificationService::AddNotification(12, "t", "m", std::chrono::days(63), Color::White(), "");
  std::ifstream in(dir / DesktopLocalNotifications::FILE_NAME);
  auto doc = nlohmann::json::parse(in, nullptr, false);
  // Reset before the assertions: a failed ASSERT leaves the test at once and would otherwise leave
  // the fake installed for later tests. The file is already parsed by now, and a parse failure
  // gives a value that is not an object.
  Platform::ResetAll();
  ASSERT_TRUE(doc.is_object());
  ASSERT_EQ(doc["notifications"].size(), 1u);
  EXPECT_EQ(doc["notifications"][0]["id"], 12);
}

}  // namespace
}  // namespace df
