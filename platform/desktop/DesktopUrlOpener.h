#pragma once
// Opens links with xdg-open, started directly (no shell) with the URL as one argument. A desktop
// has no store app: a "market://" link opens the store's web page instead, the configured
// address followed by the rest of the link ("market://details?id=x" -> <address>details?id=x).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/UrlOpener.h"

namespace df {

class DesktopUrlOpener final : public IUrlOpener {
 public:
  /// Starts a program from argv (argv[0] looked up in PATH); false when it could not be started.
  using Spawner = std::function<bool(const std::vector<std::string>& argv)>;

  static constexpr const char* MARKET_SCHEME = "market://";
  /// The deployment setting (PlatformSettings.json) that holds the store's web address.
  static constexpr const char* MARKET_WEB_SETTING = "marketWebAddress";

  /// Uses `spawner`, or posix_spawnp when it is empty (tests pass a recording one); store links
  /// go to `marketWebAddress` (empty: they are handed over as they are; not given: the
  /// deployment setting of the application's assets folder, read at the first store link).
  explicit DesktopUrlOpener(Spawner spawner = {}, std::optional<std::string> marketWebAddress = std::nullopt);

  /// What the desktop opens for `url`.
  static std::string DesktopUrl(const std::string& url, const std::string& marketWebAddress);

  /// Refuses URLs failing IsOpenableUrl (logged); otherwise runs "xdg-open <url>".
  bool OpenURL(const std::string& url) override;

  /// Starts argv with posix_spawnp and reaps the child in the background.
  static bool SpawnDetached(const std::vector<std::string>& argv);

 private:
  Spawner _spawner;
  std::optional<std::string> _marketWebAddress;
};

}  // namespace df
