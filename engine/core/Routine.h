#pragma once
// Multi-frame work as C++20 coroutines.
//
//   Routine Blink(Image* img) {
//     while (true) { img->enabled = !img->enabled; co_await Seconds(0.5f); }
//   }
//   component->StartRoutine(Blink(img), "blink");
//
// StartRoutine runs the body at once up to its first wait. The main loop resumes waiting
// routines once per frame, after Update, in the order they were started. A wait never ends in
// the frame it began: NextFrame() resumes in the next frame; Seconds(t) in the first later frame
// whose game time is t past the start; Until(p) / While(p) in the first later frame where p() is
// true / false; PassiveUntil(p) like Until, without keeping a still screen awake (Wake.h).
// `co_await OtherRoutine()` runs the inner routine at once and continues when it
// ends. A routine stops when its host's object is deactivated or destroyed, by StopRoutine(name)
// or StopAllRoutines(); an exception escaping a routine is logged and ends it.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>

namespace df {

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct Wait {
    int64_t frame = -1;                 // frame in which the wait began
    double until = 0;                   // game time to reach (Seconds)
    bool timed = false;
    std::function<bool()> condition;    // Until / While (already negated for While)
    bool active = false;
    bool passive = false;               // PassiveUntil: asks for no frame of its own
  };

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept {
      auto parent = h.promise().parent;
      if (parent) return parent;
      return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };

  struct promise_type {
    Wait wait;
    Handle child;                 // inner routine being awaited
    std::coroutine_handle<promise_type> parent;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Routine() = default;
  explicit Routine(Handle h) : _h(h) {}
  Routine(Routine&& o) noexcept : _h(o._h) { o._h = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Destroy();
      _h = o._h;
      o._h = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  bool Valid() const { return static_cast<bool>(_h); }
  bool Done() const { return !_h || _h.done(); }
  /// Hands the coroutine frame over (to the routine runner).
  Handle Release() {
    auto h = _h;
    _h = {};
    return h;
  }

  /// Awaiting a routine from inside another one.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
      child.promise().parent = parent;
      parent.promise().child = child;
      return child;  // run the inner routine at once
    }
    void await_resume() {
      if (!child) return;
      if (auto p = child.promise().parent) p.promise().child = {};
      if (child.promise().error) std::rethrow_exception(child.promise().error);
    }
  };
  Awaiter operator co_await() && { return Awaiter{_h}; }

 private:
  void Destroy() {
    if (_h) _h.destroy();
    _h = {};
  }
  Handle _h;
};

namespace detail {
int64_t CurrentFrame();
double CurrentGameTime();
}  // namespace detail

/// Resume in the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    auto& w = h.promise().wait;
    w = {};
    w.active = true;
    w.frame = detail::CurrentFrame();
  }
  void await_resume() const noexcept {}
};

namespace detail {
bool StepTimeLeft();
}  // namespace detail
/// One step of start-up work done: go on at once while this frame still has time for more
/// (SetStepBudget), else resume in the next frame as NextFrame does.
struct NextStep {
  bool await_ready() const noexcept { return detail::StepTimeLeft(); }
  void await_suspend(Routine::Handle h) const { NextFrame{}.await_suspend(h); }
  void await_resume() const noexcept {}
};
/// Real time a frame may spend on NextStep steps, counted from the frame's start. 0 (the
/// default) is one step per frame, the same frames every run (a fixed step, a replay).
void SetStepBudget(double seconds);
/// Called as a frame begins.
void BeginStepFrame();
/// Resume once `seconds` of game time have passed (at least one frame later).
struct Seconds {
  double seconds;
  explicit Seconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    auto& w = h.promise().wait;
    w = {};
    w.active = true;
    w.frame = detail::CurrentFrame();
    w.until = detail::CurrentGameTime() + seconds;
    w.timed = true;
  }
  void await_resume() const noexcept {}
};

namespace detail {
// GCC 12 destroys a lambda temporary of a co_await expression twice when the routine is stopped
// while it waits, so captured shared or weak pointers lose a count each time. Only predicates
// whose temporaries are harmless to destroy twice are accepted inline: captures by reference,
// `this`, plain numbers. Anything else: name the lambda first, then co_await Until(name).
template <class F>
constexpr bool SafeInlinePredicate = std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>;
}  // namespace detail

/// Resume in the first later frame in which the condition holds.
struct Until {
  std::function<bool()> condition;
  template <class F>
  explicit Until(F&& c) : condition(std::forward<F>(c)) {
    static_assert(detail::SafeInlinePredicate<F>,
                  "Until: name a predicate that captures by value before awaiting it (see Routine.h)");
  }
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    auto& w = h.promise().wait;
    w = {};
    w.active = true;
    w.frame = detail::CurrentFrame();
    w.condition = std::move(condition);
  }
  void await_resume() const noexcept {}
};

/// Like Until, but the wait asks for no frame of its own (Wake.h): for a condition that only
/// input or what other frames do can change, so a still screen may sleep while it waits.
struct PassiveUntil : Until {
  using Until::Until;
  void await_suspend(Routine::Handle h) {
    Until::await_suspend(h);
    h.promise().wait.passive = true;
  }
};

/// Resume in the first later frame in which the condition no longer holds.
struct While {
  std::function<bool()> condition;
  template <class F>
  explicit While(F&& c) : condition(std::forward<F>(c)) {
    static_assert(detail::SafeInlinePredicate<F>,
                  "While: name a predicate that captures by value before awaiting it (see Routine.h)");
  }
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    auto& w = h.promise().wait;
    w = {};
    w.active = true;
    w.frame = detail::CurrentFrame();
    w.condition = [c = std::move(condition)] { return !c(); };
  }
  void await_resume() const noexcept {}
};

class Component;

/// Identifies one started routine (for StopRoutine); 0 = none.
using RoutineId = uint64_t;

/// The main loop's list of running routines.
class RoutineRunner {
 public:
  /// Runs the routine up to its first wait and keeps it if it is not done.
  static RoutineId Start(Component* host, Routine routine, std::string name);
  static void Stop(RoutineId id);
  static void StopNamed(const Component* host, const std::string& name);
  static void StopAll(const Component* host);
  static bool IsRunning(RoutineId id);
  /// Routines still running on a host.
  static int Count(const Component* host);
  static int Count();
  /// Resumes every routine whose wait is over (once per frame).
  static void Tick();
  /// Game time at which a waiting routine needs a frame: now for one waiting for the next frame
  /// or on a condition, the earliest end of the timed waits, else Wake::NEVER.
  static double NextWake();
  /// Destroys every routine (engine reset).
  static void Clear();
};

}  // namespace df
