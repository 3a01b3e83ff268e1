#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>

namespace pelune {

// The lock file in the data folder.
inline constexpr const char* DATA_LOCK_FILE = "pelune.lock";

// One writer for the data folder, whatever session bus each process is on: the running Pelune
// holds the folder exclusively for its life, and pelune-invoke's own runs share it, so a script
// never writes beside a Pelune that runs. It is the kernel's lock (flock), so it ends with the
// process that holds it, however that ends. A folder that cannot be resolved, or a lock file that
// cannot be opened, gives a lock that holds nothing: the writes then report their own errors.
class DataFolderLock {
 public:
  // The running program's. Scripts hold the folder for moments: waits up to `wait` for them.
  // The error says who holds the folder.
  static std::expected<DataFolderLock, std::string> hold_for_app(
      std::chrono::milliseconds wait = std::chrono::seconds(5));
  // A script's; nullopt when a running Pelune holds the folder.
  static std::optional<DataFolderLock> share_for_script();

  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock();

  bool holds() const { return fd_ >= 0; }

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace pelune
