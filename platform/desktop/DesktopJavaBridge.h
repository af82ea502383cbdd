#pragma once
// The bridge without a Java runtime: "Java classes" are JavaClass objects registered by name
// (the desktop stand-ins among them), and the UI thread is the main loop.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/JavaBridge.h"

namespace df {

class DesktopJavaBridge final : public IJavaBridge {
 public:
  /// Delivers messages to scene objects (DeliverSceneMessage) and registers the enabled
  /// stand-ins (JavaStandIns).
  DesktopJavaBridge();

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

  /// Tasks and messages waiting for the next Poll (any thread).
  size_t QueuedCount() const;

 private:
  // A queued message, or a UI-thread task when `task` is set; one queue keeps their order.
  struct Item {
    std::function<void()> task;
    std::string object, method, message;
  };

  std::shared_ptr<JavaClass> Find(const std::string& className, const std::string& what) const;

  std::map<std::string, std::shared_ptr<JavaClass>> _classes;
  DeliveryHook _hook;
  mutable std::mutex _queueMutex;
  std::deque<Item> _queue;
};

}  // namespace df
