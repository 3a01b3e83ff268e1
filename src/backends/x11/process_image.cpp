#include "backends/x11/process_image.h"

#include <unistd.h>

#include <array>
#include <string>

namespace pelune {

std::optional<std::string> process_image_path(long pid) {
  if (pid <= 0) return std::nullopt;
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::array<char, IMAGE_PATH_BUFFER> buffer{};
  const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
  // readlink does not terminate: a result that fills the buffer may have been cut.
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

}  // namespace pelune
