#pragma once
// HTTP GET that never blocks the main thread: the request runs in the background and its
// callback runs on the main thread during Poll() (called by Platform::PumpMainThread).
#include <functional>
#include <string>

namespace df {

/// Outcome of one GET.
struct WebResult {
  /// The server answered with a status below 400.
  bool ok = false;
  /// HTTP status of the answer; 0 when no answer arrived.
  int httpStatus = 0;
  /// Why the request failed ("Timeout was reached: ...", "HTTP 404"); empty when ok.
  std::string error;
  /// The answer's body (also for error statuses).
  std::string body;
};

class IWebRequests {
 public:
  using Callback = std::function<void(const WebResult&)>;

  virtual ~IWebRequests() = default;
  /// Starts a GET of `url` and returns at once; `timeoutSeconds` <= 0 (or not a finite number)
  /// means no limit.
  /// `callback` runs exactly once, inside a later Poll(), unless the service is destroyed first.
  virtual void Get(const std::string& url, double timeoutSeconds, Callback callback) = 0;
  /// Runs the callbacks of requests that finished since the last call (main thread).
  virtual void Poll() = 0;
};

}  // namespace df
