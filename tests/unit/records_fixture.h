/*
 * Isolates tests that touch the data directory or the environment. RecordsTest makes a temporary
 * directory, points XDG_DATA_HOME at it through a ScopedEnv and removes it afterwards; write and
 * read go to the application's folder below it. Environment variables belong to the whole process,
 * so scopes must nest and not overlap between threads.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace pelune::testing {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    apply(value);
  }
  ~ScopedEnv() { apply(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void apply(const std::optional<std::string>& v) {
    if (v)
      ::setenv(name_, v->c_str(), 1);
    else
      ::unsetenv(name_);
    ::tzset();
  }
  // Kept as a pointer, so the name must outlive the scope; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

// Each test gets a fresh, empty XDG_DATA_HOME.
class RecordsTest : public ::testing::Test {
 protected:
  RecordsTest() : root_(make_root()), env_("XDG_DATA_HOME", root_.string()) {}
  ~RecordsTest() override {
    // A test may have removed permissions, which would stop the deletion; the error code keeps the
    // destructor from throwing.
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
  }

  std::filesystem::path root() const { return root_; }
  std::filesystem::path data_dir() const { return root_ / "com.pelune.breathing"; }
  std::filesystem::path file(const std::string& name) const { return data_dir() / name; }

  void write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(data_dir());
    std::ofstream(file(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  static std::filesystem::path make_root() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pelune-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
  }
  // Must stay before env_, which is built from it.
  std::filesystem::path root_;
  ScopedEnv env_;
};

}  // namespace pelune::testing
