#pragma once
// Local (on-device) reminder notifications, scheduled by id.
#include <chrono>
#include <string>

#include "engine/core/Math.h"

namespace df {

class ILocalNotifications {
 public:
  /// A delay in seconds; std::chrono::hours or days convert to it implicitly.
  using Delay = std::chrono::duration<double>;

  virtual ~ILocalNotifications() = default;
  /// Removes every scheduled notification.
  virtual void CancelAllLocalNotification() = 0;
  /// Schedules notification `id` to show `delay` from now; an earlier one with that id is replaced.
  /// `color` tints the icon where the device supports it; an empty `soundName` means the default sound.
  virtual void AddNotification(int id, const std::string& title, const std::string& message, Delay delay,
                               Color color, const std::string& soundName) = 0;
  /// Removes notification `id`; nothing when it is not scheduled.
  virtual void RemoveNotification(int id) = 0;
  /// Between these two, changes may be kept back and handed on together (one write of a
  /// stored schedule instead of one per call). Calls nest; the outermost end commits.
  virtual void BeginChanges() {}
  virtual void EndChanges() {}
};

/// The game's name for the scheduler: forwards to Platform::Notifications().
class LocalNotificationService {
 public:
  /// See ILocalNotifications::CancelAllLocalNotification.
  static void CancelAllLocalNotification();
  /// See ILocalNotifications::AddNotification.
  static void AddNotification(int id, const std::string& title, const std::string& message,
                              ILocalNotifications::Delay delay, Color color, const std::string& soundName);
  /// See ILocalNotifications::RemoveNotification.
  static void RemoveNotification(int id);

  /// Groups the calls made while it lives into one change of the schedule.
  class Batch {
   public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
  };
};

}  // namespace df
