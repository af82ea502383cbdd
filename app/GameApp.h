#pragma once
// The game program: command line, services, scenes and the main loop.
namespace df {

/// Runs the game; returns the process exit code (2 for a bad command line).
int RunGame(int argc, char** argv);

}  // namespace df
