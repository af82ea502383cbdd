#pragma once
// Small file helpers for everything the game keeps on disk. Writes go through a temp file and a rename so
// a crash mid-write never leaves a half-written file behind.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace df::files {

/// Replaces `path` with `content` atomically (temp file in the same folder, fsync, rename).
/// False with `error` filled when any step fails; the old file is then untouched.
bool WriteAtomic(const std::filesystem::path& path, std::string_view content, std::string* error);

/// Creates `path` with `content` only when it does not exist yet, atomically: a racing
/// writer either wins or sees ours. False when the file already existed or on failure.
bool CreateExclusive(const std::filesystem::path& path, std::string_view content, std::string* error);

/// Creates `path` and its missing parents, each new folder 0700 whatever the umask, as the
/// XDG rules ask of a data folder. True when `path` is a folder afterwards.
bool CreateDirectories(const std::filesystem::path& path, std::string* error);

/// Creates `path` empty with mode 0600 when it is missing, so a log or an event file never
/// starts out readable by others; an existing file keeps its mode.
bool CreatePrivateFile(const std::filesystem::path& path, std::string* error);

/// Takes an advisory lock on `path` (made 0600 when missing; opened for reading only in a
/// read-only folder) for as long as the returned descriptor stays open; give it back with
/// Unlock. -1 when the lock cannot be had, with `heldElsewhere` set when another process holds
/// it, else `error` filled.
int TryLock(const std::filesystem::path& path, bool* heldElsewhere, std::string* error);
void Unlock(int fd);

/// Small data files of ours stay far below this; anything bigger is not ours.
constexpr size_t DEFAULT_MAX_READ = 1 << 20;

/// The whole file; none when it is missing (error left empty) or unreadable (error filled).
/// Only a regular file of at most `maxBytes` is read: a FIFO, a device or a folder in its place
/// is refused at once instead of blocking or filling memory.
std::optional<std::string> Read(const std::filesystem::path& path, std::string* error,
                                size_t maxBytes = DEFAULT_MAX_READ);

}  // namespace df::files
