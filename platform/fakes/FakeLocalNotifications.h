#pragma once
// Records scheduler calls in order and keeps the resulting schedule by id.
#include <map>
#include <string>
#include <vector>

#include "platform/LocalNotifications.h"

namespace df {

class FakeLocalNotifications final : public ILocalNotifications {
 public:
  /// One recorded call; for CancelAll only `kind` is set, for Remove also `id`.
  struct Call {
    enum Kind { CancelAll, Add, Remove } kind = CancelAll;
    int id = 0;
    std::string title;
    std::string message;
    Delay delay{0};
    Color color;
    std::string soundName;
  };
  /// Every call, in order.
  std::vector<Call> calls;
  /// What is scheduled now, by id (the Add call that scheduled it).
  std::map<int, Call> scheduled;

  void CancelAllLocalNotification() override {
    Call c{};
    c.kind = Call::CancelAll;
    calls.push_back(c);
    scheduled.clear();
  }
  void AddNotification(int id, const std::string& title, const std::string& message, Delay delay, Color color,
                       const std::string& soundName) override {
    Call c{Call::Add, id, title, message, delay, color, soundName};
    calls.push_back(c);
    scheduled[id] = c;
  }
  void RemoveNotification(int id) override {
    Call c{};
    c.kind = Call::Remove;
    c.id = id;
    calls.push_back(c);
    scheduled.erase(id);
  }
};

}  // namespace df
