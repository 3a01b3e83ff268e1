#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace pelune {

// Room for the path of a process's executable, terminator included; a longer path gives none.
inline constexpr std::size_t IMAGE_PATH_BUFFER = 260;

// The executable path of a process (the target of /proc/PID/exe); nullopt when the process is
// gone, not ours to inspect, or its path does not fit IMAGE_PATH_BUFFER.
std::optional<std::string> process_image_path(long pid);

}  // namespace pelune
