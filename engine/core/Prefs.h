#pragma once
// The engine's key-value preference store of integers ("LevelCounts", "FirstPlay"). Every
// change is written at once, atomically (temporary file, then rename), to one JSON file.
// An unreadable file is logged and read as an empty store; it is replaced on the next write.
#include <cstdint>
#include <string>

namespace df {

class Prefs {
 public:
  /// Uses the file (prefs.json in the data folder); loads what it holds.
  static void Open(const std::string& filePath);
  /// Forgets everything in memory and the file name (tests).
  static void Close();

  static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
  static void SetInt(const std::string& key, int32_t value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  /// Writes the store now; false when the file could not be written (logged).
  static bool Save();
};

}  // namespace df
