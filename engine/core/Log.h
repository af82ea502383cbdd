#pragma once
// The game's debug log: two levels, information and error. Lines go to every sink; the
// default sink writes to stderr. Tests install a LogCapture to read what was logged.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace df {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  /// Adds a sink; the returned id removes it again.
  using Sink = std::function<void(const LogLine&)>;
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
  /// Whether lines also go to stderr (on by default; the game turns it off with --log quiet runs).
  static void SetConsole(bool on);
  /// Appends every line to a file as "I text" / "E text"; false when the file cannot be opened.
  static bool OpenFile(const std::string& path);
  static void CloseFile();
};

/// Records every line logged while it lives (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const { return _lines; }
  /// True when some line of that level contains the text.
  bool Contains(std::string_view text, LogLevel level) const;
  bool ContainsInfo(std::string_view text) const { return Contains(text, LogLevel::Info); }
  bool ContainsError(std::string_view text) const { return Contains(text, LogLevel::Error); }
  int ErrorCount() const;
  void Clear() { _lines.clear(); }

 private:
  int _sink;
  std::vector<LogLine> _lines;
};

}  // namespace df
