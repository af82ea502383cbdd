// The levels we ship pass the checker: every level of the play order and the fallback loads
// without a problem and is won by drawing along its patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "gameplay/GameSettings.h"
#include "gameplay/LevelChecker.h"
#include "localisation/LocalizedItem.h"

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

// Every level of the play order, and the fallback, says what to do in a line of its own text,
// keyed by its asset number (the checker sees to the text being in every language).
TEST(ShippedLevels, EachCarriesItsOwnTaskLine) {
  Engine::Reset();
  Assets::SetRoot(DF_SOURCE_ASSETS);
  Assets::ClearCache();
  GameSettings::ResetInstance();
  std::vector<int32_t> assets = GameSettings::Instance()->levelOrders;
  assets.push_back(0);
  for (int32_t asset : assets) {
    const std::string name = LevelAssetNameOf(asset);
    auto prefab = Assets::LoadPrefab("Levels/" + name);
    ASSERT_TRUE(prefab) << name;
    GameObject* root = Instantiate(*prefab, nullptr);
    std::vector<std::string> keys;
    for (auto* item : root->GetComponentsInChildren<LocalizedItem>(true)) keys.push_back(item->stringId);
    char key[32];
    std::snprintf(key, sizeof key, "level_text_%04d", static_cast<int>(asset));
    EXPECT_TRUE(std::find(keys.begin(), keys.end(), key) != keys.end()) << name << " has no label for " << key;
  }
  Engine::Reset();
  GameSettings::ResetInstance();
}

}  // namespace
}  // namespace df
