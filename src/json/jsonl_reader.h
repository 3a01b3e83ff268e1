#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace pelune {

// Reads a JSON Lines file one line at a time through an 8 KiB buffer (a longer line is still
// read whole) and calls `on_line` with each line that is not blank after trimming Unicode
// white space. The line feed, and a carriage return right before it, are dropped; the line is
// otherwise untrimmed. Reading stops at a missing file, the first read error or the first line
// that is not valid UTF-8; it never fails.
void for_each_jsonl_line(const std::filesystem::path& path,
                         const std::function<void(std::string_view line)>& on_line);

}  // namespace pelune
