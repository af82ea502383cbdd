#pragma once
// Web GET over libcurl. One worker thread drives every transfer at once (curl's multi
// interface), so a slow server never holds up another request or the main thread. Finished
// results wait in a queue until Poll() runs their callbacks on the main thread.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/WebRequests.h"

namespace df {

class DesktopWebRequests final : public IWebRequests {
 public:
  /// Starts the worker thread.
  DesktopWebRequests();
  /// Stops the worker; transfers still running are abandoned and their callbacks never run.
  ~DesktopWebRequests() override;
  DesktopWebRequests(const DesktopWebRequests&) = delete;
  DesktopWebRequests& operator=(const DesktopWebRequests&) = delete;

  /// Only http and https URLs are fetched (redirects included); others fail in the callback.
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

  void* _multi = nullptr;  // CURLM*, kept out of the header
  std::thread _worker;
  mutable std::mutex _mutex;
  std::deque<std::unique_ptr<Request>> _incoming;
  std::deque<Done> _ready;
  size_t _pending = 0;
  bool _stop = false;
};

}  // namespace df
