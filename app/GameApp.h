#pragma once
// The game program: command line, services, scenes and the main loop. Tests drive the same
// object in-process: Init, then Step frame by frame, then Shutdown.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "app/Options.h"
#include "engine/render/PixelImage.h"

namespace df {

class SdlBackend;

class GameApp {
 public:
  GameApp();
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  /// Sets up the services and loads the game scene. False, with the reason, when it cannot.
  bool Init(const Options& options, std::string* error);
  /// Runs one frame (1/60 s under the fixed step, else the time since the last frame).
  void Step();
  /// The window was closed or the game asked to quit.
  bool QuitRequested() const;
  /// After a frame: the screen did not change and nothing moves, plays or waits on the next
  /// frame. A windowed run then sleeps until input or the next timed wake-up.
  bool Still() const;
  /// The window or headless surface the game draws on (tests look at what it drew).
  SdlBackend& Backend();
  /// The options the game runs with (a replay's recording fills in its own).
  const Options& RunOptions() const { return _options; }
  /// Frames run so far.
  int64_t FrameCount() const { return _frames; }
  /// What the screen shows now.
  PixelImage Capture() const;
  /// Screenshots that could not be written.
  int Failures() const { return _failures; }
  /// Quit callbacks, then every object goes; services are reset.
  void Shutdown();

 private:
  /// Waits out the frame's slot; when nothing needs the next frame, sleeps until something does.
  void Pace(std::chrono::steady_clock::time_point frameStart);
  bool IdleAllowed() const;
  /// --startup-time: notes the first frame, and at the first frame that takes input prints the
  /// figures and quits.
  void ReportStartup();
  /// Game time at which the next frame is needed (Wake::Next, or now while a pointer is held).
  static double NextFrameDue();
  struct Impl;
  std::unique_ptr<Impl> _impl;
  Options _options;
  int64_t _frames = 0;
  int _failures = 0;
  bool _running = false;
};

/// Resolves every font the game's font settings name (missing ones are logged once, by name).
void CheckFonts();

/// Runs the game from a command line; returns the exit code (2 for a bad command line).
int RunGame(int argc, char** argv);

}  // namespace df
