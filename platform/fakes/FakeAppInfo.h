#pragma once
// Application facts for tests: every fact is a public field, and the data folder is a fresh
// temporary folder removed again with the fake.
#include <string>

#include "platform/Platform.h"

namespace df {

class FakeAppInfo final : public IAppInfo {
 public:
  /// Makes a fresh temporary data folder.
  FakeAppInfo();
  /// Removes the temporary data folder and everything in it.
  ~FakeAppInfo() override;
  FakeAppInfo(const FakeAppInfo&) = delete;
  FakeAppInfo& operator=(const FakeAppInfo&) = delete;

  std::string version = "1.0";
  std::string packageId = "com.doodlefix.game";
  std::string platformName = "Android";
  std::string systemLanguage = "English";
  std::string deviceId = "test-device-0001";
  /// The temporary folder; may be pointed elsewhere (then nothing is removed there).
  std::string dataPath;
  /// The source tree's assets folder.
  std::string readOnlyPath;
  bool quitRequested = false;
  /// How many times Quit() was called.
  int quitCalls = 0;

  std::string Version() const override { return version; }
  std::string PackageId() const override { return packageId; }
  std::string PlatformName() const override { return platformName; }
  std::string SystemLanguage() const override { return systemLanguage; }
  std::string DeviceUniqueIdentifier() const override { return deviceId; }
  std::string PersistentDataPath() const override { return dataPath; }
  std::string ReadOnlyDataPath() const override { return readOnlyPath; }
  void Quit() override {
    quitRequested = true;
    ++quitCalls;
  }
  bool QuitRequested() const override { return quitRequested; }

 private:
  std::string _tempDir;
};

}  // namespace df
