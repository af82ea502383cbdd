#pragma once
// Web requests for tests: nothing goes to the network. Every Get is recorded and stays pending
// until the test completes it (or a scripted response answers it); as with the real service,
// callbacks run only inside Poll().
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/WebRequests.h"

namespace df {

class FakeWebRequests final : public IWebRequests {
 public:
  /// One recorded Get.
  struct Request {
    std::string url;
    double timeoutSeconds = 0;
    /// Completed (its callback ran or is queued for the next Poll).
    bool completed = false;
  };
  /// Every Get, in order.
  std::vector<Request> requests;

  /// Every later Get of `url` is answered with `result` at the next Poll.
  void Script(const std::string& url, WebResult result);
  /// Every later Get of a URL without a script is answered with `result`; none = left pending.
  void ScriptDefault(std::optional<WebResult> result);

  /// Completes request `index` (of `requests`) with `result`; its callback runs at the next Poll.
  /// False when there is no such request or it was completed already.
  bool Complete(size_t index, WebResult result);
  /// Completes every pending request with `result`; returns how many.
  size_t CompleteAll(const WebResult& result);
  /// Requests not completed yet.
  size_t PendingCount() const;

  /// A ready-made answer: status 200 with `body`.
  static WebResult Ok(std::string body = "");
  /// A ready-made failure without an answer (error text `error`).
  static WebResult Failure(std::string error = "Couldn't connect to server");

  void Get(const std::string& url, double timeoutSeconds, Callback callback) override;
  void Poll() override;

 private:
  std::vector<Callback> _callbacks;  // parallel to `requests`
  std::deque<std::pair<Callback, WebResult>> _ready;
  std::map<std::string, WebResult> _scripts;
  std::optional<WebResult> _default;
};

}  // namespace df
