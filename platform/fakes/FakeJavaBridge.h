#pragma once
// The Java bridge for tests: classes exist when the test says so, every static call and field
// read is recorded with its arguments, answers are scripted, and messages and UI-thread tasks
// wait for Poll() like on the real bridge. Registered JavaClass objects are called for real.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/JavaBridge.h"

namespace df {

class FakeJavaBridge final : public IJavaBridge {
 public:
  /// Delivers messages to scene objects (DeliverSceneMessage) until another hook is set.
  FakeJavaBridge();

  /// One recorded static call.
  struct Call {
    std::string className;
    std::string method;
    JavaArgs args;
    bool operator==(const Call&) const = default;
  };
  /// One message sent through SendMessage, as delivered (or not) by Poll.
  struct Message {
    std::string object;
    std::string method;
    std::string message;
    bool operator==(const Message&) const = default;
  };

  /// Every CallStatic, in order (also calls to classes that do not exist).
  std::vector<Call> calls;
  /// Every GetStatic as (class, field), in order.
  std::vector<std::pair<std::string, std::string>> fieldReads;
  /// Every message that Poll handed to the delivery hook (or would have, without one).
  std::vector<Message> delivered;

  /// Makes a class exist without behaviour: its calls are recorded and answered from Script.
  void AddClass(const std::string& className);
  /// The answer of a static method of a class added with AddClass (default: nothing).
  void Script(const std::string& className, const std::string& method, std::optional<std::string> result);
  /// The value of a static field of a class added with AddClass.
  void ScriptField(const std::string& className, const std::string& field, std::string value);
  /// Calls recorded for one method name.
  std::vector<Call> CallsTo(const std::string& method) const;

  void RegisterClass(std::shared_ptr<JavaClass> cls) override;
  void UnregisterClass(const std::string& className) override;
  bool HasClass(const std::string& className) const override;
  std::optional<std::string> CallStatic(const std::string& className, const std::string& method,
                                        const JavaArgs& args = {}) override;
  std::optional<std::string> GetStatic(const std::string& className, const std::string& field) override;
  void RunOnUiThread(std::function<void()> task) override;
  void SendMessage(const std::string& object, const std::string& method, const std::string& message) override;
  void SetDeliveryHook(DeliveryHook hook) override;
  void Poll() override;

 private:
  std::set<std::string> _plain;
  std::map<std::string, std::shared_ptr<JavaClass>> _real;
  std::map<std::pair<std::string, std::string>, std::optional<std::string>> _results;
  std::map<std::pair<std::string, std::string>, std::string> _fields;
  std::deque<std::function<void()>> _queue;
  DeliveryHook _hook;
};

}  // namespace df
