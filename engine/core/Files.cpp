/*
 * Reads and writes whole files. Both writers first put the full content into a synced temp file,
 * then give it its final name in one step: rename to replace, link to create only. Failures come
 * back through the return value, with text built from errno in the optional error.
 */
#include "engine/core/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace df::files {
namespace {

std::string ErrnoText(const std::string& what, const std::filesystem::path& p) {
  return what + " " + p.string() + ": " + std::strerror(errno);
}

// Unique per process and call, so two writers never share a temp file.
std::filesystem::path TempNameFor(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  // For save.json in process 42, the first call gives save.json.tmp.42.0.
  auto name = path.filename().string() + ".tmp." + std::to_string(::getpid()) + "." +
              std::to_string(counter.fetch_add(1));
  // The same folder is needed because rename and link do not work across file systems.
  return path.parent_path() / name;
}

// Writes and syncs a fresh temp file next to `path`; returns its name or empty on failure.
std::filesystem::path WriteTemp(const std::filesystem::path& path, std::string_view content,
                                std::string* error) {
  auto tmp = TempNameFor(path);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = ErrnoText("cannot create", tmp);
    return {};
  }
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    // A signal came before any byte was written, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    // Zero also counts as failure, so the loop cannot spin without progress.
    if (n <= 0) {
      // The text is made before close and unlink, which could change errno.
      if (error) *error = ErrnoText("cannot write", tmp);
      ::close(fd);
      ::unlink(tmp.c_str());
      return {};
    }
    // write may take only part of the data; the loop goes on with the rest.
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    if (error) *error = ErrnoText("cannot flush", tmp);
    ::unlink(tmp.c_str());
    return {};
  }
  return tmp;
}

}  // namespace

bool WriteAtomic(const std::filesystem::path& path, std::string_view content, std::string* error) {
  auto tmp = WriteTemp(path, content, error);
  if (tmp.empty()) return false;
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    if (error) *error = ErrnoText("cannot replace", path);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool CreateExclusive(const std::filesystem::path& path, std::string_view content, std::string* error) {
  auto tmp = WriteTemp(path, content, error);
  if (tmp.empty()) return false;
  // link() refuses to replace an existing name, unlike rename().
  bool ok = ::link(tmp.c_str(), path.c_str()) == 0;
  // An empty error tells the caller that the file already existed. errno is read here, before
  // unlink can change it.
  if (!ok && error) *error = errno == EEXIST ? std::string() : ErrnoText("cannot create", path);
  ::unlink(tmp.c_str());
  return ok;
}

std::optional<std::string> Read(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = ErrnoText("cannot open", path);
    return std::nullopt;
  }
  std::ostringstream ss;
  // An empty file sets the fail bit on ss, not on in, so the result is an empty string and not
  // none.
  ss << in.rdbuf();
  if (in.bad()) {
    if (error) *error = ErrnoText("cannot read", path);
    return std::nullopt;
  }
  return ss.str();
}

}  // namespace df::files
