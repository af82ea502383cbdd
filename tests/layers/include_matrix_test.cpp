// The layering as a written matrix: which folder may include which. A file that includes a
// folder its row does not list fails here, so an upward include cannot slip in unnoticed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Engine folders, lowest first; each may include those before it.
const std::vector<std::string> ENGINE = {"engine/core",     "engine/assets", "engine/render", "engine/audio",
                                         "engine/input",    "engine/ui",     "engine/anim",   "engine/listview",
                                         "engine/gesture",  "engine/sdl"};
// Game folders, lowest first; each may include those before it and the engine but its SDL
// backend, which only the program itself sets up.
const std::vector<std::string> GAME = {"platform", "persistence", "localisation", "services",
                                       "gameplay", "ui/game",     "ui/menu"};

using Matrix = std::map<std::string, std::set<std::string>>;

Matrix Allowed() {
  Matrix m;
  std::set<std::string> below;
  for (const auto& f : ENGINE) {
    m[f] = below;
    below.insert(f);
  }
  std::set<std::string> engine = below;
  below.erase("engine/sdl");
  for (const auto& f : GAME) {
    m[f] = below;
    below.insert(f);
  }
  below.insert("engine/sdl");
  m["app"] = below;
  m["bench"] = below;
  m["bench"].insert("app");
  m["fuzz"] = m["bench"];
  m["tests"] = m["bench"];
  m["tests"].insert("tests");
  m["tests"].insert("fuzz");
  // The program that proves the engine links alone may know the engine only.
  m["tests/engine_alone"] = engine;
  return m;
}

// The one place for known upward includes, as "file -> included folder", should one ever be
// needed for a while: each a debt with an owner, its line deleted when the include goes (a
// stale line fails the check too). None today.
const std::set<std::string> EXCEPTIONS = {};

// The folder a path belongs to: the longest row of the matrix it starts with.
std::string FolderOf(const std::string& path, const Matrix& m) {
  std::string best;
  for (const auto& [folder, _] : m)
    if ((path == folder || path.rfind(folder + "/", 0) == 0) && folder.size() > best.size()) best = folder;
  return best;
}

struct Report {
  std::vector<std::string> violations;  // "file: includes target (folder may not include folder)"
  std::vector<std::string> unknown;     // source files in no folder of the matrix
  std::set<std::string> exceptionsSeen;
};

Report Check(const fs::path& root, const Matrix& m, const std::set<std::string>& exceptions) {
  Report r;
  static const std::regex include(R"(^\s*#\s*include\s*\"([^\"]+)\")");
  for (const char* top : {"engine", "platform", "persistence", "localisation", "services", "gameplay", "ui", "app",
                          "bench", "fuzz", "tests"}) {
    if (!fs::is_directory(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      const std::string from = FolderOf(file, m);
      if (from.empty()) {
        r.unknown.push_back(file);
        continue;
      }
      std::ifstream in(entry.path());
      std::string line;
      std::smatch hit;
      while (std::getline(in, line)) {
        if (!std::regex_search(line, hit, include)) continue;
        const std::string target = hit[1];
        const std::string to = FolderOf(target, m);
        // Includes relative to the file's own folder, or of the tests' own helpers, name no layer.
        if (to.empty() || to == from) continue;
        if (m.at(from).count(to)) continue;
        const std::string key = file + " -> " + to;
        if (exceptions.count(key)) {
          r.exceptionsSeen.insert(key);
          continue;
        }
        r.violations.push_back(file + ": includes " + target + " (" + from + " may not include " + to + ")");
      }
    }
  }
  return r;
}

std::string Lines(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += "\n  " + x;
  return s;
}

TEST(Layers, EveryIncludeOfTheTreeIsAllowedByTheMatrix) {
  const fs::path root = fs::path(DF_SOURCE_ASSETS).parent_path();
  const Report r = Check(root, Allowed(), EXCEPTIONS);
  EXPECT_TRUE(r.violations.empty()) << "includes that point up or sideways:" << Lines(r.violations);
  EXPECT_TRUE(r.unknown.empty()) << "files in a folder the matrix does not know; give it a row:" << Lines(r.unknown);
  std::vector<std::string> stale;
  for (const auto& e : EXCEPTIONS)
    if (!r.exceptionsSeen.count(e)) stale.push_back(e);
  EXPECT_TRUE(stale.empty()) << "exceptions that no longer happen; delete them:" << Lines(stale);
}

// A tree of its own, so the check is seen to catch what it is for.
class PlantedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(::testing::TempDir()) / ("df_layers_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
  }
  void TearDown() override { fs::remove_all(root); }
  void Write(const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  }
  fs::path root;
};

TEST_F(PlantedTree, UpwardAndSidewaysIncludesAreCaughtDownwardOnesPass) {
  Write("engine/core/Fine.h", "#pragma once\n#include <vector>\n#include \"engine/core/Object.h\"\n");
  Write("engine/ui/Fine.cpp", "#include \"engine/render/Camera.h\"\n#include \"Local.h\"\n");
  Write("gameplay/Fine.cpp", "#include \"services/AnalyticsService.h\"\n#include \"engine/gesture/DrawDetector.h\"\n");
  Write("engine/core/Up.cpp", "  #  include \"gameplay/GameController.h\"\n");
  Write("engine/render/Up.cpp", "#include \"engine/ui/Image.h\"\n");
  Write("persistence/Up.cpp", "#include \"gameplay/GameSettings.h\"\n");
  Write("gameplay/Sdl.cpp", "#include \"engine/sdl/SdlBackend.h\"\n");
  Write("bench/Up.cpp", "#include \"tests/support/Shell.h\"\n");
  Write("tools/ignored.cpp", "#include \"app/GameApp.h\"\n");
  const Report r = Check(root, Allowed(), {});
  std::set<std::string> caught;
  for (const auto& v : r.violations) caught.insert(v.substr(0, v.find(':')));
  EXPECT_EQ(caught, (std::set<std::string>{"bench/Up.cpp", "engine/core/Up.cpp", "engine/render/Up.cpp",
                                           "gameplay/Sdl.cpp", "persistence/Up.cpp"}))
      << Lines(r.violations);
}

TEST_F(PlantedTree, AnExceptionCoversOnlyItsFileAndFolder) {
  Write("engine/input/A.cpp", "#include \"engine/ui/RectTransform.h\"\n");
  Write("engine/input/B.cpp", "#include \"engine/ui/RectTransform.h\"\n");
  const Report r = Check(root, Allowed(), {"engine/input/A.cpp -> engine/ui"});
  ASSERT_EQ(r.violations.size(), 1u) << Lines(r.violations);
  EXPECT_EQ(r.violations[0].rfind("engine/input/B.cpp", 0), 0u);
  EXPECT_EQ(r.exceptionsSeen, (std::set<std::string>{"engine/input/A.cpp -> engine/ui"}));
}

TEST_F(PlantedTree, AFolderWithoutARowIsReported) {
  Write("engine/physics/Body.cpp", "#include \"engine/core/Object.h\"\n");
  const Report r = Check(root, Allowed(), {});
  EXPECT_EQ(r.unknown, (std::vector<std::string>{"engine/physics/Body.cpp"}));
}

}  // namespace
