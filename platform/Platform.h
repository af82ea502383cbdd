#pragma once
// Operating-system services the game reaches through interfaces, so a phone build can plug in
// its own and tests can plug in recording fakes. Platform::Install sets the implementations;
// until then the desktop ones are used. Every service is used from the main thread only;
// work finished elsewhere (web replies, messages from the Java side) waits in a queue until
// the main loop calls PumpMainThread once per frame.
//
// Interfaces: IAppInfo is declared here; the others live in UrlOpener.h, Haptics.h,
// LocalNotifications.h, WebRequests.h and JavaBridge.h. Desktop versions are in desktop/,
// recording fakes for tests in fakes/. Bridge messages reach scene components as described in
// SceneMessages.h; desktop stand-ins for Java libraries register in desktop/JavaStandIns.h.
#include <memory>
#include <string>

namespace df {

class IAppInfo;
class IUrlOpener;
class IHaptics;
class ILocalNotifications;
class IWebRequests;
class IJavaBridge;

class Platform {
 public:
  static IAppInfo& App();
  static IUrlOpener& Url();
  static IHaptics& Haptics();
  static ILocalNotifications& Notifications();
  static IWebRequests& Web();
  static IJavaBridge& Java();

  /// Replace one service; the previous one is destroyed. Passing null restores the desktop one.
  static void Install(std::unique_ptr<IAppInfo> s);
  static void Install(std::unique_ptr<IUrlOpener> s);
  static void Install(std::unique_ptr<IHaptics> s);
  static void Install(std::unique_ptr<ILocalNotifications> s);
  static void Install(std::unique_ptr<IWebRequests> s);
  static void Install(std::unique_ptr<IJavaBridge> s);
  /// Back to the desktop services (tests).
  static void ResetAll();

  /// Runs, on the calling (main) thread, what background work and the Java side queued up:
  /// finished web requests' callbacks, then bridge messages and UI-thread tasks. The main loop
  /// calls it once per frame among its begin-frame hooks; services not yet created are skipped.
  static void PumpMainThread();
};

/// Facts about the application and the device.
class IAppInfo {
 public:
  virtual ~IAppInfo() = default;
  /// Version of the build, e.g. "0.1.0".
  virtual std::string Version() const = 0;
  /// Package identifier (a setting of the deployment).
  virtual std::string PackageId() const = 0;
  /// "Android", "Linux", ...
  virtual std::string PlatformName() const = 0;
  /// The system language as a language name: "English", "German", "ChineseSimplified", ...
  virtual std::string SystemLanguage() const = 0;
  /// Stable for one installation (kept in the persistent data folder on the desktop).
  virtual std::string DeviceUniqueIdentifier() const = 0;
  /// Folder for the player's files (user.db, prefs); exists after the call.
  virtual std::string PersistentDataPath() const = 0;
  /// Folder of read-only shipped data (the assets folder).
  virtual std::string ReadOnlyDataPath() const = 0;
  /// Ask the main loop to end after the current frame.
  virtual void Quit() = 0;
  virtual bool QuitRequested() const = 0;
};

}  // namespace df
