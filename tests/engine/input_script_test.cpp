// The scripted input feed: parsing with clear errors, frame-exact playback, clicks by name.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "ui_fixture.h"

namespace df {
namespace {

// Parameterised cases print as their name.
template <class T>
  requires requires(const T& t) { t.name; }
// GoogleTest looks this overload up through the argument's namespace when it prints a parameter.
// The constraint limits it to types with a `name` member, so other types keep their usual
// printing.
void PrintTo(const T& c, std::ostream* os) {
  *os << c.name;
}

using test::UiTest;

// One faulty script and what its error has to say. `name` also becomes the test's suffix, so it
// must be unique within the suite and made of characters allowed in a C++ identifier.
struct BadScript {
  const char* name;
  const char* json;
  std::vector<std::string> mustMention;  // the entry and the field at fault
};

class ScriptErrors : public UiTest, public ::testing::WithParamInterface<BadScript> {};

// Runs once for each row below. A refused script must leave the feed as if nothing was loaded,
// which is why `Finished` stays false: no script has played to its end. The three frames go past
// frames 1 and 2, where the rows place their events, so a press taken from the readable part of a
// bad script would show up as a held button.
TEST_P(ScriptErrors, MalformedScriptIsRefusedWithAClearMessage) {
  const BadScript& c = GetParam();
  std::string error;
  EXPECT_FALSE(ScriptedInput::LoadFromString(c.json, &error));
  for (const auto& word : c.mustMention) EXPECT_NE(error.find(word), std::string::npos) << error;
  EXPECT_FALSE(ScriptedInput::Finished());
  Frames(3);  // nothing is fed
  EXPECT_FALSE(Input::GetMouseButton(0));
}

// Entries are counted from zero in the messages. In DownWithoutY the first entry is valid and the
// second lacks its field, so the error must say "entry 1". FrameZero is refused because the first
// frame a script can name is 1. Quoted field names are matched with their quotes, so a stray
// letter x or y elsewhere in the message does not satisfy the check.
INSTANTIATE_TEST_SUITE_P(
    Faults, ScriptErrors,
    ::testing::Values(
        BadScript{"NotJson", R"([{"frame": 1, "type": "down")", {"input script", "parse"}},
        BadScript{"NumberBeyondDoubleRange", R"([{"frame": 1, "type": "down", "x": 1e999, "y": 1}])",
                  {"input script", "1e999"}},
        BadScript{"NotAnArray", R"({"frame": 1, "type": "back"})", {"array"}},
        BadScript{"EntryNotObject", R"([{"frame": 1, "type": "back"}, 5])", {"entry 1", "object"}},
        BadScript{"MissingFrame", R"([{"type": "back"}])", {"entry 0", "\"frame\""}},
        BadScript{"FrameNotANumber", R"([{"frame": "3", "type": "back"}])", {"entry 0", "\"frame\""}},
        BadScript{"FrameZero", R"([{"frame": 0, "type": "back"}])", {"entry 0", "\"frame\""}},
        BadScript{"FrameFraction", R"([{"frame": 1.5, "type": "back"}])", {"entry 0", "\"frame\""}},
        BadScript{"MissingType", R"([{"frame": 2}])", {"entry 0", "\"type\""}},
        BadScript{"TypeNotString", R"([{"frame": 2, "type": 3}])", {"entry 0", "\"type\""}},
        BadScript{"UnknownType", R"([{"frame": 2, "type": "tap", "x": 1, "y": 1}])", {"entry 0", "tap"}},
        BadScript{"DownWithoutY", R"([{"frame": 1, "type": "back"}, {"frame": 2, "type": "down", "x": 5}])",
                  {"entry 1", "\"y\""}},
        BadScript{"MoveXAsText", R"([{"frame": 2, "type": "move", "x": "5", "y": 5}])", {"entry 0", "\"x\""}},
        BadScript{"ClickWithoutObject", R"([{"frame": 2, "type": "click"}])", {"entry 0", "\"object\""}},
        BadScript{"ClickObjectNotText", R"([{"frame": 2, "type": "click", "object": 7}])", {"entry 0", "\"object\""}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(UiTest, UnreadableScriptFileNamesThePath) {
  std::string error;
  EXPECT_FALSE(ScriptedInput::Load("/nonexistent/df_script.json", &error));
  EXPECT_NE(error.find("/nonexistent/df_script.json"), std::string::npos);
  // A folder is no script, and saying so beats a JSON parse error.
  error.clear();
  EXPECT_FALSE(ScriptedInput::Load(std::filesystem::temp_directory_path().string(), &error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

// Records, per frame, what a component sees of the pointer during Update.
struct PointerProbe : Component {
  // One entry for each thing noticed, as "frame:what", so a single comparison checks both the
  // order and the frame.
  std::vector<std::string> seen;
  void Update() override {
    std::string f = std::to_string(Time::frameCount) + ":";
    if (Input::GetMouseButtonDown(0)) seen.push_back(f + "down");
    if (Input::GetMouseButtonUp(0)) seen.push_back(f + "up");
    if (Input::BackPressed()) seen.push_back(f + "back");
    // The frame of the press is left out, since `GetMouseButton` is already true then and it would
    // be recorded twice. The x position shows that a move has arrived by the time components
    // update.
    if (Input::GetMouseButton(0) && !Input::GetMouseButtonDown(0))
      seen.push_back(f + "held@" + std::to_string(static_cast<int>(Input::MousePosition().x)));
  }
};

// The probe reads the input in its own `Update`, so an event applied after the components ran
// would be recorded a frame late and fail the comparison. On frame 4 the pointer is held and
// already at x 300; on frame 5 the button is no longer held, so only "up" is recorded.
TEST_F(UiTest, ScriptEventsApplyAtTheStartOfTheirFrame) {
  auto probe = GameObject::Create("probe")->AddComponent<PointerProbe>();
  // Written out of order: playback goes by frame, file order within a frame.
  std::string error;
  ASSERT_TRUE(ScriptedInput::LoadFromString(R"([
      {"frame": 4, "type": "move", "x": 300, "y": 500},
      {"frame": 3, "type": "down", "x": 200, "y": 500},
      {"frame": 5, "type": "up", "x": 300, "y": 500},
      {"frame": 6, "type": "back", "note": "extra keys are ignored"} ])",
                                            &error))
      << error;
  EXPECT_EQ(ScriptedInput::LastFrame(), 6);
  // Five frames leave the back press of frame 6 still to come, so the script is not finished yet;
  // two more carry it past its end.
  Frames(5);
  EXPECT_FALSE(ScriptedInput::Finished());
  Frames(2);
  EXPECT_TRUE(ScriptedInput::Finished());
  EXPECT_EQ(probe->seen, (std::vector<std::string>{"3:down", "4:held@300", "5:up", "6:back"}));
}

TEST_F(UiTest, ScriptFileLoadsLikeText) {
  // The process id keeps test processes running at the same time from writing to each other's
  // file.
  auto path = std::filesystem::temp_directory_path() / ("df_script_" + std::to_string(::getpid()) + ".json");
  std::ofstream(path) << R"([{"frame": 2, "type": "down", "x": 10, "y": 20}])";
  std::string error;
  ASSERT_TRUE(ScriptedInput::Load(path.string(), &error)) << error;
  // The file can go before any frame is played, because loading has read the whole script.
  std::filesystem::remove(path);
  Frames(2);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::MousePosition(), (Vec2{10, 20}));
}

class ScriptClicks : public UiTest {
 protected:
  // The listener keeps the `clicks` pointer, so the counter must live for as long as the button
  // can be clicked.
  Button* MakeButton(const std::string& name, Vec2 centre, int* clicks) {
    GameObject* g = Panel(name, nullptr, centre, {200, 100});
    auto b = g->AddComponent<Button>();
    b->onClick.Add([clicks] { ++*clicks; });
    return b;
  }
};

// The name is looked up when the click plays, not when the script loads: the buttons are made on
// frame 1, the press comes on frame 3 and the release on frame 4. The press alone must not count
// as a click.
TEST_F(ScriptClicks, ClickPressesTheNamedObjectFoundWhenItPlays) {
  std::string error;
  ASSERT_TRUE(ScriptedInput::LoadFromString(R"([{"frame": 3, "type": "click", "object": "Next"}])", &error));
  EXPECT_EQ(ScriptedInput::LastFrame(), 4);  // the release comes a frame later
  Frames(1);
  // The button appears after the script was loaded; an inactive namesake comes first in the tree.
  int hidden = 0, shown = 0;
  // Made first and placed elsewhere, so picking it by mistake would show in the pointer position
  // as well as in its counter.
  MakeButton("Next", {-300, 0}, &hidden)->gameObject()->SetActive(false);
  MakeButton("Next", {300, 600}, &shown);
  Frames(2);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  // The press lands on the centre of the object's rectangle, given in window pixels.
  EXPECT_EQ(Input::MousePosition(), Screen({300, 600}));
  EXPECT_EQ(shown, 0);
  Frames(1);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(hidden, 0);
  EXPECT_TRUE(ScriptedInput::Finished());
}

// Both clicks fail on frame 2, each with its own reason, and the back press of frame 3 must still
// arrive. The last check makes sure that a failed click leaves no button held down.
TEST_F(ScriptClicks, ClickOnAMissingOrRectlessObjectIsLoggedAndPlaybackGoesOn) {
  std::string error;
  ASSERT_TRUE(ScriptedInput::LoadFromString(R"([
      {"frame": 2, "type": "click", "object": "Ghost"},
      {"frame": 2, "type": "click", "object": "Bare"},
      {"frame": 3, "type": "back"} ])",
                                            &error));
  GameObject::Create("Bare");  // no RectTransform: nowhere to press
  LogCapture log;
  Frames(3);
  EXPECT_TRUE(log.ContainsError("'Ghost': no active object"));
  EXPECT_TRUE(log.ContainsError("'Bare': the object has no RectTransform"));
  EXPECT_TRUE(Input::BackPressed());
  EXPECT_FALSE(Input::GetMouseButton(0));
}

// Events played from code need no loaded script and apply on the next frame. `PlayClick` also
// spreads over two frames: press on the first, release and click on the second.
TEST_F(ScriptClicks, InjectedEventsTakeTheScriptsPath) {
  int clicks = 0;
  MakeButton("Ok", {0, -400}, &clicks);
  Frames(1);
  ScriptedInput::PlayClick("Ok");
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(clicks, 0);
  Frames(1);
  EXPECT_EQ(clicks, 1);

  // Pointer events by window pixels: press on the button, drag off, release: no click.
  ScriptedInput::PlayPointer(ScriptedInput::Type::Down, Screen({0, -400}));
  Frames(1);
  // The button is 100 high around y -400, so it covers -450 to -350 and a release at y 400 is well
  // outside. The move and the release share one frame and are applied in the order they were
  // played.
  ScriptedInput::PlayPointer(ScriptedInput::Type::Move, Screen({0, 400}));
  ScriptedInput::PlayPointer(ScriptedInput::Type::Up, Screen({0, 400}));
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(clicks, 1);
}

// Two frames reach the first script's press on frame 2, which must not happen. Frame 3 then plays
// the second script's back press, so the frame numbers go on counting from the same start.
TEST_F(ScriptClicks, ALoadedScriptReplacesTheEarlierOne) {
  std::string error;
  ASSERT_TRUE(ScriptedInput::LoadFromString(R"([{"frame": 2, "type": "down", "x": 1, "y": 1}])", &error));
  ASSERT_TRUE(ScriptedInput::LoadFromString(R"([{"frame": 3, "type": "back"}])", &error));
  Frames(2);
  EXPECT_FALSE(Input::GetMouseButton(0));
  Frames(1);
  EXPECT_TRUE(Input::BackPressed());
  // A refused script leaves nothing behind either way; Clear stops feeding.
  ScriptedInput::Clear();
  EXPECT_FALSE(ScriptedInput::Finished());
  EXPECT_EQ(ScriptedInput::LastFrame(), 0);
}

}  // namespace
}  // namespace df
