#pragma once
// How messages from the Java side reach the game: they name a scene object and a method and
// carry one string. The object is the first active one of that name (GameObject::Find); each of
// its components sees the message through Component::OnMessage, and a component exposes its
// string-taking methods by listing them in a MessageMethods table:
//
//   bool OnMessage(const std::string& method, const std::string& arg) override {
//     static const MessageMethods<Bridge> METHODS{{"AndroidCallGame", &Bridge::AndroidCallGame}};
//     return METHODS.Call(*this, method, arg);
//   }
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace df {

/// Sends `message` to `method` of the first active scene object named `object` (main thread).
/// An unknown object, or a method no component of it handles, is logged as an error and the
/// message dropped. True when a component handled it. This is the bridges' default delivery.
bool DeliverSceneMessage(const std::string& object, const std::string& method, const std::string& message);

/// A component's message methods by name: each takes the message's one string.
template <class Self>
class MessageMethods {
 public:
  using Method = void (Self::*)(const std::string& argument);

  MessageMethods(std::initializer_list<std::pair<const char*, Method>> methods) {
    for (const auto& [name, method] : methods) _methods.emplace_back(name, method);
  }

  /// Calls the method called `name` on `self`; false when there is none of that name.
  bool Call(Self& self, const std::string& name, const std::string& argument) const {
    for (const auto& [n, method] : _methods) {
      if (n == name) {
        (self.*method)(argument);
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<std::pair<std::string, Method>> _methods;
};

}  // namespace df
