// The publisher side's small helpers: the zone-shifted clock and the two singleton patterns
// that the bundle test does not cover.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "services/GameTools.h"
#include "services/Singleton.h"
#include "support/EngineFixture.h"

namespace df {
namespace {

// Sets TZ for the scope and puts the old one back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = getenv("TZ")) _old = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (_old) setenv("TZ", _old->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> _old;
};

TEST(GameTools, TimeInMillisCountsTheLocalClockAsIfItWereUtc) {
  struct Case {
    const char* zone;
    int64_t offsetMinutes;
  };
  // POSIX zone strings: the sign is west-positive, so "CST-8" is eight hours east.
  for (const Case& c : {Case{"UTC0", 0}, Case{"CST-8", 480}, Case{"EST5", -300}, Case{"IST-5:30", 330}}) {
    SCOPED_TRACE(c.zone);
    ZoneScope zone(c.zone);
    const int64_t utc =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(static_cast<double>(GameTools::timeInMillis() - utc), static_cast<double>(c.offsetMinutes * 60000), 2000.0);
  }
}

struct Tally : BaseManager<Tally> {
  int count = 0;
};

class Probe : public SingletonComponent<Probe> {};

class Singletons : public test::EngineTest {};

TEST_F(Singletons, PlainOneIsMadeOnceAndGoesWithTheWorld) {
  Tally& first = Tally::GetInstance();
  first.count = 3;
  EXPECT_EQ(&Tally::GetInstance(), &first);
  EXPECT_EQ(Tally::GetInstance().count, 3);
  World::Reset();
  EXPECT_EQ(Tally::GetInstance().count, 0) << "a second run starts without it";
}

TEST_F(Singletons, ComponentRegistersWhenCreatedAndReadsNullOnceGone) {
  EXPECT_EQ(Probe::GetInstance(), nullptr) << "none before one was created";
  GameObject* host = GameObject::Create("probe");
  Probe* p = host->AddComponent<Probe>();
  EXPECT_EQ(Probe::GetInstance(), p);
  GameObject::Destroy(host);
  Frames(1);
  EXPECT_EQ(Probe::GetInstance(), nullptr);
}

}  // namespace
}  // namespace df
