#include "platform/desktop/DesktopUrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/core/Log.h"
#include "platform/Platform.h"
#include "platform/desktop/DesktopAppInfo.h"

extern char** environ;

namespace df {

bool IsOpenableUrl(const std::string& url) {
  if (url.empty()) return false;
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (size_t i = 1; i < url.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (c == ':') return true;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

DesktopUrlOpener::DesktopUrlOpener(Spawner spawner, std::optional<std::string> marketWebAddress)
    : _spawner(spawner ? std::move(spawner) : Spawner(&DesktopUrlOpener::SpawnDetached)),
      _marketWebAddress(std::move(marketWebAddress)) {}

std::string DesktopUrlOpener::DesktopUrl(const std::string& url, const std::string& marketWebAddress) {
  const std::string scheme = MARKET_SCHEME;
  if (marketWebAddress.empty() || url.compare(0, scheme.size(), scheme) != 0) return url;
  return marketWebAddress + url.substr(scheme.size());
}

bool DesktopUrlOpener::OpenURL(const std::string& requested) {
  if (!_marketWebAddress && requested.rfind(MARKET_SCHEME, 0) == 0)
    _marketWebAddress = PlatformSetting(Platform::App().ReadOnlyDataPath(), MARKET_WEB_SETTING, "");
  const std::string url = DesktopUrl(requested, _marketWebAddress.value_or(""));
  if (!IsOpenableUrl(url)) {
    Log::Error("Refused to open a malformed URL (empty, control characters or no scheme)");
    return false;
  }
  if (!_spawner({"xdg-open", url})) {
    Log::Error("Could not start xdg-open for " + url);
    return false;
  }
  Log::Info("Open URL " + url);
  return true;
}

bool DesktopUrlOpener::SpawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) return false;
  // Reap it so it does not linger as a zombie; xdg-open hands over and exits quickly.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace df
