#pragma once
// Opens links with xdg-open, started directly (no shell) with the URL as one argument.
#include <functional>
#include <string>
#include <vector>

#include "platform/UrlOpener.h"

namespace df {

class DesktopUrlOpener final : public IUrlOpener {
 public:
  /// Starts a program from argv (argv[0] looked up in PATH); false when it could not be started.
  using Spawner = std::function<bool(const std::vector<std::string>& argv)>;

  /// Uses `spawner`, or posix_spawnp when it is empty (tests pass a recording one).
  explicit DesktopUrlOpener(Spawner spawner = {});

  /// Refuses URLs failing IsOpenableUrl (logged); otherwise runs "xdg-open <url>".
  bool OpenURL(const std::string& url) override;

  /// Starts argv with posix_spawnp and reaps the child in the background.
  static bool SpawnDetached(const std::vector<std::string>& argv);

 private:
  Spawner _spawner;
};

}  // namespace df
