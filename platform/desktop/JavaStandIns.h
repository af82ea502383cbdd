#pragma once
// Desktop stand-ins for Java-side libraries (the publisher's ad library): C++ classes that take
// a Java class's place on the bridge. A stand-in registers a factory under its class name, at
// start-up or from a static initialiser; every DesktopJavaBridge created afterwards registers
// the classes those factories make. Turning stand-ins off (a command-line switch) leaves the
// bridge without them, which is the "no Java library" path of a phone without the library.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/JavaBridge.h"

namespace df {

class JavaStandIns {
 public:
  /// Makes the class; called once per bridge, so each bridge gets fresh state.
  using Factory = std::function<std::shared_ptr<JavaClass>()>;

  /// Adds or replaces the stand-in for `className`.
  static void Register(const std::string& className, Factory factory);
  /// Removes the stand-in for `className`; nothing when there is none.
  static void Unregister(const std::string& className);
  /// Whether bridges created from now on get the stand-ins (on by default).
  static void SetEnabled(bool enabled);
  static bool Enabled();
  /// Class names with a stand-in, sorted.
  static std::vector<std::string> Names();
  /// Registers every stand-in's class on `bridge` (nothing when disabled). A factory that
  /// returns null or a class of another name is logged and skipped.
  static void InstallInto(IJavaBridge& bridge);
};

}  // namespace df

/// Registers a stand-in from a static initialiser: DF_REGISTER_JAVA_STANDIN("com.x.Bridge", MakeFn).
#define DF_REGISTER_JAVA_STANDIN_CAT2(a, b) a##b
#define DF_REGISTER_JAVA_STANDIN_CAT(a, b) DF_REGISTER_JAVA_STANDIN_CAT2(a, b)
#define DF_REGISTER_JAVA_STANDIN(className, factory)                                              \
  static const bool DF_REGISTER_JAVA_STANDIN_CAT(df_java_standin_, __LINE__) = [] {              \
    ::df::JavaStandIns::Register(className, factory);                                            \
    return true;                                                                                 \
  }()
