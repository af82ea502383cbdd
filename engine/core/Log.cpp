#include "engine/core/Log.h"

#include "engine/core/Files.h"

#include <cstdio>
#include <iostream>
#include <map>

namespace df {
namespace {
struct LogState {
  std::map<int, Log::Sink> sinks;
  int nextId = 1;
  bool console = true;
  std::FILE* file = nullptr;  // close-on-exec: a program the game starts gets no log
  std::string filePath;
  bool fileFailed = false;  // told once on standard error
};
LogState& State() {
  // Never freed: objects may still be torn down during static destruction.
  static LogState* s = new LogState();
  return *s;
}
}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
  auto& s = State();
  const char tag = level == LogLevel::Info ? 'I' : 'E';
  // Text from outside (SQLite's verdicts, parser messages) may span lines; each line keeps the
  // tag, so the log stays one entry a line.
  size_t start = 0;
  do {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (s.console) std::fprintf(stderr, "%c %.*s\n", tag, static_cast<int>(line.size()), line.data());
    if (s.file) std::fprintf(s.file, "%c %.*s\n", tag, static_cast<int>(line.size()), line.data());
    start = end == std::string_view::npos ? text.size() + 1 : end + 1;
  } while (start <= text.size());
  if (s.file) {
    if ((std::fflush(s.file) != 0 || std::ferror(s.file)) && !s.fileFailed) {
      s.fileFailed = true;
      std::fprintf(stderr, "doodlefix: cannot write the log file '%s'; log lines go to standard error only\n",
                   s.filePath.c_str());
    }
    std::clearerr(s.file);
  }
  if (s.sinks.empty()) return;
  LogLine line{level, std::string(text)};
  // Over a copy: a sink may remove itself.
  auto sinks = s.sinks;
  for (auto& [id, sink] : sinks) sink(line);
}

int Log::AddSink(Sink sink) {
  auto& s = State();
  // Ids count up and are not reused, so an old id can't remove a newer sink. The map's key order
  // also makes sinks run in the order they were added.
  int id = s.nextId++;
  s.sinks.emplace(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) { State().sinks.erase(id); }
void Log::SetConsole(bool on) { State().console = on; }

bool Log::OpenFile(const std::string& path) {
  auto& s = State();
  Log::CloseFile();
  s.filePath = path;
  s.fileFailed = false;
  if (!files::CreatePrivateFile(path, nullptr)) return false;
  s.file = std::fopen(path.c_str(), "ae");
  return s.file != nullptr;
}

void Log::CloseFile() {
  auto& s = State();
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
}

LogCapture::LogCapture() {
  _sink = Log::AddSink([this](const LogLine& line) { _lines.push_back(line); });
}

LogCapture::~LogCapture() { Log::RemoveSink(_sink); }

bool LogCapture::Contains(std::string_view text, LogLevel level) const {
  for (auto& l : _lines)
    if (l.level == level && l.text.find(text) != std::string::npos) return true;
  return false;
}

int LogCapture::ErrorCount() const {
  int n = 0;
  for (auto& l : _lines) n += l.level == LogLevel::Error;
  return n;
}

}  // namespace df
