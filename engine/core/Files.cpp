#include "engine/core/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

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

bool CreateDirectories(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  if (path.empty()) {
    if (error) *error = "no folder named";
    return false;
  }
  if (std::filesystem::is_directory(path, ec)) return true;
  std::filesystem::path built;
  for (const auto& part : path) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) == 0) {
      // mkdir honours the umask only to take bits away; the mode asked for is already tight.
      continue;
    }
    if (errno == EEXIST) continue;
    if (error) *error = ErrnoText("cannot create", built);
    return false;
  }
  if (!std::filesystem::is_directory(path, ec)) {
    if (error) *error = "cannot use " + path.string() + ": not a folder";
    return false;
  }
  return true;
}

bool CreatePrivateFile(const std::filesystem::path& path, std::string* error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = ErrnoText("cannot open", path);
    return false;
  }
  ::close(fd);
  return true;
}

int TryLock(const std::filesystem::path& path, bool* heldElsewhere, std::string* error) {
  if (heldElsewhere) *heldElsewhere = false;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // In a folder that became read-only the lock file of an earlier run can still be locked.
  if (fd < 0 && (errno == EROFS || errno == EACCES)) {
    const int openErrno = errno;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) errno = openErrno;
  }
  if (fd < 0) {
    if (error) *error = ErrnoText("cannot open", path);
    return -1;
  }
  // flock belongs to the open file, so it goes with the process however the process ends.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      if (heldElsewhere) *heldElsewhere = true;
    } else if (error) {
      *error = ErrnoText("cannot lock", path);
    }
    ::close(fd);
    return -1;
  }
  return fd;
}

void Unlock(int fd) {
  if (fd >= 0) ::close(fd);
}

std::optional<std::string> Read(const std::filesystem::path& path, std::string* error, size_t maxBytes) {
  // Non-blocking, so a FIFO in the file's place cannot hang the open until a writer appears.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    if (error) *error = ErrnoText("cannot open", path);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    if (error) *error = ErrnoText("cannot read", path);
    ::close(fd);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    if (error) *error = "cannot read " + path.string() + ": not a regular file";
    ::close(fd);
    return std::nullopt;
  }
  auto tooBig = [&] {
    if (error) *error = "cannot read " + path.string() + ": larger than " + std::to_string(maxBytes) + " bytes";
    ::close(fd);
    return std::nullopt;
  };
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return tooBig();
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (error) *error = ErrnoText("cannot read", path);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (out.size() + static_cast<size_t>(n) > maxBytes) return tooBig();
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace df::files
