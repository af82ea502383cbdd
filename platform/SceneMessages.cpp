/*
 * Turns a message addressed by names into a call on a live scene object, telling the two ways it
 * can fail apart in the log while the caller sees false for both.
 */
#include "platform/SceneMessages.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace df {

bool DeliverSceneMessage(const std::string& object, const std::string& method, const std::string& message) {
  GameObject* target = GameObject::Find(object);
  if (!target) {
    Log::Error("Message " + method + " dropped: no active scene object named '" + object + "'");
    return false;
  }
  if (!target->SendMessage(method, message)) {
    Log::Error("Message dropped: no component of '" + object + "' has a method " + method);
    return false;
  }
  return true;
}

}  // namespace df
