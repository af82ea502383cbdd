/*
 * Runs GET requests on a single worker thread and gives their results back on the thread that
 * calls Poll. Get starts the worker on first use and queues a request in _incoming; the worker
 * moves it into its own map of running transfers and, when it ends, pushes the outcome to _ready,
 * which Poll empties by calling the callbacks. _mutex guards both queues, _pending and _stop.
 * _curl and _multi are set before the worker starts and stay fixed while it runs, so both threads
 * read them without the lock.
 */
#include "platform/desktop/DesktopWebRequests.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/Wake.h"

namespace df {

// The worker owns a Request from the moment it takes it from the queue.
struct DesktopWebRequests::Request {
  std::string url;
  double timeoutSeconds = 0;
  Callback callback;
  CURL* easy = nullptr;
  std::string body;
  // Zeroed, so an empty first character means libcurl gave no detail for a failure.
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

// Must report every byte as taken: libcurl treats any other count as a write error and aborts the
// transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

constexpr long MAX_REDIRECTS = 8;
constexpr double MAX_TIMEOUT_SECONDS = 365.0 * 24 * 3600;

}  // namespace

DesktopWebRequests::DesktopWebRequests(std::string library) : _library(std::move(library)) {}

DesktopWebRequests::~DesktopWebRequests() {
  // Without a worker, Start never ran or failed, so there is no multi handle to free.
  if (!_worker.joinable()) return;
  {
    std::lock_guard lock(_mutex);
    _stop = true;
  }
  // Cuts the worker's sleep short; otherwise the join could wait out the one-second poll.
  _curl->multi_wakeup(_multi);
  _worker.join();
  _curl->multi_cleanup(_multi);
}

void DesktopWebRequests::Start() {
  std::string why;
  const CurlLibrary* curl = CurlLibrary::Open(_library, &why);
  CURLM* multi = curl ? curl->multi_init() : nullptr;
  if (curl && !multi) why = "cannot start libcurl's transfers";
  if (!multi) {
    _unavailable = "Web requests are unavailable: " + why;
    Log::Error(_unavailable);
    return;
  }
  // Set only when both the library and the multi handle are there, so a null _curl tells Get that
  // requests cannot run. Both fields must be in place before the thread starts, because WorkerLoop
  // reads them at once.
  _curl = curl;
  _multi = multi;
  _worker = std::thread([this] { WorkerLoop(); });
}

void DesktopWebRequests::Get(const std::string& url, double timeoutSeconds, Callback callback) {
  std::call_once(_started, [this] { Start(); });
  if (!_curl) {
    // Answered in the next Poll, like any failure.
    {
      std::lock_guard lock(_mutex);
      _ready.push_back(Done{WebResult{false, 0, _unavailable, {}}, std::move(callback)});
      // Counted although nothing was started, because Poll subtracts every result it takes.
      ++_pending;
    }
    Wake::Post();
    return;
  }
  auto req = std::make_unique<Request>();
  req->url = url;
  req->timeoutSeconds = timeoutSeconds;
  req->callback = std::move(callback);
  {
    std::lock_guard lock(_mutex);
    _incoming.push_back(std::move(req));
    // Counted under the same lock as the push, so the worker cannot finish a request before it is
    // counted.
    ++_pending;
  }
  _curl->multi_wakeup(_multi);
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
    // Lowered before the callbacks run, so PendingCount called inside one no longer includes this
    // batch.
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
  const CurlLibrary& curl = *_curl;
  CURLM* multi = _multi;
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
      // Requests still in _incoming are dropped with the object and never get an answer.
      if (_stop) break;
      incoming.swap(_incoming);
    }
    for (auto& req : incoming) {
      CURL* easy = curl.easy_init();
      if (!easy) {
        finish(std::move(req), WebResult{false, 0, "Cannot start a web request", {}});
        continue;
      }
      req->easy = easy;
      curl.easy_setopt(easy, CURLOPT_URL, req->url.c_str());
      curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);  // required with threads
      curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
      curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
      curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
      curl.easy_setopt(easy, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
      curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendBody);
      curl.easy_setopt(easy, CURLOPT_WRITEDATA, &req->body);
      curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, req->errorBuffer);
      // Zero, negative, infinite and NaN timeouts set no limit. Rounding up keeps tiny values
      // alive: 0.0004 s is 0.4 ms and becomes 1 ms, whereas 0 would mean no timeout to libcurl.
      if (req->timeoutSeconds > 0 && std::isfinite(req->timeoutSeconds)) {
        // Capped at a year, so the conversion to curl's long milliseconds cannot overflow.
        long ms = static_cast<long>(std::ceil(std::min(req->timeoutSeconds, MAX_TIMEOUT_SECONDS) * 1000.0));
        curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, ms < 1 ? 1L : ms);
      }
      curl.multi_add_handle(multi, easy);
      // Only the pointer moves; the Request stays where it is, so the body and errorBuffer
      // addresses given to libcurl remain valid.
      running.emplace(easy, std::move(req));
    }

    int stillRunning = 0;
    curl.multi_perform(multi, &stillRunning);

    int queued = 0;
    while (CURLMsg* msg = curl.multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      // Copied out now, because the message does not survive curl_multi_remove_handle.
      CURLcode code = msg->data.result;
      auto it = running.find(easy);
      curl.multi_remove_handle(multi, easy);
      if (it == running.end()) {
        curl.easy_cleanup(easy);
        continue;
      }
      std::unique_ptr<Request> req = std::move(it->second);
      running.erase(it);

      WebResult result;
      // Stays 0 when the transfer ended before any response arrived.
      long status = 0;
      curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      result.httpStatus = static_cast<int>(status);
      if (code != CURLE_OK) {
        result.error = curl.easy_strerror(code);
        if (req->errorBuffer[0]) result.error += std::string(": ") + req->errorBuffer;
      } else if (status >= 400) {
        result.error = "HTTP " + std::to_string(status);
      } else {
        result.ok = true;
      }
      // Handed over on failure too, so a 404 gives "HTTP 404" together with the server's error
      // page.
      result.body = std::move(req->body);
      // Comes before the Request is destroyed, since libcurl may write to errorBuffer until the
      // handle is cleaned up.
      curl.easy_cleanup(easy);
      req->easy = nullptr;
      finish(std::move(req), std::move(result));
    }

    // Sleeps until a socket is ready, a transfer timer fires or Get/the destructor wakes us.
    curl.multi_poll(multi, nullptr, 0, 1000, nullptr);
  }

  // The handles have to leave the multi handle here, before the destructor frees it after the
  // join.
  for (auto& [easy, req] : running) {
    curl.multi_remove_handle(multi, easy);
    curl.easy_cleanup(easy);
  }
}

}  // namespace df
