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

/// The whole file; none when it is missing (error left empty) or unreadable (error filled).
std::optional<std::string> Read(const std::filesystem::path& path, std::string* error);

}  // namespace df::files
