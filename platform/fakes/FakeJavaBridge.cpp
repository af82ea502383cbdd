/*
 * Imitates a Java bridge by recording each call and field read, then answering from a registered
 * class or, failing that, from the scripted tables. Tasks and messages share one queue, so Poll
 * runs them in the order they were posted. A message goes through whichever hook is set at
 * delivery, not the one set when it was sent.
 */
#include "platform/fakes/FakeJavaBridge.h"

#include "platform/SceneMessages.h"

namespace df {

FakeJavaBridge::FakeJavaBridge() : _hook(&DeliverSceneMessage) {}

void FakeJavaBridge::AddClass(const std::string& className) { _plain.insert(className); }

void FakeJavaBridge::Script(const std::string& className, const std::string& method,
                            std::optional<std::string> result) {
  _results[{className, method}] = std::move(result);
}

void FakeJavaBridge::ScriptField(const std::string& className, const std::string& field, std::string value) {
  _fields[{className, field}] = std::move(value);
}

std::vector<FakeJavaBridge::Call> FakeJavaBridge::CallsTo(const std::string& method) const {
  std::vector<Call> out;
  for (const auto& c : calls) {
    if (c.method == method) out.push_back(c);
  }
  return out;
}

void FakeJavaBridge::RegisterClass(std::shared_ptr<JavaClass> cls) {
  if (cls) _real[cls->Name()] = std::move(cls);
}

// Scripted answers and field values are left in their tables.
void FakeJavaBridge::UnregisterClass(const std::string& className) {
  _real.erase(className);
  _plain.erase(className);
}

bool FakeJavaBridge::HasClass(const std::string& className) const {
  return _real.count(className) > 0 || _plain.count(className) > 0;
}

std::optional<std::string> FakeJavaBridge::CallStatic(const std::string& className, const std::string& method,
                                                      const JavaArgs& args) {
  calls.push_back({className, method, args});
  // A registered class takes precedence, and a method it lacks gives nullopt even where a script
  // exists.
  if (auto it = _real.find(className); it != _real.end()) {
    // This pointer and the copied Method stay alive through the call, even if the call unregisters
    // its own class.
    auto cls = it->second;
    if (const auto* m = cls->FindMethod(method)) return JavaClass::Method(*m)(args);
    return std::nullopt;
  }
  if (auto it = _results.find({className, method}); it != _results.end()) return it->second;
  return std::nullopt;
}

std::optional<std::string> FakeJavaBridge::GetStatic(const std::string& className, const std::string& field) {
  fieldReads.emplace_back(className, field);
  if (auto it = _real.find(className); it != _real.end()) {
    if (const auto* f = it->second->FindField(field)) return (*f)();
    return std::nullopt;
  }
  if (auto it = _fields.find({className, field}); it != _fields.end()) return it->second;
  return std::nullopt;
}

void FakeJavaBridge::RunOnUiThread(std::function<void()> task) {
  if (task) _queue.push_back(std::move(task));
}

void FakeJavaBridge::SendMessage(const std::string& object, const std::string& method,
                                 const std::string& message) {
  _queue.push_back([this, m = Message{object, method, message}] {
    delivered.push_back(m);
    // Calling a copy lets a hook replace itself while it runs. With an empty hook the message is
    // still recorded above.
    if (DeliveryHook hook = _hook) hook(m.object, m.method, m.message);
  });
}

void FakeJavaBridge::SetDeliveryHook(DeliveryHook hook) { _hook = std::move(hook); }

void FakeJavaBridge::Poll() {
  std::deque<std::function<void()>> items;
  // Swapping first means work posted by an item waits for the next Poll, so an item that reposts
  // itself cannot loop forever here.
  items.swap(_queue);
  for (auto& item : items) item();
}

}  // namespace df
