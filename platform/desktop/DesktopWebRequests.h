#pragma once
// Web GET over libcurl. One worker thread drives every transfer at once (curl's multi
// interface), so a slow server never holds up another request or the main thread. Finished
// results wait in a queue until Poll() runs their callbacks on the main thread. The library and
// the worker come with the first request: a game that asks for nothing loads neither.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/WebRequests.h"
#include "platform/desktop/CurlLibrary.h"

namespace df {

class DesktopWebRequests final : public IWebRequests {
 public:
  /// `library`: the libcurl file opened on the first request. When it cannot be opened, every
  /// request fails in its callback (the reason is logged once), as a network failure would.
  explicit DesktopWebRequests(std::string library = CurlLibrary::DEFAULT_FILE);
  /// Stops the worker; transfers still running are abandoned and their callbacks never run.
  ~DesktopWebRequests() override;
  DesktopWebRequests(const DesktopWebRequests&) = delete;
  DesktopWebRequests& operator=(const DesktopWebRequests&) = delete;

  /// Only http and https URLs are fetched (redirects included); others fail in the callback.
  /// Called on the main thread (or from a callback).
  void Get(const std::string& url, double timeoutSeconds, Callback callback) override;
  void Poll() override;

  /// Requests finished and waiting for the next Poll (any thread).
  size_t ReadyCount() const;
  /// Requests started and not yet delivered by Poll (any thread).
  size_t PendingCount() const;

 private:
  struct Request;
  struct Done {
    WebResult result;
    Callback callback;
  };

  void WorkerLoop();
  /// Opens the library and starts the worker (the first Get).
  void Start();

  std::string _library;
  std::once_flag _started;
  const CurlLibrary* _curl = nullptr;  // null until started, or when the library is missing
  std::string _unavailable;            // why requests fail without trying
  CURLM* _multi = nullptr;
  std::thread _worker;
  mutable std::mutex _mutex;
  std::deque<std::unique_ptr<Request>> _incoming;
  std::deque<Done> _ready;
  size_t _pending = 0;
  bool _stop = false;
};

}  // namespace df
