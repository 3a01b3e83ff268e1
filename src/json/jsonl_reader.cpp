/*
 * Reads a file in blocks, cuts them at line feeds and passes each finished line through deliver,
 * which checks it and calls the callback. A line inside one block is passed as a view of the
 * buffer, without a copy; one that spans blocks is gathered in pending first. Either way the view
 * is gone after the callback returns.
 */
#include "json/jsonl_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "json/utf8.h"

namespace pelune {
namespace {

constexpr std::size_t BUFFER_SIZE = 8 * 1024;

// Answers false when reading must stop.
bool deliver(std::string_view line, bool ended_by_newline,
             const std::function<void(std::string_view)>& on_line) {
  // A last line without a line feed keeps its carriage return.
  if (ended_by_newline && line.ends_with('\r')) line.remove_suffix(1);
  if (!is_valid_utf8(line)) return false;
  if (trim_unicode_whitespace(line).empty()) return true;
  on_line(line);
  return true;
}

}  // namespace

void for_each_jsonl_line(const std::filesystem::path& path,
                         const std::function<void(std::string_view line)>& on_line) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buffer[BUFFER_SIZE];
  std::string pending;  // the start of a line that crosses the end of the buffer
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      // A signal interrupted the read before any data came, so it is tried again.
      if (errno == EINTR) continue;
      break;
    }
    if (got == 0) {
      // The file ended without a line feed; the rest still counts as a line. After a read error it
      // is dropped instead.
      if (!pending.empty()) deliver(pending, false, on_line);
      break;
    }
    const char* start = buffer;
    const char* const end = buffer + got;
    bool keep_going = true;
    while (keep_going) {
      const char* nl = static_cast<const char*>(std::memchr(start, '\n', end - start));
      if (!nl) {
        pending.append(start, end);
        break;
      }
      if (pending.empty()) {
        keep_going = deliver(std::string_view(start, nl - start), true, on_line);
      } else {
        pending.append(start, nl);
        keep_going = deliver(pending, true, on_line);
        // Must be emptied, or the next line would be joined to this one.
        pending.clear();
      }
      start = nl + 1;
    }
    if (!keep_going) break;
  }
  ::close(fd);
}

}  // namespace pelune
