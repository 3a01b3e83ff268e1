/*
 * Finds the application's data directory from the environment or the password database and creates
 * it when needed. The base directory is settled first, then the folder is made from the top down;
 * a failure at either step gives nullopt.
 */
#include "storage/data_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace pelune {
namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> home_dir() {
  if (auto home = absolute_env("HOME")) return home;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  // A user without an entry gives 0 with `found` null, so both are checked. pw_dir points into
  // buf, and the path returned below copies it.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found ||
      !found->pw_dir || found->pw_dir[0] != '/')
    return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

// Like `mkdir -p` with mode 0700 for every directory it makes.
bool make_private_dirs(const std::filesystem::path& dir) {
  struct stat st {};
  // A directory that already exists keeps the mode it has.
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const auto parent = dir.parent_path();
  if (parent != dir && !parent.empty() && !make_private_dirs(parent)) return false;
  if (::mkdir(dir.c_str(), 0700) == 0) {
    // The umask may have taken the owner's own bits away.
    ::chmod(dir.c_str(), 0700);
    return true;
  }
  // Another process may have made the directory after the stat above; that counts as success.
  return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::filesystem::path> app_data_dir() {
  auto base = absolute_env("XDG_DATA_HOME");
  if (!base) {
    auto home = home_dir();
    if (!home) return std::nullopt;
    base = *home / ".local" / "share";
  }
  auto dir = *base / APP_DATA_FOLDER;
  if (!make_private_dirs(dir)) return std::nullopt;
  return dir;
}

}  // namespace pelune
