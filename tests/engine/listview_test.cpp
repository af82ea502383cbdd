// The recycling list: cell reuse, jumps, drags handed over from the buttons inside it, the glide
// and its ends, the mask; object templates; the clip player.
#include <gtest/gtest.h>

#include <set>

#include "engine/anim/ClipPlayer.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Prefab.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Log.h"
#include "engine/listview/ListView.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "ui_fixture.h"

namespace df {

// A row of the test list: a label and a button that counts its clicks.
class ProbeCell : public ListCellView {
 public:
  Ref<Text> label;
  Ref<Button> button;
  int clicks = 0;
  void Awake() override {
    // Without the guard, a template whose button reference is missing would crash here. Connected
    // once in Awake, the handler stays with the view when it is reused for another row, so the
    // count belongs to the view and not to a data index.
    if (button) button->onClick.Add(this, &ProbeCell::Clicked);
  }
  void Clicked() { ++clicks; }
  // These strings are the keys that the JSON below uses for its references, so renaming one here
  // means renaming it there.
  static void Describe(Fields<ProbeCell>& f) { f("label", &ProbeCell::label)("button", &ProbeCell::button); }
};
DF_REGISTER_COMPONENT(ProbeCell);

// Plays the data side of the list: how many rows there are, how high a row is, and which view
// shows it. The tests change count directly and then call ReloadData to make the list ask again.
class ProbeSource : public Component, public IListViewDataSource {
 public:
  ObjectTemplate cellTemplate;
  int count = 100;
  float size = 100;
  int asked = 0;
  int GetNumberOfCells(ListView&) override { return count; }
  float GetCellViewSize(ListView&, int) override { return size; }
  ListCellView* GetCellView(ListView& list, int dataIndex, int) override {
    ++asked;
    // The list may hand back a view that showed another row before, so the label is rewritten on
    // every request. If the view carries no ProbeCell the cast gives null, and null is what the
    // list receives.
    auto* cell = dynamic_cast<ProbeCell*>(list.GetCellView(cellTemplate));
    if (cell && cell->label) cell->label->text = std::to_string(dataIndex);
    return cell;
  }
  static void Describe(Fields<ProbeSource>& f) { f("cellTemplate", &ProbeSource::cellTemplate); }
};
DF_REGISTER_COMPONENT(ProbeSource);

namespace {

// A 600 x 400 list at the canvas centre, its cell template an inactive object of the same file.
const char* LIST_JSON = R"({
  "name": "Root",
  "components": [ { "type": "ProbeSource", "id": "source", "cellTemplate": { "@id": "cell" } } ],
  "children": [
    { "name": "List", "id": "list",
      "components": [ { "type": "RectTransform", "sizeDelta": [600, 400] },
                      { "type": "Image", "color": "#00000000" },
                      { "type": "RectMask" },
                      { "type": "ListView", "spacing": 10 } ] },
    { "name": "CellTemplate", "id": "cell", "active": false,
      "components": [ { "type": "RectTransform", "sizeDelta": [600, 100] },
                      { "type": "ProbeCell", "label": { "@id": "label" }, "button": { "@id": "button" } } ],
      "children": [
        { "name": "Label", "id": "label", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] },
        { "name": "Button", "id": "button",
          "components": [ { "type": "RectTransform", "sizeDelta": [300, 80] }, { "type": "Image" }, { "type": "Button" } ] } ] }
  ]
})";

class ListViewTest : public test::UiTest {
 protected:
  // The order matters: the base fixture comes first, and the list needs its data source before
  // ReloadData can ask it for rows. Every test therefore starts at the top with 100 rows loaded.
  void SetUp() override {
    UiTest::SetUp();
    Prefab p("Test/List", Json::parse(LIST_JSON));
    root = Instantiate(p);
    list = root->FindChild("List")->GetComponent<ListView>();
    source = root->GetComponent<ProbeSource>();
    list->SetDataSource(source);
    list->ReloadData(0);
  }
  // Collects the data indices of the active views. A set is used so that the order in which the
  // list keeps its views does not affect the comparisons.
  std::set<int> Shown() const {
    std::set<int> s;
    for (auto* v : list->ActiveCellViews()) s.insert(v->dataIndex);
    return s;
  }
  // Gives null for a row that has no active view, so a test may dereference the result only for a
  // row it knows to be in view.
  ProbeCell* Cell(int i) const { return dynamic_cast<ProbeCell*>(list->ActiveCellView(i)); }
  // Window pixels of a point inside the list, `down` list units below its top edge.
  static Vec2 AtListTop(float down) { return Screen({-200, 200 - down}); }
  // Queues the event and runs one frame so that it is handled before the test goes on. Release and
  // MoveTo do the same, which makes a series of moves a drag with one step per frame.
  void Press(Vec2 screen) {
    Input::Queue({PointerEventType::Down, PointerEvent::MOUSE_ID, screen});
    Frames(1);
  }
  void MoveTo(Vec2 screen) {
    Input::Queue({PointerEventType::Move, PointerEvent::MOUSE_ID, screen});
    Frames(1);
  }
  void Release(Vec2 screen) {
    Input::Queue({PointerEventType::Up, PointerEvent::MOUSE_ID, screen});
    Frames(1);
  }

  GameObject* root = nullptr;
  ListView* list = nullptr;
  ProbeSource* source = nullptr;
};

TEST_F(ListViewTest, OnlyVisibleCellsExistAndViewsAreReused) {
  // 100 cells of 100 with 10 between: rows at 0, 110, 220, 330 overlap the 400-high viewport.
  EXPECT_EQ(Shown(), (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(Cell(2)->label->text, "2");
  // Gaps lie between rows only, so 100 rows have 99 of them: 10000 + 990 = 10990, which leaves
  // 10590 to scroll in a viewport of 400.
  EXPECT_FLOAT_EQ(list->ContentHeight(), 100 * 100 + 99 * 10);
  EXPECT_FLOAT_EQ(list->MaxScroll(), list->ContentHeight() - 400);

  // Steps of 37 are shorter than the row pitch of 110, so rows leave and enter gradually instead
  // of being replaced all at once. The last step lands on 10582, hence the separate move to the
  // exact end.
  for (float pos = 0; pos <= list->MaxScroll(); pos += 37) list->SetScrollPosition(pos);
  list->SetScrollPosition(list->MaxScroll());
  // At 10590 row 95, which ends at 10550, is out of view, while row 96 spans 10560 to 10660 and
  // still shows.
  EXPECT_EQ(Shown(), (std::set<int>{96, 97, 98, 99}));
  EXPECT_EQ(Cell(99)->label->text, "99");
  // A viewport of 400 can touch five rows at once: at 74 it reaches to 474, from the end of row 0
  // to the start of row 4 at 440. Six leaves room for one spare view.
  EXPECT_LE(list->CreatedCellViewCount(), 6) << "views scrolled out are handed out again";
  // A row is placed at its offset: row 99's top is the viewport's bottom minus its height.
  EXPECT_FLOAT_EQ(Cell(99)->gameObject()->WorldPosition().y, -200 + 50);

  // A reload with fewer rows parks the views it no longer needs and starts at the top.
  source->count = 2;
  list->ReloadData(0);
  EXPECT_EQ(Shown(), (std::set<int>{0, 1}));
  // Two rows and their gap take 210, less than the viewport, so the range must be zero and not
  // negative.
  EXPECT_FLOAT_EQ(list->MaxScroll(), 0);
  EXPECT_EQ(Cell(1)->label->text, "1");
  // Adds one for each active child of the content, so a parked view that was left switched on
  // would raise the count above two.
  int activeObjects = 0;
  for (auto& ch : list->content->children()) activeObjects += ch->activeSelf();
  EXPECT_EQ(activeObjects, 2);
}

// One jump and where it must land. The offsets are fractions: scrollerOffset of the viewport's
// height, cellOffset of the row's. With both at 0.5 the middle of row 10 meets the middle of the
// viewport: 1100 - 200 + 50 = 950.
struct JumpCase {
  const char* name;
  int index;
  float scrollerOffset, cellOffset;
  // Stops one gap earlier, so the space above the row shows as well: 1090 instead of 1100 for row
  // 10. For row 0 that would be -10, which is clamped to 0.
  bool useSpacing;
  // A negative value stands for the list's MaxScroll, which is not known until the list has been
  // loaded.
  float expected;
};

class ListJump : public ListViewTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(ListJump, LandsOnTheRowWithinTheEnds) {
  const auto& c = GetParam();
  list->JumpToDataIndex(c.index, c.scrollerOffset, c.cellOffset, c.useSpacing);
  const float expected = c.expected < 0 ? list->MaxScroll() : c.expected;
  EXPECT_FLOAT_EQ(list->ScrollPosition(), expected);
  // Index 500 has no row, so the last row, 99, is the one that must be in view.
  EXPECT_NE(list->ActiveCellView(std::min(c.index, 99)), nullptr);
}

// Row 99 starts at 10890, beyond the furthest scroll position of 10590, so a jump to it ends at
// the bottom with the row lower in the viewport.
INSTANTIATE_TEST_SUITE_P(Cases, ListJump,
                         ::testing::Values(JumpCase{"first", 0, 0, 0, true, 0}, JumpCase{"row10", 10, 0, 0, false, 1100},
                                           JumpCase{"row10WithGap", 10, 0, 0, true, 1090},
                                           JumpCase{"centred", 10, 0.5f, 0.5f, false, 1100 - 200 + 50},
                                           JumpCase{"pastTheEndClamps", 99, 0, 0, true, -1},
                                           JumpCase{"beyondTheData", 500, 0, 0, true, -1}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(ListViewTest, TweenedJumpArrivesAndCallsBack) {
  bool done = false;
  // Row 20 starts at 20 * 110 = 2200. At 60 frames a second the half second lasts 30 frames: after
  // 10 the list must be on its way, and after 35 it must have arrived and made the callback.
  list->JumpToDataIndex(20, 0, 0, false, 0.5f, [&] { done = true; });
  Frames(10);
  EXPECT_GT(list->ScrollPosition(), 0);
  EXPECT_LT(list->ScrollPosition(), 2200);
  EXPECT_FALSE(done);
  Frames(25);
  EXPECT_FLOAT_EQ(list->ScrollPosition(), 2200);
  EXPECT_TRUE(done);
}

TEST_F(ListViewTest, ATapClicksAndADragScrollsInstead) {
  const Vec2 onButton = Screen({0, 150});  // row 0's button, 50 below the list's top
  Press(onButton);
  Release(onButton);
  EXPECT_EQ(Cell(0)->clicks, 1);

  // Within the threshold a wobble is still a tap.
  Press(onButton);
  MoveTo(onButton + Vec2{0, -EventSystem::dragThreshold / 2});
  Release(onButton + Vec2{0, -EventSystem::dragThreshold / 2});
  EXPECT_EQ(Cell(0)->clicks, 2);
  EXPECT_FLOAT_EQ(list->ScrollPosition(), 0);

  // Past it the press goes to the list: the finger moves up 150 pixels, the content follows,
  // and the button gets no click even though the release lands on it.
  ProbeCell* first = Cell(0);
  Press(onButton);
  // This move crosses the threshold and hands the press to the list. The 60 pixels already
  // travelled are not scrolled, so the next move, to 150, gives a position of 90.
  MoveTo(onButton + Vec2{0, -60});
  MoveTo(onButton + Vec2{0, -150});
  EXPECT_TRUE(list->IsDragging());
  EXPECT_FALSE(first->button->IsPressed());
  EXPECT_FLOAT_EQ(list->ScrollPosition(), 150 - 60) << "the scroll starts where the drag was taken over";
  list->inertia = false;
  Release(onButton + Vec2{0, -150});
  EXPECT_EQ(first->clicks, 2);
  EXPECT_FALSE(list->IsDragging());
}

TEST_F(ListViewTest, ReleasedDragGlidesAndStopsAtTheEnds) {
  // The finger goes up from 380 to 60 in four steps of 80, which moves the content towards higher
  // positions and gives a positive velocity.
  Press(AtListTop(380));
  for (int i = 1; i <= 4; ++i) MoveTo(AtListTop(380 - 80.f * i));
  Release(AtListTop(60));
  const float atRelease = list->ScrollPosition();
  EXPECT_GT(list->Velocity(), 0);
  Frames(10);
  EXPECT_GT(list->ScrollPosition(), atRelease) << "glides on after the release";
  // Ten seconds are ample for the glide to die out. The velocity must then be exactly zero, and
  // the resting place is compared with itself five frames later because its value depends on how
  // the glide slows down.
  Frames(600);
  EXPECT_EQ(list->Velocity(), 0);
  const float rest = list->ScrollPosition();
  Frames(5);
  EXPECT_FLOAT_EQ(list->ScrollPosition(), rest);

  // Pulling down at the top goes nowhere.
  list->SetScrollPosition(0);
  Press(AtListTop(20));
  MoveTo(AtListTop(200));
  MoveTo(AtListTop(380));
  Release(AtListTop(380));
  Frames(30);
  EXPECT_FLOAT_EQ(list->ScrollPosition(), 0);

  // A fling past the bottom stops there.
  list->SetScrollPosition(list->MaxScroll() - 50);
  Press(AtListTop(380));
  MoveTo(AtListTop(200));
  MoveTo(AtListTop(20));
  Release(AtListTop(20));
  Frames(120);
  EXPECT_FLOAT_EQ(list->ScrollPosition(), list->MaxScroll());
}

TEST_F(ListViewTest, RowsOutsideTheViewportTakeNoTaps) {
  // Row 3 reaches 30 below the viewport; its button's lower part lies outside and is masked.
  ProbeCell* row3 = Cell(3);
  ASSERT_NE(row3, nullptr);
  const Vec2 belowTheList = Screen({0, -215});
  // Proves that the point really lies on the button, which spans y -220 to -140 while the list
  // ends at -200. Without this check, zero clicks could simply mean that the press missed.
  EXPECT_TRUE(row3->button->gameObject()->GetComponent<RectTransform>()->ContainsWorldPoint({0, -215}));
  Press(belowTheList);
  Release(belowTheList);
  EXPECT_EQ(row3->clicks, 0);
}

class ObjectTemplateTest : public test::EngineTest {};

TEST_F(ObjectTemplateTest, CopiesStartAsWrittenWithTheirOwnIds) {
  Prefab p("Test/List", Json::parse(LIST_JSON));
  GameObject* root = Instantiate(p);
  auto* source = root->GetComponent<ProbeSource>();
  ASSERT_TRUE(source->cellTemplate.Valid());
  GameObject* original = source->cellTemplate.Source();
  ASSERT_EQ(original, root->FindChild("CellTemplate"));
  // Changes the live template before copying it, so that the empty labels expected below can come
  // only from the file's data.
  original->FindChild("Label")->GetComponent<Text>()->text = "changed at run time";

  GameObject* a = source->cellTemplate.Instantiate(root);
  GameObject* b = source->cellTemplate.Instantiate(root);
  EXPECT_FALSE(a->activeSelf()) << "a copy of an inactive template starts inactive";
  auto* ca = a->GetComponent<ProbeCell>();
  auto* cb = b->GetComponent<ProbeCell>();
  EXPECT_EQ(ca->label->text, "") << "copied from the file, not from the live object";
  // The label's parent is the copy itself, which shows that the reference was redirected and does
  // not still point at the template's own label.
  EXPECT_EQ(ca->label->gameObject()->parent(), a) << "references point into the copy";
  EXPECT_NE(ca->label.Get(), cb->label.Get());

  // A reference that names nothing is logged and leaves the template empty.
  LogCapture capture;
  Prefab bad("Test/Bad", Json::parse(R"({"components": [{"type": "ProbeSource", "cellTemplate": {"@id": "nope"}}]})"));
  GameObject* broken = Instantiate(bad);
  EXPECT_FALSE(broken->GetComponent<ProbeSource>()->cellTemplate.Valid());
  EXPECT_TRUE(capture.ContainsError("names no object"));
}

class ClipPlayerTest : public test::EngineTest {};

TEST_F(ClipPlayerTest, CurvesDriveAlphaScaleAndPositionUntilTheEnd) {
  // Each tangent equals the slope between its two keys, for example (1 - 0) / 0.5 = 2 for alpha,
  // so the curves are straight lines and halfway through the time every value is halfway too: 0.5,
  // 1.5 and 50.
  Prefab p("Test/Clip", Json::parse(R"({
    "name": "Mark",
    "components": [ { "type": "CanvasGroup" },
      { "type": "ClipPlayer", "clip": { "curves": [
        { "property": "alpha", "curve": [ {"time": 0, "value": 0, "outTangent": 2}, {"time": 0.5, "value": 1, "inTangent": 2} ] },
        { "property": "scale", "curve": [ {"time": 0, "value": 2, "outTangent": -2}, {"time": 0.5, "value": 1, "inTangent": -2} ] },
        { "path": "Child", "property": "position.y", "curve": [ {"time": 0, "value": 0, "outTangent": 200}, {"time": 0.5, "value": 100, "inTangent": 200} ] } ] } } ],
    "children": [ { "name": "Child" } ]
  })"));
  GameObject* mark = Instantiate(p);
  auto* player = mark->GetComponent<ClipPlayer>();
  auto* group = mark->GetComponent<CanvasGroup>();
  ASSERT_TRUE(player->HasClip());
  EXPECT_FLOAT_EQ(player->clip.Duration(), 0.5f);
  // Play applies the values of time 0 at once; the two checks that follow run before any frame has
  // passed.
  player->Play();
  EXPECT_FLOAT_EQ(group->alpha, 0);
  EXPECT_FLOAT_EQ(mark->localScale.x, 2);
  Frames(15);  // a quarter of a second
  EXPECT_NEAR(group->alpha, 0.5f, 1e-4);
  EXPECT_NEAR(mark->localScale.y, 1.5f, 1e-4);
  EXPECT_NEAR(mark->FindChild("Child")->localPosition.y, 50, 1e-2);
  // Makes 45 frames, or 0.75 seconds, in all. The clip ends at 0.5, stops by itself and leaves the
  // last key's values in place.
  Frames(30);
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_FLOAT_EQ(group->alpha, 1);
  EXPECT_FLOAT_EQ(mark->localScale.x, 1);

  // The capture has to exist before the prefab is parsed and instantiated, or the error would be
  // logged without being recorded.
  LogCapture capture;
  Prefab bad("Test/BadClip", Json::parse(R"({"components": [{"type": "ClipPlayer", "clip": {"curves": [{"property": "rotation"}]}}]})"));
  Instantiate(bad);
  EXPECT_TRUE(capture.ContainsError("unknown clip property 'rotation'"));
}

}  // namespace
}  // namespace df
