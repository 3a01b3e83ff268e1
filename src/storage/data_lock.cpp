#include "storage/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>
#include <utility>

#include "storage/data_dir.h"

namespace pelune {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto RETRY_GAP = std::chrono::milliseconds(10);

// Close-on-exec: a child that inherited the descriptor (a web process, a launched browser) would
// go on holding the lock after the program ended.
int open_lock_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // A folder that is read-only still has a lock file to lock if one was made before.
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  return fd;
}

// 0: taken; EWOULDBLOCK: held by another; any other errno: the file system takes no locks.
int try_lock(int fd, int operation) {
  while (::flock(fd, operation | LOCK_NB) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Whether a lock that blocks ours is exclusive (a running Pelune's) rather than shared (scripts').
bool held_exclusively(const fs::path& path) {
  const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (probe < 0) return false;
  const bool exclusive = try_lock(probe, LOCK_SH) == EWOULDBLOCK;
  ::close(probe);
  return exclusive;
}

}  // namespace

std::expected<DataFolderLock, std::string> DataFolderLock::hold_for_app(
    std::chrono::milliseconds wait) {
  const std::optional<fs::path> dir = app_data_dir();
  if (!dir) return DataFolderLock(-1);
  const fs::path path = *dir / DATA_LOCK_FILE;
  const int fd = open_lock_file(path);
  if (fd < 0) return DataFolderLock(-1);
  const Clock::time_point deadline = Clock::now() + wait;
  for (;;) {
    const int err = try_lock(fd, LOCK_EX);
    if (err == 0) return DataFolderLock(fd);
    if (err != EWOULDBLOCK) {
      ::close(fd);
      return DataFolderLock(-1);
    }
    if (held_exclusively(path)) {
      ::close(fd);
      return std::unexpected("another Pelune is running with the data folder " + dir->string());
    }
    if (Clock::now() >= deadline) {
      ::close(fd);
      return std::unexpected("the data folder " + dir->string() +
                             " stayed in use by pelune-invoke for " + std::to_string(wait.count()) +
                             " ms");
    }
    std::this_thread::sleep_for(RETRY_GAP);
  }
}

std::optional<DataFolderLock> DataFolderLock::share_for_script() {
  const std::optional<fs::path> dir = app_data_dir();
  if (!dir) return DataFolderLock(-1);
  const int fd = open_lock_file(*dir / DATA_LOCK_FILE);
  if (fd < 0) return DataFolderLock(-1);
  const int err = try_lock(fd, LOCK_SH);
  if (err == 0) return DataFolderLock(fd);
  ::close(fd);
  if (err == EWOULDBLOCK) return std::nullopt;
  return DataFolderLock(-1);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace pelune
