#pragma once
// Scenes by build index (0 the loading scene, 1 the game scene). A scene is a JSON asset
// ("Scenes/Game") or a function that builds it. Loading replaces the active scene at the end
// of the frame; objects marked DontDestroyOnLoad stay.
#include <functional>
#include <memory>
#include <string>

namespace df {

class Scene;

/// A background scene load. progress climbs to 0.9 while the scene is read and stays there
/// while allowSceneActivation is false; once allowed, the scene replaces the active one at the
/// end of a frame, progress becomes 1 and isDone true.
struct SceneLoadOperation {
  int buildIndex = -1;
  float progress = 0.f;
  bool isDone = false;
  bool allowSceneActivation = true;
};

class SceneManager {
 public:
  /// A scene read from a JSON scene asset.
  static void Register(int buildIndex, const std::string& name, const std::string& assetPath);
  /// A scene made by code (tests, tools); it runs with the new scene active.
  static void Register(int buildIndex, const std::string& name, std::function<void(Scene&)> build);
  static void ClearRegistrations();

  /// Replaces the active scene at the end of this frame.
  static void LoadScene(int buildIndex);
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex);
  static int ActiveSceneIndex();
  /// The build index of the scene registered under `name`, or -1.
  static int BuildIndexOf(const std::string& name);
  static std::string ActiveSceneName();

  /// With `wait` set, a background load whose activation is due waits for its read instead of
  /// slipping to a later frame, so a fixed-step run shows the same frames every time. Off by
  /// default: a real window never stalls on a slow disk.
  static void SetWaitForReads(bool wait);

  /// Called by the main loop at the end of every frame.
  static void EndOfFrame();
};

}  // namespace df
