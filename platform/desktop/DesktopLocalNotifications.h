#pragma once
// The desktop cannot raise notifications, so it keeps the schedule: a JSON file in the data
// folder listing each notification with its due time as absolute wall-clock time. Tools and
// tests read it back with Scheduled().
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/LocalNotifications.h"

namespace df {

/// One entry of the schedule.
struct ScheduledNotification {
  int id = 0;
  std::string title;
  std::string message;
  /// When it is due (wall clock).
  std::chrono::system_clock::time_point due;
  Color color;
  std::string soundName;
};

class DesktopLocalNotifications final : public ILocalNotifications {
 public:
  /// The wall clock; replaceable so tests get fixed due times.
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  /// Name of the schedule file in the data folder.
  static constexpr const char* FILE_NAME = "notifications.json";

  /// Keeps the file in `dataDir`; empty = Platform::App().PersistentDataPath() at each call.
  explicit DesktopLocalNotifications(std::string dataDir = {}, Clock clock = {});

  void CancelAllLocalNotification() override;
  void AddNotification(int id, const std::string& title, const std::string& message, Delay delay, Color color,
                       const std::string& soundName) override;
  void RemoveNotification(int id) override;
  /// Inside a batch the schedule is read once, changed in memory and written once at the end.
  void BeginChanges() override;
  void EndChanges() override;
  /// Times the schedule file was written by this object (tests count them).
  int WriteCount() const { return _writes; }

  /// The schedule as stored, in the order entries were first added. A damaged file reads as empty.
  std::vector<ScheduledNotification> Scheduled() const;
  /// Full path of the schedule file.
  std::filesystem::path FilePath() const;

 private:
  void Store(const std::vector<ScheduledNotification>& list);
  std::vector<ScheduledNotification> Current() const;

  std::string _dataDir;
  Clock _clock;
  int _writes = 0;
  int _batchDepth = 0;
  bool _batchDirty = false;
  std::vector<ScheduledNotification> _batch;
};

}  // namespace df
