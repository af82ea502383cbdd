/*
 * Registers methods and fields by name, chaining through the returned reference, and looks them up
 * as pointers into the maps.
 */
#include "platform/JavaBridge.h"

namespace df {

JavaClass& JavaClass::AddMethod(const std::string& name, Method method) {
  _methods[name] = std::move(method);
  return *this;
}

JavaClass& JavaClass::AddField(const std::string& name, Field read) {
  _fields[name] = std::move(read);
  return *this;
}

JavaClass& JavaClass::AddConstant(const std::string& name, std::string value) {
  return AddField(name, [value = std::move(value)] { return value; });
}

const JavaClass::Method* JavaClass::FindMethod(const std::string& name) const {
  auto it = _methods.find(name);
  // An entry added with an empty std::function reads as absent, since invoking it would throw
  // std::bad_function_call.
  return it == _methods.end() || !it->second ? nullptr : &it->second;
}

const JavaClass::Field* JavaClass::FindField(const std::string& name) const {
  auto it = _fields.find(name);
  return it == _fields.end() || !it->second ? nullptr : &it->second;
}

}  // namespace df
