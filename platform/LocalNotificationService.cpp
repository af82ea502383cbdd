/*
 * Forwards each call to the scheduler that Platform holds at that moment and keeps no state here,
 * so a newly installed service is used from the next call on.
 */
#include "platform/LocalNotifications.h"
#include "platform/Platform.h"

namespace df {

void LocalNotificationService::CancelAllLocalNotification() { Platform::Notifications().CancelAllLocalNotification(); }

void LocalNotificationService::AddNotification(int id, const std::string& title, const std::string& message,
                                               ILocalNotifications::Delay delay, Color color,
                                               const std::string& soundName) {
  Platform::Notifications().AddNotification(id, title, message, delay, color, soundName);
}

void LocalNotificationService::RemoveNotification(int id) { Platform::Notifications().RemoveNotification(id); }

// Keep the installed service in place while a Batch lives: the destructor looks it up again, and a
// swap would send EndChanges to an object that never got BeginChanges.
LocalNotificationService::Batch::Batch() { Platform::Notifications().BeginChanges(); }
LocalNotificationService::Batch::~Batch() { Platform::Notifications().EndChanges(); }

}  // namespace df
