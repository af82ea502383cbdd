#include "platform/desktop/DesktopUrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

#include "engine/core/Log.h"
#include "platform/Platform.h"
#include "platform/desktop/DesktopAppInfo.h"

extern char** environ;

namespace df {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// local@domain and nothing else: no second address, no header smuggled in before the '?'.
bool PlainAddress(std::string_view a) {
  const size_t at = a.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 == a.size() || a.find('@', at + 1) != std::string_view::npos)
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(a[i]);
    const bool local = i < at;
    if (i == at || std::isalnum(c) || c == '.' || c == '-' || (local && (c == '_' || c == '+' || c == '%'))) continue;
    return false;
  }
  return true;
}

// A mail link to one plain address whose only headers are a subject and a body: a handler
// would attach files or add recipients for others.
bool PlainMailLink(std::string_view rest) {
  const size_t q = rest.find('?');
  if (!PlainAddress(rest.substr(0, q))) return false;
  if (q == std::string_view::npos) return true;
  std::string_view query = rest.substr(q + 1);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::string key = Lower(pair.substr(0, pair.find('=')));
    if (key != "subject" && key != "body") return false;
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
  }
  return true;
}

}  // namespace

bool IsOpenableUrl(const std::string& url) {
  if (url.empty()) return false;
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  const size_t colon = url.find(':');
  if (colon == std::string::npos) return false;
  const std::string scheme = Lower(std::string_view(url).substr(0, colon));
  const std::string_view rest = std::string_view(url).substr(colon + 1);
  // Web pages, the contact mail and the store page; a file, a script or another program's
  // scheme is nothing the game links to.
  if (scheme == "https" || scheme == "http") return rest.size() > 2 && rest.substr(0, 2) == "//";
  if (scheme == "market") return !rest.empty();
  if (scheme == "mailto") return PlainMailLink(rest);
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
  // The opener gets standard input, output and error, and none of the game's files or sockets,
  // whether or not they were opened close-on-exec.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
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
