#include "storage/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace pelune {
namespace {

std::expected<void, std::string> os_failure() { return std::unexpected(os_error_text(errno)); }

// Writes all bytes, retrying after interruptions and short writes.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Opens a new file beside `target` with mode 0666 less the umask.
int create_temp_beside(const std::filesystem::path& target, std::filesystem::path& temp) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 rng{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = target.parent_path() /
           ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
            std::to_string(counter++) + "-" + std::to_string(rng()));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::string os_error_text(int err) {
  char buf[256];
  const char* msg = ::strerror_r(err, buf, sizeof buf);
  return std::string(msg) + " (os error " + std::to_string(err) + ")";
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                       std::string_view bytes,
                                                       const std::function<void()>& before_rename) {
  // A symbolic link stays in place: the file it points to is the one replaced.
  std::error_code ec;
  std::filesystem::path target = path;
  if (std::filesystem::is_symlink(path, ec)) {
    const auto resolved = std::filesystem::weakly_canonical(path, ec);
    if (!ec) target = resolved;
  }

  // Writing in place would fail on a file the user may not write (or a directory); so must this.
  std::optional<mode_t> kept_mode;
  const int existing = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (existing >= 0) {
    struct stat st {};
    if (::fstat(existing, &st) == 0) kept_mode = st.st_mode & 07777;
    ::close(existing);
  } else if (errno != ENOENT) {
    return os_failure();
  }

  std::filesystem::path temp;
  const int fd = create_temp_beside(target, temp);
  if (fd < 0) return os_failure();
  const auto fail = [&](int err) -> std::expected<void, std::string> {
    ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(os_error_text(err));
  };
  if (kept_mode && ::fchmod(fd, *kept_mode) != 0) return fail(errno);
  if (!write_all(fd, bytes)) return fail(errno);
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(os_error_text(err));
  }
  if (before_rename) before_rename();
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(os_error_text(err));
  }
  // The new name reaches the disk with its directory; a failure here changes nothing visible.
  const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

std::expected<void, std::string> append_line(const std::filesystem::path& path,
                                             std::string_view record) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return os_failure();
  std::string line;
  line.reserve(record.size() + 1);
  line.append(record);
  line.push_back('\n');
  std::size_t written = 0;
  bool ok = true;
  while (written < line.size()) {
    const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  const int err = errno;
  if (!ok && written > 0) {
    // A full disk can take part of the line; the stub would swallow the next record, so cut it
    // off again unless another writer has appended since.
    struct stat st {};
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end >= static_cast<off_t>(written) && ::fstat(fd, &st) == 0 && st.st_size == end)
      (void)::ftruncate(fd, end - static_cast<off_t>(written));
  }
  ::close(fd);
  if (!ok) return std::unexpected(os_error_text(err));
  return {};
}

}  // namespace pelune
