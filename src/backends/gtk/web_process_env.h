#pragma once

namespace pelune {

// glibc's tunables for the web processes (set in their inherited environment at start).
inline constexpr char WEB_PROCESS_TUNABLES[] = "glibc.malloc.mmap_threshold=131072";

}  // namespace pelune
