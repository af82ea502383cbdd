// The levels we ship pass the checker: every level of the play order and the fallback loads
// without a problem and is won by drawing along its patterns.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "gameplay/GameSettings.h"
#include "gameplay/LevelChecker.h"

namespace df {
namespace {

TEST(ShippedLevels, PassTheChecker) {
  Engine::Reset();
  Assets::SetRoot(DF_SOURCE_ASSETS);
  std::ostringstream out;
  const int rc = RunLevelChecker(out);
  std::cout << out.str();
  EXPECT_EQ(rc, 0) << out.str();
  EXPECT_EQ(out.str().find("warning: "), std::string::npos) << "shipped levels carry no warnings either";
  EXPECT_EQ(out.str().find("NOT WON"), std::string::npos);
  GameSettings::ResetInstance();
}

}  // namespace
}  // namespace df
