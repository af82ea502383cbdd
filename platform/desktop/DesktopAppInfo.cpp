/*
 * Answers the game's questions about the application from values settled once in the constructor:
 * the data and assets folders, the package id and the language. Folder choice falls from explicit
 * options to environment variables, then to the user database, then to the working folder. The
 * device id is settled later, on first request: it is read from or created in the data folder,
 * then kept in memory. That path runs through PersistentDataPath(), which makes the folder before
 * the file in it is touched. Quitting just raises a flag that QuitRequested() reports.
 */
#include "platform/desktop/DesktopAppInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Files.h"

#ifndef DF_VERSION
#define DF_VERSION "0.0.0"
#endif
#ifndef DF_DEFAULT_ASSETS
// Relative, so it is looked up from the working directory of the process.
#define DF_DEFAULT_ASSETS "assets"
#endif

namespace df {
namespace {

constexpr const char* GAME_FOLDER = "doodlefix";

std::string HomeFolder(const EnvLookup& env) {
  if (auto home = env("HOME"); home && !home->empty()) return *home;
  // No HOME (services, some containers): ask the user database.
  std::string buf(16384, '\0');
  passwd pw{};
  passwd* found = nullptr;
  // A zero result with `found` still null means the user has no entry, so both are checked. The
  // strings of `pw` live in `buf`; the return copies the path into a std::string before `buf` goes
  // away.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

// 128 random bits as 32 lower-case hex digits.
std::string NewDeviceId() {
  std::random_device rd;
  static constexpr char HEX[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 4; ++i) {
    uint32_t v = rd();
    for (int k = 0; k < 8; ++k) {
      // The lowest four bits come first, so 0x1234ABCD is written as "dcba4321".
      id.push_back(HEX[v & 0xF]);
      v >>= 4;
    }
  }
  return id;
}

// Accepts more than NewDeviceId() makes: letters of either case and hyphens, up to 128 characters,
// so an id in another form, such as a hyphenated UUID, is kept.
bool IsValidDeviceId(const std::string& id) {
  if (id.empty() || id.size() > 128) return false;
  for (unsigned char c : id) {
    if (!std::isalnum(c) && c != '-') return false;
  }
  return true;
}

// Removes the newline stored after the id: "ab1\n" gives b = 0, e = 2 and the result "ab1". Text
// of whitespace alone becomes empty, which IsValidDeviceId() refuses.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::filesystem::path DefaultDataFolder(const EnvLookup& env) {
  auto xdg = env("XDG_DATA_HOME");
  // XDG: a relative value is invalid and is ignored like an unset one.
  if (xdg && !xdg->empty() && std::filesystem::path(*xdg).is_absolute())
    return std::filesystem::path(*xdg) / GAME_FOLDER;
  std::string home = HomeFolder(env);
  if (home.empty()) {
    Log::Error("No home folder: keeping the game's data in the working folder");
    // Absolute, so a later change of working directory does not move the data.
    return std::filesystem::absolute(std::filesystem::path(".") / GAME_FOLDER);
  }
  return std::filesystem::path(home) / ".local" / "share" / GAME_FOLDER;
}

std::string PlatformSetting(const std::filesystem::path& assetsDir, const std::string& key, const std::string& fallback) {
  auto path = assetsDir / DesktopAppInfo::SETTINGS_FILE;
  std::string error;
  auto text = files::Read(path, &error);
  if (!text) {
    if (!error.empty()) Log::Error("Cannot read " + path.string() + ": " + error);
    return fallback;
  }
  auto doc = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  // Also catches text that does not parse: with exceptions off, the parser returns a discarded
  // value, which is not an object.
  if (!doc.is_object()) {
    Log::Error(path.string() + " is not a JSON object; using the default " + key);
    return fallback;
  }
  auto value = doc.find(key);
  if (value == doc.end()) return fallback;
  if (!value->is_string() || value->get<std::string>().empty()) {
    Log::Error(path.string() + ": field " + key + " must be a non-empty string; using the default");
    return fallback;
  }
  return value->get<std::string>();
}

DesktopAppInfo::DesktopAppInfo(DesktopAppInfoOptions options) : _packageId(std::move(options.packageId)) {
  EnvLookup env = options.env ? options.env : ProcessEnvironment();
  std::error_code ec;
  _dataDir = options.dataDir.empty() ? DefaultDataFolder(env) : std::filesystem::absolute(options.dataDir, ec);
  // On failure absolute() returns an empty path, so the folder is put back as it was given.
  if (ec) _dataDir = options.dataDir;
  _assetsDir = options.assetsDir.empty() ? std::filesystem::path(DF_DEFAULT_ASSETS)
                                          : std::filesystem::path(options.assetsDir);
  _language = LanguageFromLocale(LocaleFromEnvironment(env));
  // Needs _assetsDir to be set already, since the settings file is looked up under it.
  if (_packageId.empty()) _packageId = PlatformSetting(_assetsDir, "packageId", DEFAULT_PACKAGE_ID);
}

std::string DesktopAppInfo::Version() const { return DF_VERSION; }
std::string DesktopAppInfo::PackageId() const { return _packageId; }

std::string DesktopAppInfo::PlatformName() const {
#if defined(__linux__)
  return "Linux";
#elif defined(__APPLE__)
  return "OSX";
#elif defined(_WIN32)
  return "Windows";
#else
  return "Desktop";
#endif
}

std::string DesktopAppInfo::SystemLanguage() const { return _language; }

std::string DesktopAppInfo::PersistentDataPath() const {
  std::string error;
  // A failure is logged and the path is still returned; callers meet the error when they use the
  // folder.
  if (!files::CreateDirectories(_dataDir, &error)) Log::Error("Cannot create the data folder: " + error);
  return _dataDir.string();
}

std::string DesktopAppInfo::ReadOnlyDataPath() const { return _assetsDir.string(); }

std::string DesktopAppInfo::DeviceUniqueIdentifier() const {
  // Held through the file work too, so two threads asking first at the same time get one id.
  std::lock_guard lock(_deviceIdMutex);
  if (_deviceId.empty()) _deviceId = LoadOrCreateDeviceId();
  return _deviceId;
}

std::string DesktopAppInfo::LoadOrCreateDeviceId() const {
  auto path = std::filesystem::path(PersistentDataPath()) / DEVICE_ID_FILE;
  std::string error;
  // Two tries: a second process may create the file between our read and our create.
  for (int attempt = 0; attempt < 2; ++attempt) {
    error.clear();
    if (auto text = files::Read(path, &error)) {
      std::string id = Trim(*text);
      if (IsValidDeviceId(id)) return id;
      Log::Error("Device id file " + path.string() + " is damaged; making a new id");
      std::string id2 = NewDeviceId();
      if (files::WriteAtomic(path, id2 + "\n", &error)) return id2;
      break;
    }
    // Reading failed for a reported reason; a file that is merely absent leaves the error empty
    // and goes on to creation.
    if (!error.empty()) break;
    std::string id = NewDeviceId();
    if (files::CreateExclusive(path, id + "\n", &error)) return id;
    // No id and no error means the file now exists, so the second pass reads the id the other
    // process stored.
    if (!error.empty()) break;
  }
  // Unwritable folder: an id for this run only, so the game still works.
  Log::Error("Cannot keep the device id in " + path.string() + ": " + error);
  return NewDeviceId();
}

void DesktopAppInfo::Quit() { _quit = true; }
bool DesktopAppInfo::QuitRequested() const { return _quit; }

}  // namespace df
