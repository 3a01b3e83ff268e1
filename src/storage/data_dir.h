#pragma once

#include <filesystem>
#include <optional>

namespace pelune {

// Folder name of the application data directory (the application identifier).
inline constexpr const char* APP_DATA_FOLDER = "com.pelune.breathing";

// $XDG_DATA_HOME (or $HOME/.local/share when that is unset, empty or relative) joined with
// APP_DATA_FOLDER, created with its missing parents (mode 0700) on every call. Absent when it
// cannot be resolved or created.
std::optional<std::filesystem::path> app_data_dir();

}  // namespace pelune
