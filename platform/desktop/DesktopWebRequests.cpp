#include "platform/desktop/DesktopWebRequests.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/core/Wake.h"

namespace df {

// The worker owns a Request from the moment it takes it from the queue.
struct DesktopWebRequests::Request {
  std::string url;
  double timeoutSeconds = 0;
  Callback callback;
  CURL* easy = nullptr;
  std::string body;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

void GlobalInitOnce() {
  // curl_global_init is not thread-safe; every service instance goes through here.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

constexpr long MAX_REDIRECTS = 8;
constexpr double MAX_TIMEOUT_SECONDS = 365.0 * 24 * 3600;

}  // namespace

DesktopWebRequests::DesktopWebRequests() {
  GlobalInitOnce();
  _multi = curl_multi_init();
  _worker = std::thread([this] { WorkerLoop(); });
}

DesktopWebRequests::~DesktopWebRequests() {
  {
    std::lock_guard lock(_mutex);
    _stop = true;
  }
  curl_multi_wakeup(static_cast<CURLM*>(_multi));
  _worker.join();
  curl_multi_cleanup(static_cast<CURLM*>(_multi));
}

void DesktopWebRequests::Get(const std::string& url, double timeoutSeconds, Callback callback) {
  auto req = std::make_unique<Request>();
  req->url = url;
  req->timeoutSeconds = timeoutSeconds;
  req->callback = std::move(callback);
  {
    std::lock_guard lock(_mutex);
    _incoming.push_back(std::move(req));
    ++_pending;
  }
  curl_multi_wakeup(static_cast<CURLM*>(_multi));
}

void DesktopWebRequests::Poll() {
  {
    // Most frames have no results: leave before making a queue (a deque allocates when made).
    std::lock_guard lock(_mutex);
    if (_ready.empty()) return;
  }
  std::deque<Done> ready;
  {
    std::lock_guard lock(_mutex);
    ready.swap(_ready);
    _pending -= ready.size();
  }
  // Outside the lock: a callback may start another request.
  for (auto& d : ready) {
    if (d.callback) d.callback(d.result);
  }
}

size_t DesktopWebRequests::ReadyCount() const {
  std::lock_guard lock(_mutex);
  return _ready.size();
}

size_t DesktopWebRequests::PendingCount() const {
  std::lock_guard lock(_mutex);
  return _pending;
}

void DesktopWebRequests::WorkerLoop() {
  auto* multi = static_cast<CURLM*>(_multi);
  std::map<CURL*, std::unique_ptr<Request>> running;

  // Results are handed over without logging: the log belongs to the main thread.
  auto finish = [&](std::unique_ptr<Request> req, WebResult result) {
    {
      std::lock_guard lock(_mutex);
      _ready.push_back(Done{std::move(result), std::move(req->callback)});
    }
    Wake::Post();  // an idle main loop hands it over now
  };

  for (;;) {
    std::deque<std::unique_ptr<Request>> incoming;
    {
      std::lock_guard lock(_mutex);
      if (_stop) break;
      incoming.swap(_incoming);
    }
    for (auto& req : incoming) {
      CURL* easy = curl_easy_init();
      if (!easy) {
        finish(std::move(req), WebResult{false, 0, "Cannot start a web request", {}});
        continue;
      }
      req->easy = easy;
      curl_easy_setopt(easy, CURLOPT_URL, req->url.c_str());
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);  // required with threads
      curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendBody);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &req->body);
      curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, req->errorBuffer);
      if (req->timeoutSeconds > 0 && std::isfinite(req->timeoutSeconds)) {
        // Capped at a year, so the conversion to curl's long milliseconds cannot overflow.
        long ms = static_cast<long>(std::ceil(std::min(req->timeoutSeconds, MAX_TIMEOUT_SECONDS) * 1000.0));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, ms < 1 ? 1L : ms);
      }
      curl_multi_add_handle(multi, easy);
      running.emplace(easy, std::move(req));
    }

    int stillRunning = 0;
    curl_multi_perform(multi, &stillRunning);

    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      CURLcode code = msg->data.result;
      auto it = running.find(easy);
      curl_multi_remove_handle(multi, easy);
      if (it == running.end()) {
        curl_easy_cleanup(easy);
        continue;
      }
      std::unique_ptr<Request> req = std::move(it->second);
      running.erase(it);

      WebResult result;
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      result.httpStatus = static_cast<int>(status);
      if (code != CURLE_OK) {
        result.error = curl_easy_strerror(code);
        if (req->errorBuffer[0]) result.error += std::string(": ") + req->errorBuffer;
      } else if (status >= 400) {
        result.error = "HTTP " + std::to_string(status);
      } else {
        result.ok = true;
      }
      result.body = std::move(req->body);
      curl_easy_cleanup(easy);
      req->easy = nullptr;
      finish(std::move(req), std::move(result));
    }

    // Sleeps until a socket is ready, a transfer timer fires or Get/the destructor wakes us.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }

  for (auto& [easy, req] : running) {
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
  }
}

}  // namespace df
