#pragma once
// Application facts on a desktop: version from the build, language from the locale, the
// player's files under the XDG data folder, a device id generated once per installation.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/Platform.h"
#include "platform/SystemLanguage.h"

namespace df {

/// Creation options, filled from the command line (--data-dir, --assets) and deployment settings.
struct DesktopAppInfoOptions {
  /// Folder for the player's files; empty = the XDG data folder of the game.
  std::string dataDir{};
  /// Folder of the shipped assets; empty = the assets folder of the source tree.
  std::string assetsDir{};
  /// Package identifier reported to the game (store links); empty = the deployment setting
  /// "packageId" of <assets>/Settings/PlatformSettings.json, else DEFAULT_PACKAGE_ID.
  std::string packageId{};
  /// Where environment variables are read; empty = the process environment.
  EnvLookup env{};
};

/// The game's data folder by the XDG rules: $XDG_DATA_HOME/doodlefix when that is set to an
/// absolute path, else $HOME/.local/share/doodlefix (empty or relative values count as unset).
std::filesystem::path DefaultDataFolder(const EnvLookup& env);

/// A text field of the deployment settings (<assets>/Settings/PlatformSettings.json); `fallback`
/// when the file or the field is missing, and logged when either is damaged.
std::string PlatformSetting(const std::filesystem::path& assetsDir, const std::string& key, const std::string& fallback);

class DesktopAppInfo final : public IAppInfo {
 public:
  /// The package identifier when the deployment sets none.
  static constexpr const char* DEFAULT_PACKAGE_ID = "com.doodlefix.game";
  /// Deployment settings file, relative to the assets folder.
  static constexpr const char* SETTINGS_FILE = "Settings/PlatformSettings.json";
  /// Name of the file in the data folder that keeps the device id.
  static constexpr const char* DEVICE_ID_FILE = "device_id";

  /// Resolves the folders and the language now; creates nothing until asked.
  explicit DesktopAppInfo(DesktopAppInfoOptions options = {});

  std::string Version() const override;
  std::string PackageId() const override;
  std::string PlatformName() const override;
  std::string SystemLanguage() const override;
  std::string DeviceUniqueIdentifier() const override;
  std::string PersistentDataPath() const override;
  std::string ReadOnlyDataPath() const override;
  void Quit() override;
  bool QuitRequested() const override;

 private:
  std::string LoadOrCreateDeviceId() const;

  std::filesystem::path _dataDir;
  std::filesystem::path _assetsDir;
  std::string _packageId;
  std::string _language;
  std::atomic<bool> _quit{false};
  mutable std::mutex _deviceIdMutex;
  mutable std::string _deviceId;
};

}  // namespace df
