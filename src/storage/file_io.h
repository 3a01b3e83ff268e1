#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelune {

// The system's message for an errno value, then " (os error N)".
std::string os_error_text(int err);

// The whole file, or absent on any failure.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// Replaces `path` with `bytes` so that a reader sees the old or the new content, never a part:
// the bytes go to a new file in the same directory, reach the disk, then are renamed over it.
// A file the user may not write still fails with the system's permission error, and an existing
// file's mode is kept. `before_rename` runs between the write and the rename (tests use it to
// stop there); on failure the temporary file is removed and the old file stays as it was.
std::expected<void, std::string> write_file_atomically(
    const std::filesystem::path& path, std::string_view bytes,
    const std::function<void()>& before_rename = {});

// Appends `record` and a line feed in one write to a descriptor opened with O_APPEND (created
// when missing), so records of concurrent writers, threads or processes, never interleave.
std::expected<void, std::string> append_line(const std::filesystem::path& path,
                                             std::string_view record);

}  // namespace pelune
