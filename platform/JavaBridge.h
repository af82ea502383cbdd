#pragma once
// The bridge to Java-side code (the publisher's library on a phone). The game finds a class by
// name, calls its static methods by name with string arguments and reads its static fields;
// the Java side answers with messages to a named scene object's method, carrying one string.
// Messages and UI-thread tasks are queued from any thread and run on the main thread in Poll()
// (called by Platform::PumpMainThread), in the order they were queued.
//
// Delivery goes through a hook; by default it is DeliverSceneMessage (SceneMessages.h), which
// finds the active scene object by name and calls its component's method. On the desktop a
// "Java class" is a JavaClass object registered here (see desktop/JavaStandIns.h).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace df {

/// Arguments of a static call, in order.
using JavaArgs = std::vector<std::string>;

/// A C++ object standing in for a Java class: named static methods and static fields.
class JavaClass {
 public:
  /// A static method; returns none for a method that returns nothing.
  using Method = std::function<std::optional<std::string>(const JavaArgs& args)>;
  /// Reads a static field's current value.
  using Field = std::function<std::string()>;

  /// A class called `name` (a dotted Java name, e.g. "com.example.Bridge").
  explicit JavaClass(std::string name) : _name(std::move(name)) {}

  /// The class name as registered.
  const std::string& Name() const { return _name; }
  /// Adds or replaces static method `name`.
  JavaClass& AddMethod(const std::string& name, Method method);
  /// Adds or replaces static field `name` read through `read`.
  JavaClass& AddField(const std::string& name, Field read);
  /// Adds or replaces static field `name` with a fixed value.
  JavaClass& AddConstant(const std::string& name, std::string value);

  /// The method called `name`, or null.
  const Method* FindMethod(const std::string& name) const;
  /// The field called `name`, or null.
  const Field* FindField(const std::string& name) const;

 private:
  std::string _name;
  std::map<std::string, Method> _methods;
  std::map<std::string, Field> _fields;
};

class IJavaBridge {
 public:
  /// Finds scene object `object` and calls its `method` with `message` (set by the engine).
  using DeliveryHook =
      std::function<void(const std::string& object, const std::string& method, const std::string& message)>;

  virtual ~IJavaBridge() = default;

  /// Makes a class findable by its name, replacing one of the same name (desktop stand-ins, tests).
  virtual void RegisterClass(std::shared_ptr<JavaClass> cls) = 0;
  /// Removes a registered class; nothing when there is none.
  virtual void UnregisterClass(const std::string& className) = 0;
  /// Whether a class of that name exists (false where there is no Java runtime).
  virtual bool HasClass(const std::string& className) const = 0;

  /// Calls a static method. None when it returns nothing or the call failed; an unknown class
  /// or method is logged as an error.
  virtual std::optional<std::string> CallStatic(const std::string& className, const std::string& method,
                                                const JavaArgs& args = {}) = 0;
  /// Reads a static field; none (and a logged error) for an unknown class or field.
  virtual std::optional<std::string> GetStatic(const std::string& className, const std::string& field) = 0;

  /// Runs `task` on the UI thread; on the desktop that is the main loop, in the next Poll().
  virtual void RunOnUiThread(std::function<void()> task) = 0;
  /// From the Java side, any thread: queues `message` for `object`.`method`, delivered in Poll().
  virtual void SendMessage(const std::string& object, const std::string& method, const std::string& message) = 0;
  /// Replaces where queued messages are delivered; an empty function drops them (logged).
  virtual void SetDeliveryHook(DeliveryHook hook) = 0;

  /// Runs the tasks and delivers the messages queued before this call (main thread). Work queued
  /// while it runs waits for the next call. Messages without a hook are logged and dropped.
  virtual void Poll() = 0;
};

}  // namespace df
