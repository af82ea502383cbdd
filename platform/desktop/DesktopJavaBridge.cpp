#include "platform/desktop/DesktopJavaBridge.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Wake.h"
#include "platform/SceneMessages.h"
#include "platform/desktop/JavaStandIns.h"

namespace df {

DesktopJavaBridge::DesktopJavaBridge() : _hook(&DeliverSceneMessage) { JavaStandIns::InstallInto(*this); }

// A null class is ignored, and a class registered under a name already in use replaces the earlier
// one.
void DesktopJavaBridge::RegisterClass(std::shared_ptr<JavaClass> cls) {
  if (!cls) return;
  auto name = cls->Name();
  _classes[name] = std::move(cls);
}

void DesktopJavaBridge::UnregisterClass(const std::string& className) { _classes.erase(className); }

bool DesktopJavaBridge::HasClass(const std::string& className) const { return _classes.count(className) > 0; }

// The text in what serves the log alone, to show which call or field was wanted.
std::shared_ptr<JavaClass> DesktopJavaBridge::Find(const std::string& className, const std::string& what) const {
  auto it = _classes.find(className);
  if (it == _classes.end()) {
    Log::Error("Java class not found: " + className + " (" + what + ")");
    return nullptr;
  }
  return it->second;
}

std::optional<std::string> DesktopJavaBridge::CallStatic(const std::string& className, const std::string& method,
                                                         const JavaArgs& args) {
  // Held by a copy: the method may unregister its own class.
  auto cls = Find(className, "call " + method);
  if (!cls) return std::nullopt;
  const JavaClass::Method* m = cls->FindMethod(method);
  if (!m) {
    Log::Error("Java method not found: " + className + "." + method);
    return std::nullopt;
  }
  // A Java exception does not cross the bridge: it is logged and the call returns nothing.
  // The method runs from a copy, so it may replace itself or drop its class.
  try {
    // The pointer m leads into the class's own table, and changing that table from inside the
    // running method could destroy the function being executed.
    JavaClass::Method run = *m;
    return run(args);
  } catch (const std::exception& e) {
    Log::Error("Java call " + className + "." + method + " failed: " + e.what());
  }
  return std::nullopt;
}

// An empty result can mean an unknown class, an unknown field or a reader that threw; the log
// tells which.
std::optional<std::string> DesktopJavaBridge::GetStatic(const std::string& className, const std::string& field) {
  auto cls = Find(className, "field " + field);
  if (!cls) return std::nullopt;
  const JavaClass::Field* f = cls->FindField(field);
  if (!f) {
    Log::Error("Java field not found: " + className + "." + field);
    return std::nullopt;
  }
  try {
    return (*f)();
  } catch (const std::exception& e) {
    Log::Error("Java field " + className + "." + field + " failed: " + e.what());
  }
  return std::nullopt;
}

void DesktopJavaBridge::RunOnUiThread(std::function<void()> task) {
  if (!task) return;
  {
    std::lock_guard lock(_queueMutex);
    _queue.push_back(Item{std::move(task), {}, {}, {}});
  }
  Wake::Post();
}

void DesktopJavaBridge::SendMessage(const std::string& object, const std::string& method,
                                    const std::string& message) {
  {
    std::lock_guard lock(_queueMutex);
    _queue.push_back(Item{nullptr, object, method, message});
  }
  Wake::Post();  // an idle main loop delivers it now
}

// An empty hook is allowed: Poll then logs each message as dropped, while tasks still run.
void DesktopJavaBridge::SetDeliveryHook(DeliveryHook hook) { _hook = std::move(hook); }

// Items that a running Poll has already taken out are not counted.
size_t DesktopJavaBridge::QueuedCount() const {
  std::lock_guard lock(_queueMutex);
  return _queue.size();
}

void DesktopJavaBridge::Poll() {
  {
    // Most frames bring nothing: leave before making a queue (a deque allocates when made).
    std::lock_guard lock(_queueMutex);
    if (_queue.empty()) return;
  }
  std::deque<Item> items;
  {
    std::lock_guard lock(_queueMutex);
    items.swap(_queue);
  }
  // One failing task or handler must not take the rest of the queue with it.
  for (auto& item : items) {
    try {
      if (item.task) {
        item.task();
      } else if (_hook) {
        DeliveryHook hook = _hook;  // a handler may set another hook
        hook(item.object, item.method, item.message);
      } else {
        Log::Error("Java message to " + item.object + "." + item.method + " dropped: nothing receives messages");
      }
    } catch (const std::exception& e) {
      Log::Error(std::string(item.task ? "UI-thread task" : "Java message to " + item.object + "." + item.method) +
                 " failed: " + e.what());
    }
  }
}

}  // namespace df
