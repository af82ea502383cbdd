#pragma once
// Running a program the way a player or a script would: through the shell, output captured.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace df::test {

struct RunResult {
  int code = -1;       // exit code; -1 when the program did not exit normally
  std::string output;  // stdout and stderr
};

/// `s` as one single-quoted shell word.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

/// Runs a shell command line and waits for it.
inline RunResult Shell(const std::string& cmd) {
  RunResult r;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace df::test
