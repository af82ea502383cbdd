// A short mutation run over the fuzz targets, seeded with the shipped assets: a few seconds of
// broken levels, scenes, scripts and formats that must neither crash nor throw. The long runs
// are libFuzzer's (fuzz/README.md).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "fuzz/FuzzTargets.h"

namespace df {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps PNG bytes and line ends as they are on disk. A file that cannot be opened
// gives an empty string, not an error.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Sorted by content because directory iteration has no fixed order, and the test picks seeds by
// index from a generator with a fixed seed. A missing folder throws from the iterator.
std::vector<std::string> Files(const std::string& folder, const std::string& extension = ".json") {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(DF_SOURCE_ASSETS) / folder))
    if (e.path().extension() == extension) out.push_back(Read(e.path()));
  std::sort(out.begin(), out.end());
  return out;
}

// Pieces that have broken the loaders before, or look as if they might.
const char* const TOKENS[] = {"{", "}", "[", "]", "\"", ",", ":", "null", "true", "1e999", "-1e999", "-2147483648",
                              "2147483647", "18446744073709551616", "1e308", "-0", "\"type\"", "{\"type\": 7}",
                              "\"children\"", "\"components\"", "\"prefab\"", "{\"@id\": \"x\"}", "\"id\"", "\"name\"",
                              "\"Levels/Level0001\"", "\"../../etc/passwd\"", "\\u0000", "\xff\xfe", "{0,-2147483648}",
                              "{0,2147483647}", "{0:D99}", "{0:F1000}", "{{", "}}", "{1", "{0:0000}", "[[[[[[[["};

class Mutator {
 public:
  explicit Mutator(uint32_t seed) : _rng(seed) {}
  // Gives 0 to n - 1, and 0 for an empty range so that the size of an empty string or list does
  // not divide by zero. Callers that index with the result must still check for empty.
  size_t Below(size_t n) { return n ? _rng() % n : 0; }

  // Changes one value of a document that still parses, so most inputs reach the loaders
  // instead of stopping at the parser.
  std::string MutateTree(const std::string& s) {
    // With exceptions off, broken text comes back as a discarded value and is returned unchanged.
    // That is the usual outcome for seeds that are not JSON, and for input that byte edits have
    // already broken.
    nlohmann::json doc = nlohmann::json::parse(s, nullptr, false);
    if (doc.is_discarded()) return s;
    // The pointers lead into `doc` and hold only until it changes, so both nodes are picked before
    // the single edit below. The walk keeps its own stack, so deep nesting does not use up the
    // call stack.
    std::vector<nlohmann::json*> nodes;
    std::vector<nlohmann::json*> stack{&doc};
    while (!stack.empty()) {
      nlohmann::json* n = stack.back();
      stack.pop_back();
      nodes.push_back(n);
      if (n->is_structured())
        for (auto& child : *n) stack.push_back(&child);
    }
    // The root is in the list even for a lone scalar, so there is a node to pick. Both picks may
    // give the same one.
    nlohmann::json& target = *nodes[Below(nodes.size())];
    const nlohmann::json& other = *nodes[Below(nodes.size())];
    static const nlohmann::json values[] = {7, -2147483648LL, 2147483647, 1e308, -1e-308, 0.5, "x", "", nullptr,
                                            nlohmann::json::array(), nlohmann::json::object(), true,
                                            {{"type", 7}}, {{"@id", "nobody"}}, {1e9, -1e9}};
    switch (Below(4)) {
      case 0: target = values[Below(std::size(values))]; break;
      case 1: target = nlohmann::json(other); break;  // a copy: `other` may lie inside `target`
      // An array loses a random element, an object the key that sorts first. Scalars and empty
      // containers stay as they are.
      case 2:
        if (target.is_array() && !target.empty()) target.erase(Below(target.size()));
        else if (target.is_object() && !target.empty()) target.erase(target.begin());
        break;
      default:
        // The copy is made before the array grows, since growing can move the element that `other`
        // refers to. A scalar target is left alone.
        if (target.is_array()) target.push_back(nlohmann::json(other));
        else if (target.is_object()) target["k" + std::to_string(Below(100))] = nlohmann::json(other);
    }
    // The replace handler writes U+FFFD for invalid UTF-8, where the default one would throw out
    // of the mutator itself.
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

  std::string Mutate(std::string s, const std::vector<std::string>& seeds) {
    if (Below(2) == 0) return MutateTree(s);
    for (size_t n = 1 + Below(4); n > 0; --n) {
      // The position may equal the size, which means the end: insert and erase accept that but
      // throw beyond it.
      const size_t at = Below(s.size() + 1);
      switch (Below(7)) {
        case 0:
          if (!s.empty()) s[Below(s.size())] ^= static_cast<char>(1u << Below(8));
          break;
        case 1: s.insert(at, 1, static_cast<char>(_rng())); break;
        case 2: s.erase(at, Below(32)); break;
        case 3:
          // substr returns its own string, so the insert does not read from the text it is
          // shifting.
          if (at < s.size()) s.insert(Below(s.size() + 1), s.substr(at, Below(64)));
          break;
        case 4: s.insert(at, TOKENS[Below(std::size(TOKENS))]); break;
        case 5: {
          const std::string& other = seeds[Below(seeds.size())];
          const size_t from = Below(other.size() + 1);
          s.insert(at, other.substr(from, Below(256)));
          break;
        }
        default: {
          // A number somewhere becomes an extreme one.
          const size_t digit = s.find_first_of("0123456789", at);
          // Indexes 9 to 15 of TOKENS are the numbers, "1e999" to "-0", so reordering that table
          // changes what is put in here. Only one digit is replaced: 300 can become 214748364700.
          if (digit != std::string::npos) s.replace(digit, 1, TOKENS[9 + Below(7)]);
        }
      }
    }
    return s;
  }

 private:
  std::mt19937 _rng;
};

// One row of the suite. The seeds are a function so that the test body reads the files when it
// runs.
struct Target {
  const char* name;
  std::function<void(std::string_view)> run;
  std::function<std::vector<std::string>()> seeds;
};

class ShortFuzz : public ::testing::TestWithParam<Target> {
 protected:
  void TearDown() override {
    // Runs after a failed run too, so the next target starts from the shipped asset root with an
    // empty cache.
    Engine::Reset();
    Assets::SetRoot(DF_SOURCE_ASSETS);
    Assets::ClearCache();
  }
};

TEST_P(ShortFuzz, BrokenInputsNeitherCrashNorThrow) {
  fuzz::Setup();
  const auto seeds = GetParam().seeds();
  // Must come before seeds.front() below, which is undefined on an empty list.
  ASSERT_FALSE(seeds.empty());
  Mutator m(20261224);
  // A bounded run: enough to walk the loaders' error paths, short enough for every CI run.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  std::string input = seeds.front();
  int runs = 0;
  for (; runs < 20000 && std::chrono::steady_clock::now() < until; ++runs) {
    // Edits pile up on the previous input, and about one run in four starts again from a seed. The
    // sequence repeats from run to run, but how far it gets depends on the clock.
    input = m.Below(4) == 0 ? seeds[m.Below(seeds.size())] : m.Mutate(input, seeds);
    // Copying a node into itself can multiply the size over a chain of edits, so the input is cut
    // at 65536 bytes.
    if (input.size() > 1 << 16) input.resize(1 << 16);
    try {
      GetParam().run(input);
    } catch (const std::exception& e) {
      // FAIL returns from the test, so the input printed is the first one that threw.
      FAIL() << GetParam().name << " threw " << e.what() << " on input:\n" << input;
    }
  }
  EXPECT_GT(runs, 50) << "the run stopped early";
}

// The last argument names each case after its target, so one can be picked with a test filter.
// gtest requires these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Loaders, ShortFuzz,
    ::testing::Values(
        Target{"Prefab", fuzz::PrefabInput, [] { return Files("Levels"); }},
        Target{"Scene", fuzz::SceneInput, [] { return Files("Scenes"); }},
        Target{"Script", fuzz::ScriptInput,
               [] {
                 return std::vector<std::string>{
                     R"([{"frame": 10, "type": "down", "x": 300, "y": 900}, {"frame": 11, "type": "move", "x": 340, "y": 910},
                         {"frame": 12, "type": "up", "x": 340, "y": 910}, {"frame": 20, "type": "back"},
                         {"frame": 30, "type": "click", "object": "NextButton"}])"};
               }},
        Target{"Format", fuzz::FormatInput,
               [] {
                 std::vector<std::string> texts = {"Level{0:0000}\n7", "{0:00}:{1:00}\n", "{0,5}|{1,-5}\nabc",
                                                   "{0:N0} {1:F2} {2}\n12345678"};
                 const auto table = nlohmann::json::parse(Read(fs::path(DF_SOURCE_ASSETS) / "Localization/text_EN.json"));
                 // A row without "text" adds an empty format. As in the seeds above, a newline
                 // parts the format from the text that follows it.
                 for (const auto& row : table) texts.push_back(row.value("text", "") + "\n42");
                 return texts;
               }},
        Target{"Svg", fuzz::SvgInput, [] { return Files("Art/UI", ".svg"); }},
        Target{"Png", fuzz::PngInput, [] { return Files("LevelIcons", ".png"); }},
        Target{"Settings", fuzz::SettingsInput, [] { return Files("Settings"); }}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace df
