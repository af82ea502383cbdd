/*
 * Stands in for the web by holding each request until a test or a script supplies its result. Get
 * stores the request and its callback at the same index, Complete moves that callback into the
 * ready queue with a result, and Poll runs it.
 */
#include "platform/fakes/FakeWebRequests.h"

namespace df {

void FakeWebRequests::Script(const std::string& url, WebResult result) { _scripts[url] = std::move(result); }

void FakeWebRequests::ScriptDefault(std::optional<WebResult> result) { _default = std::move(result); }

bool FakeWebRequests::Complete(size_t index, WebResult result) {
  // Completed entries stay in the list, so indexes do not shift, and this check keeps a moved-out
  // callback from being queued twice.
  if (index >= requests.size() || requests[index].completed) return false;
  requests[index].completed = true;
  _ready.emplace_back(std::move(_callbacks[index]), std::move(result));
  return true;
}

size_t FakeWebRequests::CompleteAll(const WebResult& result) {
  size_t n = 0;
  for (size_t i = 0; i < requests.size(); ++i) n += Complete(i, result);
  return n;
}

size_t FakeWebRequests::PendingCount() const {
  size_t n = 0;
  for (const auto& r : requests) n += !r.completed;
  return n;
}

WebResult FakeWebRequests::Ok(std::string body) { return WebResult{true, 200, {}, std::move(body)}; }

WebResult FakeWebRequests::Failure(std::string error) { return WebResult{false, 0, std::move(error), {}}; }

void FakeWebRequests::Get(const std::string& url, double timeoutSeconds, Callback callback) {
  requests.push_back({url, timeoutSeconds, false});
  _callbacks.push_back(std::move(callback));
  // Both vectors are filled before this point because Complete indexes them.
  if (auto it = _scripts.find(url); it != _scripts.end()) {
    Complete(requests.size() - 1, it->second);
  } else if (_default) {
    Complete(requests.size() - 1, *_default);
  }
}

void FakeWebRequests::Poll() {
  std::deque<std::pair<Callback, WebResult>> ready;
  // A Get made by a callback fills the emptied queue and is answered at the next Poll at the
  // earliest.
  ready.swap(_ready);
  for (auto& [callback, result] : ready) {
    if (callback) callback(result);
  }
}

}  // namespace df
