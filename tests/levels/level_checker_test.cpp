// The level checker on small levels written for the fault they carry: each must be reported
// with its level, object and field, and a good level must be played to a win.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <unistd.h>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/core/Log.h"
#include "gameplay/GameSettings.h"
#include "gameplay/LevelChecker.h"

namespace df {
namespace {

namespace fs = std::filesystem;

// Lists one level and names the hint template that SetUp writes, so the settings themselves give
// the checker nothing to report.
const char* SETTINGS = R"({ "levelOrders": [1], "hintTemplate": "Levels/Shared/Dot", "maxPointDist": 30,
                            "scoreToAccept": 0.7, "tutorialLevelCount": 1 })";
const char* DOT = R"({ "name": "Dot", "components": [ { "type": "RectTransform", "sizeDelta": [10, 10] },
                       { "type": "Image", "sprite": "Art/Pic" }, { "type": "CanvasGroup" } ] })";
// A horizontal stroke across the middle of the area. On a 400 wide trigger it runs from 40 to 360
// units from the left edge.
const char* LINE = R"({ "id": "line", "lines": [ { "points": [[0.1, 0.5], [0.9, 0.5]] } ] })";
// A diamond that shares no shape with the line, so levels using both patterns do not draw
// look-alike warnings.
const char* RING = R"({ "id": "ring", "lines": [ { "points": [[0.5, 0.9], [0.1, 0.5], [0.5, 0.1], [0.9, 0.5]], "closed": true } ] })";

// A trigger object on a 400 x 400 area at `pos` with its detector; `extra` goes into its trigger.
std::string Trigger(const std::string& name, const std::string& id, const std::string& gesture,
                    const std::string& pos = "[0, 0]", const std::string& extra = "", bool detector = true,
                    bool active = true) {
  // `extra` is pasted right after the gesture id, so it has to bring its own leading comma. The
  // position is JSON text too, and the active key is written only for an inactive trigger.
  return R"({ "name": ")" + name + R"(", "position": )" + pos + (active ? "" : R"(, "active": false)") +
         R"(, "components": [ { "type": "RectTransform", "sizeDelta": [400, 400] },
            { "type": "GestureTrigger", "id": ")" + id + R"(", "idGesture": ")" + gesture + "\"" + extra + " }" +
         (detector ? R"(, { "type": "DrawDetector" })" : "") + "] }";
}

// Wraps patterns and children, both given as comma-separated JSON objects, in a complete level.
// Each level also gets a picture, whose sprite can be made wrong, and a hidden object with the id
// "shown" for references to resolve to. `children` must not be empty, since a comma stands before
// it.
std::string Level(const std::string& patterns, const std::string& children, const std::string& completeType = "All",
                  const std::string& sprite = "Art/Pic") {
  return R"({ "name": "Level0001", "components": [ { "type": "RectTransform", "sizeDelta": [900, 900] },
      { "type": "BaseLevel", "completeType": ")" + completeType + R"(", "gesturePatterns": [)" + patterns + R"(] } ],
    "children": [ { "name": "Picture", "components": [ { "type": "RectTransform", "sizeDelta": [900, 900] },
                    { "type": "Image", "sprite": ")" + sprite + R"(" } ] },
                  { "name": "Shown", "id": "shown", "active": false },
                  )" + children + "] }";
}

// Gives each test an asset folder of its own in the temp directory with settings, art, texts and a
// fallback level, and points the asset loader at it. The test then writes its level there and runs
// the checker on real files.
class LevelCheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A parameterised test's name holds a '/', which would make the folder a nested one.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    _dir = fs::temp_directory_path() / (Prefix() + name);
    fs::remove_all(_dir);
    // A killed earlier run may have left a folder whose process id this run now has.
    _before = Leftovers();
    // Written after the snapshot of leftovers, so this test's folder is not in it and TearDown
    // notices if it stays behind.
    Write("Settings/GameSettings.json", SETTINGS);
    Write("Levels/Shared/Dot.json", DOT);
    Write("Art/Pic.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"/>)");
    // The document ends inside the svg element, which makes it a file that exists but cannot be
    // read as a picture.
    Write("Art/Broken.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><circle r="3")");
    // The fallback level, which a full run of the checker plays besides the ordered ones.
    Write("Levels/Level0000.json", Level(LINE, Trigger("Fallback", "t", "line")));
    // "hello" exists only in English, and "blank" has real text only in Chinese since the English
    // one is a single space. So each id lacks text in exactly one language.
    Write("Localization/text_EN.json", R"([{"id": "hello", "text": "Hello"}, {"id": "blank", "text": " "}])");
    Write("Localization/text_ZH-S.json", R"([{"id": "blank", "text": "空"}])");
    Engine::Reset();
    // The root changes before the cache and the settings are dropped, so what is loaded next comes
    // from this test's folder and not from an earlier one.
    Assets::SetRoot(_dir);
    Assets::ClearCache();
    GameSettings::ResetInstance();
  }
  void TearDown() override {
    Engine::Reset();
    GameSettings::ResetInstance();
    // Later tests in the same process expect the source assets, so the root goes back before the
    // folder is deleted.
    Assets::SetRoot(DF_SOURCE_ASSETS);
    Assets::ClearCache();
    fs::remove_all(_dir);
    // Compares with the snapshot rather than with an empty set, so old folders that share the
    // process id are not blamed on this test.
    for (const auto& p : Leftovers())
      EXPECT_TRUE(_before.count(p)) << "left behind: " << p;
  }
  // The process id keeps test processes that run at the same time out of each other's folders.
  static std::string Prefix() { return "df_levels_" + std::to_string(::getpid()) + "_"; }
  // Looks only at the direct entries of the temp directory, and matches the prefix at the very
  // start of the name.
  static std::set<fs::path> Leftovers() {
    std::set<fs::path> found;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
      if (e.path().filename().string().rfind(Prefix(), 0) == 0) found.insert(e.path());
    return found;
  }
  // Creates the folders on the way and overwrites an existing file, which is how a test replaces
  // the settings or the level from SetUp.
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((_dir / rel).parent_path());
    std::ofstream(_dir / rel) << text;
  }
  // Stores the text as Level0001 and checks it. The cache is cleared each time because a test may
  // call this repeatedly, and the previous level would otherwise be served under the same name.
  LevelReport Check(const std::string& levelJson) {
    Write("Levels/Level0001.json", levelJson);
    Assets::ClearCache();
    return CheckLevel("Level0001", *GameSettings::Instance());
  }
  // Puts the outcome and every issue in one text, so a failed expectation shows what the checker
  // did report.
  static std::string Dump(const LevelReport& r) {
    std::string s = r.level + (r.won ? " won" : " not won") + "\n";
    for (auto& i : r.issues) s += "  " + i.ToString() + "\n";
    return s;
  }
  fs::path _dir;
  std::set<fs::path> _before;
};

TEST_F(LevelCheckerTest, AGoodLevelIsWonByDrawingItsPattern) {
  // The reference to "shown" resolves, so this level exercises a reference field without earning
  // an issue.
  const auto r = Check(Level(LINE, Trigger("LineTrigger", "t", "line", "[0, 0]", R"(, "showObjects": [{"@id": "shown"}])")));
  EXPECT_TRUE(r.loaded);
  EXPECT_TRUE(r.won) << Dump(r);
  EXPECT_TRUE(r.issues.empty()) << Dump(r);
  // One entry per trigger played; the entry names the pattern, its score and the object.
  ASSERT_EQ(r.solution.size(), 1u);
  EXPECT_NE(r.solution[0].find("'line' scored"), std::string::npos) << r.solution[0];
  EXPECT_NE(r.solution[0].find("LineTrigger"), std::string::npos);
}

// One faulty level with the issue it must produce. Whether it can still be won is given
// separately, because many faults spoil only the look or the text and leave the trigger playable.
struct FaultCase {
  // Becomes part of the test's name through the generator at the end of the suite, so it must be
  // unique and consist of letters, digits or underscores.
  const char* name;
  std::string level;
  std::vector<std::string> expected;  // every piece must appear in one issue
  bool won;
  // Error unless a case says otherwise; the severity has to match exactly, so a warning does not
  // satisfy an error case.
  LevelIssue::Severity severity = LevelIssue::Severity::Error;
};

// GoogleTest finds this by argument type and uses it to show the parameter; without it the struct
// would be printed as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class LevelFaults : public LevelCheckerTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LevelFaults, AreReportedWithLevelObjectAndField) {
  const FaultCase& c = GetParam();
  const auto r = Check(c.level);
  EXPECT_EQ(r.won, c.won) << Dump(r);
  bool found = false;
  for (const auto& i : r.issues) {
    const std::string text = i.ToString();
    // An issue counts only if severity, level name and all pieces match in that same issue. Pieces
    // spread over two issues do not add up to a hit, while unrelated extra issues are tolerated.
    bool all = i.severity == c.severity && text.find("Level0001") != std::string::npos;
    for (const auto& piece : c.expected) all = all && text.find(piece) != std::string::npos;
    found = found || all;
  }
  EXPECT_TRUE(found) << "expected an issue with every one of the pieces in:\n" << Dump(r);
}

// A self-localising label, as a level's task line.
std::string Label(const std::string& key) {
  // The key goes in as the stringId, so a test picks one by which languages have text for it.
  return R"({ "name": "Task", "components": [ { "type": "RectTransform", "sizeDelta": [600, 100] }, { "type": "Text" },
             { "type": "LocalizedItem", "stringId": ")" + key + R"(" } ] })";
}

// Two parallel strokes at heights 0.7 and 0.3, which can only be drawn with the pen lifted in
// between.
const std::string TWO_LINES = R"({ "id": "span", "lines": [ { "points": [[0.1, 0.7], [0.9, 0.7]] },
                                                            { "points": [[0.1, 0.3], [0.9, 0.3]] } ] })";

// Cases differ from a good level in one respect, and the numbers in the expected text follow from
// it. The counter wants 3 but has one target, hence "needs 3 of 1"; the Changer watches two
// triggers with one invert value, hence "1 entries for 2". The trigger at x 600 is 400 wide and
// reaches from 400 to 800, past the 540 of half a 1080 wide screen, yet can still be completed.
// The identical copy loses to the earlier line, while copies at 0.51 and 0.52 only earn warnings.
INSTANTIATE_TEST_SUITE_P(
    Checker, LevelFaults,
    ::testing::Values(
        FaultCase{"UnresolvedReference",
                  Level(LINE, Trigger("LineTrigger", "t", "line", "[0, 0]", R"(, "showObjects": [{"@id": "nobody"}])")),
                  {"object 'LineTrigger'", "showObjects[0]", "nobody"},
                  true},
        FaultCase{"IdGestureMatchingNoPattern", Level(LINE, Trigger("LineTrigger", "t", "lnie")),
                  {"object 'LineTrigger'", "GestureTrigger.idGesture", "no pattern 'lnie'"},
                  false},
        FaultCase{"MissingArt", Level(LINE, Trigger("LineTrigger", "t", "line"), "All", "Art/Nope"),
                  {"object 'Picture'", "Image.sprite", "Art/Nope"},
                  true},
        FaultCase{"TriggerWithoutDetector", Level(LINE, Trigger("LineTrigger", "t", "line", "[0, 0]", "", false)),
                  {"object 'LineTrigger'", "no DrawDetector"},
                  false},
        FaultCase{"PatternShadowedByAnEarlierLookAlike",
                  Level(std::string(LINE) + R"(, { "id": "copy", "lines": [ { "points": [[0.1, 0.5], [0.9, 0.5]] } ] })",
                        Trigger("CopyTrigger", "t", "copy")),
                  {"object 'CopyTrigger'", "did not complete it", "taken for 'line'"},
                  false},
        FaultCase{"LookAlikePatternsWarned",
                  Level(std::string(LINE) + R"(, { "id": "copy", "lines": [ { "points": [[0.1, 0.52], [0.9, 0.52]] } ] })",
                        Trigger("LineTrigger", "t", "line")),
                  {"gesturePatterns[1]", "'line' and 'copy' look alike"},
                  true,
                  LevelIssue::Severity::Warning},
        FaultCase{"PatternThatIsTheFirstLineOfAnother",
                  Level(std::string(LINE) +
                            R"(, { "id": "bang", "lines": [ { "points": [[0.1, 0.5], [0.9, 0.5]] }, { "points": [[0.5, 0.2]] } ] })",
                        Trigger("LineTrigger", "t", "line")),
                  {"gesturePatterns[0]", "pattern 'line' is part of 'bang'", "1 of the 2 lines", "score 1.00"},
                  true,
                  LevelIssue::Severity::Warning},
        FaultCase{"PatternANaturalHandCannotHit",
                  Level(std::string(LINE) + R"(, { "id": "copy", "lines": [ { "points": [[0.1, 0.51], [0.9, 0.51]] } ] })",
                        Trigger("LineTrigger", "t", "line")),
                  {"gesturePatterns[1]", "'copy' drawn by a natural hand", "recognised only"},
                  true,
                  LevelIssue::Severity::Warning},
        FaultCase{"BrokenSvg", Level(LINE, Trigger("LineTrigger", "t", "line"), "All", "Art/Broken"),
                  {"object 'Picture'", "Image.sprite", "not a complete SVG document"},
                  true},
        FaultCase{"PatternOutsideItsArea",
                  Level(R"({ "id": "line", "lines": [ { "points": [[1.2, 0.5], [1.6, 0.5]] } ] })",
                        Trigger("LineTrigger", "t", "line")),
                  {"gesturePatterns[0].lines[0]", "no stroke can start it"},
                  false},
        FaultCase{"PatternFarOutsideItsSquareIsRefused",
                  Level(R"({ "id": "line", "lines": [ { "points": [[0.1, 0.5], [1000000, 0.5]] } ] })",
                        Trigger("LineTrigger", "t", "line")),
                  {"gesturePatterns[0]", "expected a pattern"},
                  false},
        FaultCase{"CounterThatCanNeverComplete",
                  Level(LINE, Trigger("LineTrigger", "t", "line") + R"(, { "name": "Count", "components": [
                          { "type": "MultyTriggerCounter", "targets": [{"@id": "t"}], "counter": 3 } ] })"),
                  {"object 'Count'", "MultyTriggerCounter.counter", "needs 3 of 1"},
                  true},
        FaultCase{"InvertShorterThanWatchedTriggers",
                  Level(LINE, Trigger("LineTrigger", "t", "line") + R"(, { "name": "Swap", "components": [
                          { "type": "Changer", "waitForTriggers": [{"@id": "t"}, {"@id": "t"}], "invert": [true] } ] })"),
                  {"object 'Swap'", "Changer.invert", "1 entries for 2"},
                  true},
        FaultCase{"PatternOffTheScreen", Level(LINE, Trigger("LineTrigger", "t", "line", "[600, 0]")),
                  {"object 'LineTrigger'", "reaches off the screen"},
                  true},
        FaultCase{"MalformedJson", R"({ "name": "Level0001", "components": [ )", {"malformed JSON", "line 1"}, false},
        FaultCase{"RootComponentTypeANumber", R"({ "name": "Level0001", "components": [ { "type": 7 } ] })",
                  {"object 'Level0001'", "no BaseLevel"}, false},
        FaultCase{"RootComponentTypeAnArray", R"({ "name": "Level0001", "components": [ { "type": ["BaseLevel"] } ] })",
                  {"object 'Level0001'", "no BaseLevel"}, false},
        FaultCase{"RootComponentTypeNull", R"({ "name": "Level0001", "components": [ { "type": null } ] })",
                  {"object 'Level0001'", "no BaseLevel"}, false},
        FaultCase{"RootComponentTypeAnObject", R"({ "name": "Level0001", "components": [ { "type": {} } ] })",
                  {"object 'Level0001'", "no BaseLevel"}, false},
        FaultCase{"RootWithoutBaseLevel", R"({ "name": "Level0001", "components": [] })",
                  {"object 'Level0001'", "no BaseLevel"}, false},
        FaultCase{"TextMissingFromOneLanguage", Level(LINE, Trigger("LineTrigger", "t", "line") + ", " + Label("hello")),
                  {"object 'Task'", "LocalizedItem.stringId", "no text 'hello' in Localization/text_ZH-S:", "show English"},
                  true,
                  LevelIssue::Severity::Warning},
        FaultCase{"BlankTextCountsAsMissing", Level(LINE, Trigger("LineTrigger", "t", "line") + ", " + Label("blank")),
                  {"no text 'blank' in Localization/text_EN:"},
                  true,
                  LevelIssue::Severity::Warning},
        FaultCase{"TextMissingEverywhere", Level(LINE, Trigger("LineTrigger", "t", "line") + ", " + Label("nope")),
                  {"object 'Task'", "no text 'nope' in Localization/text_EN, Localization/text_ZH-S", "error text"},
                  true},
        FaultCase{"LevelWithoutGestureTrigger", Level(LINE, R"({ "name": "Nothing" })"),
                  {"no GestureTrigger"},
                  false}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The two triggers are 400 wide and centred at -200 and 200, so their areas meet at x 0 without
// overlapping and a stroke in one does not fall in the other.
TEST_F(LevelCheckerTest, PlaysTriggersThatAChangerRevealsAndEveryTriggerOfAnAnyLevel) {
  // The ring trigger only appears half a second after the line is drawn.
  const std::string revealed =
      Level(std::string(LINE) + ", " + RING,
            Trigger("LineTrigger", "t1", "line", "[-200, 0]") + ", " +
                R"({ "name": "RingArea", "id": "ringArea", "active": false, "children": [)" +
                Trigger("RingTrigger", "t2", "ring", "[200, 0]") + R"(] },
                { "name": "Reveal", "components": [ { "type": "Changer", "waitForTriggers": [{"@id": "t1"}],
                  "needToShow": [{"@id": "ringArea"}], "delay": 0.5 } ] })");
  // Winning needs both strokes in order: the ring's area is inactive until the line's trigger
  // completes and the Changer's delay of 0.5 s has run out, so the checker has to wait for it.
  auto r = Check(revealed);
  EXPECT_TRUE(r.won) << Dump(r);
  EXPECT_EQ(r.Errors(), 0) << Dump(r);
  EXPECT_EQ(r.solution.size(), 2u);

  // Any: the first trigger wins; the other one is proved on a fresh copy of the level.
  r = Check(Level(std::string(LINE) + ", " + RING,
                  Trigger("LineTrigger", "t1", "line", "[-200, 0]") + ", " + Trigger("RingTrigger", "t2", "ring", "[200, 0]"),
                  "Any"));
  EXPECT_TRUE(r.won) << Dump(r);
  EXPECT_EQ(r.Errors(), 0) << Dump(r);
  // The level is already won by the first entry, so the second one must carry the mark of a
  // trigger tried by itself.
  ASSERT_EQ(r.solution.size(), 2u);
  EXPECT_NE(r.solution[1].find("(alone) 'ring'"), std::string::npos) << r.solution[1];

  // A two-line pattern is drawn as two strokes, and still completes its trigger.
  r = Check(Level(TWO_LINES, Trigger("SpanTrigger", "t", "span")));
  EXPECT_TRUE(r.won) << Dump(r);
}

// A pattern line of thousands of null points logs an error for each: the report lists the
// first ones and counts the rest, each once however often the level is built.
TEST_F(LevelCheckerTest, ThousandsOfBadPointsAreListedUpToABoundAndCounted) {
  std::string points;
  // The null entries stand before two good points, so the pattern still has a line that can be
  // read and the level loads.
  for (int i = 0; i < 2000; ++i) points += "null, ";
  const std::string pattern = R"({ "id": "line", "lines": [ { "points": [)" + points + "[0.1, 0.5], [0.9, 0.5]] } ] }";
  Log::SetConsole(false);  // thousands of lines
  const auto r = Check(Level(pattern, Trigger("LineTrigger", "t", "line")));
  // Switched back on before the first assertion, so a failure cannot leave the console silent for
  // later tests.
  Log::SetConsole(true);
  ASSERT_TRUE(r.loaded) << Dump(r);
  size_t listed = 0, counted = 0;
  for (const auto& i : r.issues) {
    // Counts the issues that were listed one by one, apart from the single line that sums up the
    // rest.
    if (i.message.find("is not [x, y]") != std::string::npos) ++listed;
    if (i.message.find("more load errors, not listed") != std::string::npos) ++counted;
  }
  EXPECT_GE(listed, 50u) << Dump(r).substr(0, 3000);
  // Leaves room for the listed errors and a few other issues, but far below the 2000 bad points.
  EXPECT_LE(r.issues.size(), 120u) << "bounded";
  // The dump in the failure text is cut to 3000 characters, as it would be long when the bound
  // does not hold.
  EXPECT_EQ(counted, 1u) << Dump(r).substr(0, 3000);
}

TEST_F(LevelCheckerTest, RunReportsEveryLevelAndFailsOnErrors) {
  // Orders a second level whose file does not exist yet, so the first run has one level that
  // passes and one that cannot load.
  Write("Settings/GameSettings.json",
        R"({ "levelOrders": [1, 2], "hintTemplate": "Levels/Shared/Dot", "maxPointDist": 30 })");
  Write("Levels/Level0001.json", Level(LINE, Trigger("LineTrigger", "t", "line")));
  // The settings may have been read before the file was rewritten; dropping the instance makes the
  // run read the new order.
  GameSettings::ResetInstance();
  std::ostringstream out;
  // The result works like an exit code: 1 when a level has errors, 0 when none has. The levels
  // after the failing one are still checked and reported.
  EXPECT_EQ(RunLevelChecker(out), 1) << "Level0002 is missing";
  const std::string text = out.str();
  EXPECT_NE(text.find("Level0001 (level 1): won"), std::string::npos) << text;
  EXPECT_NE(text.find("Level0002 (level 2): NOT WON"), std::string::npos) << text;
  EXPECT_NE(text.find("no level asset 'Levels/Level0002'"), std::string::npos) << text;
  EXPECT_NE(text.find("Level0000 (fallback): won"), std::string::npos) << text;

  Write("Levels/Level0002.json", Level(RING, Trigger("RingTrigger", "t", "ring")));
  GameSettings::ResetInstance();
  // Empties the stream, so the text of the failed first run cannot satisfy the search below.
  out.str("");
  EXPECT_EQ(RunLevelChecker(out), 0) << out.str();
  // Three levels, though only two are ordered: the fallback Level0000 is counted as well.
  EXPECT_NE(out.str().find("Checked 3 levels: 3 won, 0 errors"), std::string::npos) << out.str();
}

TEST_F(LevelCheckerTest, SettingsFaults) {
  GameSettings s;
  // Index 1 is an error because 0 is no level to play, and index 2 a warning because level 3
  // already stands at index 0. The hint template is left unset and is reported too.
  s.levelOrders = {3, 0, 3};
  s.scoreToAccept = 1.5f;
  std::string all;
  for (const auto& i : CheckSettings(s)) all += i.ToString() + "\n";
  EXPECT_NE(all.find("error: object 'GameSettings', field 'levelOrders[1]'"), std::string::npos) << all;
  EXPECT_NE(all.find("warning: object 'GameSettings', field 'levelOrders[2]': Level0003 is played twice"), std::string::npos)
      << all;
  EXPECT_NE(all.find("field 'hintTemplate'"), std::string::npos) << all;
  EXPECT_NE(all.find("field 'scoreToAccept'"), std::string::npos) << all;
  // The counterpart: the settings that SetUp wrote must pass without a single issue.
  EXPECT_TRUE(CheckSettings(*GameSettings::Instance()).empty());
}

TEST(PatternStrokeFrames, PressInsideTheAreaAndFollowTheLineThroughTheCamera) {
  Camera cam;
  cam.SetWindowSize(540, 960);  // half the reference size: world units map to half pixels
  // Spans x from -100 to 100 and y from -50 to 50, so pattern point (0, 0) is the world point
  // (-100, -50).
  const Rect area{-100, -50, 200, 100};
  GesturePattern p;
  // The first line starts outside the area, so it is drawn from its other end.
  p.lines.push_back({{{1.5f, 0.5f}, {0.5f, 0.5f}}, false});
  p.lines.push_back({{{0, 0}, {1, 0}, {1, 1}}, true});
  const auto frames = PatternStrokeFrames(p, area, cam, 10, 2);
  // Ten steps make 11 frames for a line: a press, nine moves and a release. Two empty frames
  // separate the lines and none follow the last one, which gives 24 in all, with the second line
  // at frames 13 to 23.
  ASSERT_EQ(frames.size(), 11u + 2u + 11u);
  // Takes the event's screen position back through the same camera, so the expectations can be
  // written in world units.
  auto world = [&](const PointerEvent& e) { return cam.ScreenToWorldPoint(e.position).xy(); };
  // Allows half a unit for rounding on the way through screen coordinates.
  auto near = [](Vec2 a, Vec2 b) { return Vec2::Distance(a, b) < 0.5f; };

  ASSERT_EQ(frames[0].size(), 1u);
  EXPECT_EQ(frames[0][0].type, PointerEventType::Down);
  EXPECT_TRUE(near(world(frames[0][0]), {0, 0})) << "pressed at the end that lies inside";
  EXPECT_EQ(frames[10][0].type, PointerEventType::Up);
  // The reversed line still ends at its true end point outside the area; only the press has to be
  // inside.
  EXPECT_TRUE(near(world(frames[10][0]), {200, 0}));
  for (int i = 1; i < 10; ++i) EXPECT_EQ(frames[i][0].type, PointerEventType::Move);
  EXPECT_TRUE(frames[11].empty() && frames[12].empty()) << "a pause between the lines";

  EXPECT_EQ(frames[13][0].type, PointerEventType::Down);
  EXPECT_TRUE(near(world(frames[13][0]), {-100, -50}));
  EXPECT_EQ(frames[23][0].type, PointerEventType::Up);
  EXPECT_TRUE(near(world(frames[23][0]), {-100, -50})) << "a closed line comes back to its start";
}

}  // namespace
}  // namespace df
