/*
 * Hooks the level designer into a running game and checks a level by running the game program
 * again as a child. StartLevelDesigner hands the designer the level's file path and a callback;
 * that callback enters CheckOneLevel, which blocks until the child has closed its output and
 * exited, then returns the lines that matter.
 */
#include "app/DesignLevel.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "gameplay/GameController.h"
#include "gameplay/LevelDesigner.h"

extern char** environ;

namespace df {

std::string CheckOneLevel(const std::string& game, const std::string& assetName) {
  // The checker builds levels in worlds of its own: it runs beside the game, not inside it. No
  // shell: the assets path is one argument whatever it holds.
  const std::string assets = Assets::Root().string();
  std::vector<std::string> args = {game, "--assets", assets, "--check-levels"};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must stay unchanged until the spawn is
  // done.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return "cannot run the level checker (no pipe)";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, game.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go before the read loop: while it is open, read would wait instead
  // of reporting end of file.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return "cannot run the level checker";
  }
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  // Reaped after the reading: a child with more output than the pipe holds would block on its
  // write while this waited for it.
  waitpid(pid, &status, 0);
  // Its lines about this level (the verdict, warnings, errors) and the closing count.
  std::istringstream lines(text);
  std::string line, result;
  while (std::getline(lines, line))
    if (line.find(assetName) != std::string::npos || line.rfind("Checked ", 0) == 0) result += line + "\n";
  if (!result.empty()) result.pop_back();
  return result.empty() ? "the level checker said nothing" : result;
}

void StartLevelDesigner(int32_t levelNumber, const std::string& game) {
  const std::string asset = GameController::LevelAssetName(levelNumber);
  GameObject* obj = GameObject::Create("LevelDesigner");
  obj->DontDestroyOnLoad();
  auto* designer = obj->AddComponent<LevelDesigner>();
  designer->levelFile = (Assets::Root() / "Levels" / (asset + ".json")).string();
  // Copies of both strings, since the callback runs after this function's locals are gone.
  designer->runChecker = [game, asset] { return CheckOneLevel(game, asset); };
}

}  // namespace df
