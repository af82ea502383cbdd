// The unified pointer stream, touches, gesture events, the back key and SDL's event mapping.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/sdl/SdlEvents.h"
#include "ui_fixture.h"

namespace df {
namespace {

using test::UiTest;

// Queued events wait for the next frame, so each test queues first, then runs `Frames`, then looks
// at the result.
void Mouse(PointerEventType t, Vec2 p) { Input::Queue({t, PointerEvent::MOUSE_ID, p}); }
// In this namespace the function hides the type of the same name, which is why listeners below
// have to write `df::Finger`.
void Finger(PointerEventType t, int id, Vec2 p) { Input::Queue({t, id, p}); }

// The three flags are independent: a press and release within one frame gives down and up without
// held.
struct PointerFrame {
  bool held, down, up;
};
void ExpectPointer(PointerFrame want) {
  EXPECT_EQ(Input::GetMouseButton(0), want.held);
  EXPECT_EQ(Input::GetMouseButtonDown(0), want.down);
  EXPECT_EQ(Input::GetMouseButtonUp(0), want.up);
}

// The same press, drag and release through the mouse and through a finger: one stream.
class PointerStream : public UiTest, public ::testing::WithParamInterface<int> {};

// The world position has its origin in the middle of the 1080 by 1920 window and y pointing up,
// while window pixels start at the top left with y down. So (100, 200) becomes (100 - 540, 960 -
// 200) = (-440, 760).
TEST_P(PointerStream, DownHeldUpLastOneFrameEachAndPositionFollows) {
  const int id = GetParam();
  Input::Queue({PointerEventType::Down, id, {100, 200}});
  Frames(1);
  ExpectPointer({true, true, false});
  EXPECT_EQ(Input::MousePosition(), (Vec2{100, 200}));
  Vec3 world = Input::MouseWorldPosition();
  EXPECT_FLOAT_EQ(world.x, 100 - 540.f);
  EXPECT_FLOAT_EQ(world.y, 960 - 200.f);

  Input::Queue({PointerEventType::Move, id, {150, 260}});
  Frames(1);
  ExpectPointer({true, false, false});
  EXPECT_EQ(Input::MousePosition(), (Vec2{150, 260}));

  // With an empty queue the held state must come from what was remembered, and the down flag must
  // not come back.
  Frames(1);  // nothing happens: still held
  ExpectPointer({true, false, false});

  Input::Queue({PointerEventType::Up, id, {160, 270}});
  Frames(1);
  ExpectPointer({false, false, true});
  EXPECT_EQ(Input::MousePosition(), (Vec2{160, 270}));
  Frames(1);
  ExpectPointer({false, false, false});
  EXPECT_EQ(Input::MousePosition(), (Vec2{160, 270}));  // kept after release
}

// The finger's id only has to differ from the mouse's.
INSTANTIATE_TEST_SUITE_P(Sources, PointerStream, ::testing::Values(PointerEvent::MOUSE_ID, 7),
                         [](const auto& tp) { return tp.param == PointerEvent::MOUSE_ID ? "Mouse" : "Finger"; });

// The flags alone cannot tell which came first. `PointerTransitions` keeps every change of the
// frame in order with its own position, so a quick tap can be told from a release followed by a
// new press.
TEST_F(UiTest, PressAndReleaseInOneFrameAreBothSeenInOrder) {
  Mouse(PointerEventType::Down, {10, 10});
  Mouse(PointerEventType::Up, {12, 10});
  Frames(1);
  ExpectPointer({false, true, true});
  const auto& tr = Input::PointerTransitions();
  ASSERT_EQ(tr.size(), 2u);
  EXPECT_TRUE(tr[0].down);
  EXPECT_FALSE(tr[1].down);
  EXPECT_EQ(tr[1].position, (Vec2{12, 10}));
}

TEST_F(UiTest, MouseHoverMovesThePointerWithoutPressing) {
  Mouse(PointerEventType::Move, {300, 400});
  Frames(1);
  ExpectPointer({false, false, false});
  EXPECT_EQ(Input::MousePosition(), (Vec2{300, 400}));
  EXPECT_EQ(Input::TouchCount(), 0);  // the mouse is never a touch
}

// The pointer belongs to the first finger that went down. The second appears only in the touch
// list, which keeps the order in which the fingers landed, so index 0 stays finger 1.
TEST_F(UiTest, SecondFingerDoesNotTakeThePointerOver) {
  Finger(PointerEventType::Down, 1, {100, 100});
  Frames(1);
  Finger(PointerEventType::Down, 2, {500, 500});
  Finger(PointerEventType::Move, 2, {520, 500});
  Frames(1);
  // No new down flag, although a finger landed in this frame.
  ExpectPointer({true, false, false});
  EXPECT_EQ(Input::MousePosition(), (Vec2{100, 100}));
  ASSERT_EQ(Input::TouchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);

  // The second finger lifting does not release the pointer; the first one does.
  Finger(PointerEventType::Up, 2, {520, 500});
  Frames(1);
  ExpectPointer({true, false, false});
  // A lifted finger stays in the list for the frame in which it ends, so that its last phase can
  // be read, and is gone in the next.
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
  Finger(PointerEventType::Up, 1, {100, 100});
  Frames(1);
  ExpectPointer({false, false, true});
  Frames(1);
  EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(UiTest, TouchesReportPhaseAndMovementOfTheFrame) {
  Finger(PointerEventType::Down, 3, {100, 100});
  Frames(1);
  Finger(PointerEventType::Move, 3, {110, 100});
  Finger(PointerEventType::Move, 3, {130, 90});  // two moves in one frame add up
  Frames(1);
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // Measured from where the finger was at the end of the last frame: from (100, 100) by way of
  // (110, 100) to (130, 90) gives (30, -10).
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vec2{30, -10}));
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vec2{}));
  // A finger that never went down is ignored.
  Finger(PointerEventType::Move, 99, {1, 1});
  Finger(PointerEventType::Up, 99, {1, 1});
  Frames(1);
  // The one touch left is finger 3, which is still resting.
  EXPECT_EQ(Input::TouchCount(), 1);
}

TEST_F(UiTest, FingerDownAndGestureEventsCarryScreenMovement) {
  std::vector<int> downs;
  std::vector<Vec2> deltas;
  std::vector<size_t> fingerCounts;
  int ups = 0;
  // The events are shared by the whole program and these listeners hold references to locals of
  // the test, so they are cleared at the end; a later test would otherwise call into dead
  // variables.
  Input::onFingerDown.Add([&](const df::Finger& f) { downs.push_back(f.index); });
  Input::onFingerUp.Add([&](const df::Finger&) { ++ups; });
  Input::onGesture.Add([&](const Gesture& g) {
    deltas.push_back(g.screenDelta);
    fingerCounts.push_back(g.fingers.size());
  });

  Finger(PointerEventType::Down, 1, {100, 100});
  Finger(PointerEventType::Down, 2, {300, 100});
  Frames(1);
  EXPECT_EQ(downs, (std::vector<int>{1, 2}));
  EXPECT_TRUE(deltas.empty());  // no movement yet

  // A two-finger swipe: the gesture's movement is the fingers' mean movement this frame.
  Finger(PointerEventType::Move, 1, {60, 100});
  Finger(PointerEventType::Move, 2, {280, 110});
  Frames(1);
  ASSERT_EQ(deltas.size(), 1u);
  // Finger 1 moved by (-40, 0) and finger 2 by (-20, 10), so the mean is (-30, 5), in window
  // pixels with y down.
  EXPECT_EQ(deltas[0], (Vec2{-30, 5}));
  EXPECT_EQ(fingerCounts[0], 2u);

  Frames(1);  // resting fingers: no gesture
  EXPECT_EQ(deltas.size(), 1u);

  // The mouse drags count as one finger.
  Finger(PointerEventType::Up, 1, {60, 100});
  Finger(PointerEventType::Up, 2, {280, 110});
  Frames(1);
  EXPECT_EQ(ups, 2);
  Mouse(PointerEventType::Down, {0, 0});
  Frames(1);
  Mouse(PointerEventType::Move, {0, -40});
  Frames(1);
  // The mouse raises the finger events with its own id as the index, though it never enters the
  // touch list.
  EXPECT_EQ(downs.back(), PointerEvent::MOUSE_ID);
  EXPECT_EQ(deltas.back(), (Vec2{0, -40}));
  Input::onFingerDown.Clear();
  Input::onFingerUp.Clear();
  Input::onGesture.Clear();
}

// The key can be polled through `BackPressed` or heard through `onBack`. The second frame checks
// both: the flag drops and the listener is not called again.
TEST_F(UiTest, BackKeyIsSeenForOneFrameAndRaisedOnce) {
  int backs = 0;
  Input::onBack.Add([&] { ++backs; });
  Input::QueueBack();
  Frames(1);
  EXPECT_TRUE(Input::BackPressed());
  EXPECT_EQ(backs, 1);
  Frames(1);
  EXPECT_FALSE(Input::BackPressed());
  EXPECT_EQ(backs, 1);
  Input::onBack.Clear();
}

// SDL events as the window delivers them.
class SdlTranslation : public UiTest {
 protected:
  // The event starts zeroed, so fields not set here have a known value. `which` tells a real mouse
  // (0 in these tests) from SDL's copy of a touch, `SDL_TOUCH_MOUSEID`.
  static SDL_Event MouseButton(Uint32 type, Uint32 which, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  // Positions are shares of the window from 0 to 1, as SDL reports them, not pixels.
  static SDL_Event Touch(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 5;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  // `repeat` marks the extra key-down events that the system sends while a key is held.
  static SDL_Event Key(SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
  }
  // Remembers the window size it needs to turn touch shares into pixels.
  SdlEventTranslator tr;
};

TEST_F(SdlTranslation, TouchCopiedAsMouseMovesThePointerOnce) {
  // With this size the touch at (.5, .25) falls on pixel (270, 240), the same point the mouse copy
  // reports.
  tr.SetWindowSize(540, 960);
  int downs = 0;
  Input::onFingerDown.Add([&](const df::Finger&) { ++downs; });
  // SDL sends the finger and then its mouse copy.
  tr.Translate(Touch(SDL_FINGERDOWN, .5f, .25f));
  EXPECT_EQ(tr.Translate(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 270, 240)),
            SdlEventTranslator::Result::Ignored);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.which = SDL_TOUCH_MOUSEID;
  // Far from the touch, so the position check below would catch a copied motion that got through.
  motion.motion.x = 999;
  EXPECT_EQ(tr.Translate(motion), SdlEventTranslator::Result::Ignored);
  Frames(1);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(Input::PointerTransitions().size(), 1u);
  // Touches arrive as 0..1 of the window.
  EXPECT_EQ(Input::MousePosition(), (Vec2{270, 240}));
  EXPECT_EQ(Input::TouchCount(), 1);

  tr.Translate(Touch(SDL_FINGERUP, .5f, .25f));
  tr.Translate(MouseButton(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, 270, 240));
  Frames(1);
  // One change again: the release of the finger without that of its mouse copy.
  EXPECT_EQ(Input::PointerTransitions().size(), 1u);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  Input::onFingerDown.Clear();
  tr.SetWindowSize(1080, 1920);
}

TEST_F(SdlTranslation, RealMouseAndKeysMap) {
  using R = SdlEventTranslator::Result;
  // Three presses are sent before the frame runs and only this one may count. The position check
  // rules out the right button at (1, 1), and the touch count rules out the made-up finger.
  EXPECT_EQ(tr.Translate(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 40, 50)), R::Handled);
  SDL_Event right = MouseButton(SDL_MOUSEBUTTONDOWN, 0, 1, 1);
  right.button.button = SDL_BUTTON_RIGHT;
  EXPECT_EQ(tr.Translate(right), R::Ignored);
  // A touch that SDL made up from the mouse is dropped the other way round.
  SDL_Event fake = Touch(SDL_FINGERDOWN, .1f, .1f);
  fake.tfinger.touchId = SDL_MOUSE_TOUCHID;
  EXPECT_EQ(tr.Translate(fake), R::Ignored);
  Frames(1);
  ExpectPointer({true, true, false});
  EXPECT_EQ(Input::MousePosition(), (Vec2{40, 50}));
  EXPECT_EQ(Input::TouchCount(), 0);

  EXPECT_EQ(tr.Translate(Key(SDLK_ESCAPE)), R::Handled);
  Frames(1);
  EXPECT_TRUE(Input::BackPressed());
  EXPECT_EQ(tr.Translate(Key(SDLK_ESCAPE, true)), R::Ignored);  // held key repeats are no new presses
  EXPECT_EQ(tr.Translate(Key(SDLK_AC_BACK)), R::Handled);
  // Other keys reach tools by name, never as back.
  Frames(1);
  EXPECT_EQ(tr.Translate(Key(SDLK_a)), R::Handled);
  EXPECT_EQ(tr.Translate(Key(SDLK_TAB)), R::Handled);
  Frames(1);
  EXPECT_TRUE(Input::KeyPressed("a"));
  EXPECT_TRUE(Input::KeyPressed("tab"));
  EXPECT_FALSE(Input::BackPressed());
  Frames(1);
  EXPECT_FALSE(Input::KeyPressed("a")) << "a press lasts one frame";

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Quitting and closing the window arrive as different SDL events but must give the same result.
  EXPECT_EQ(tr.Translate(quit), R::Quit);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  EXPECT_EQ(tr.Translate(close), R::Quit);
}

TEST_F(SdlTranslation, ResizeUpdatesTheCameraAndTouchScale) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  e.window.data1 = 1920;
  e.window.data2 = 1080;
  tr.Translate(e);
  EXPECT_EQ(Camera::Main().WindowWidth(), 1920);
  EXPECT_FLOAT_EQ(Camera::Main().Scale(), .5625f);
  tr.Translate(Touch(SDL_FINGERDOWN, .5f, .5f));
  Frames(1);
  // The touch is scaled by the new size: half of 1920 by half of 1080. That is the middle of the
  // window, so its world position is the origin.
  EXPECT_EQ(Input::MousePosition(), (Vec2{960, 540}));
  Vec3 world = Input::MouseWorldPosition();
  EXPECT_NEAR(world.x, 0.f, 1e-3);
  EXPECT_NEAR(world.y, 0.f, 1e-3);
}

}  // namespace
}  // namespace df
