/*
 * Checks who can hold the data folder at the same time: one app alone, or several scripts
 * together. Locks sit in optionals so that reset() releases them at a chosen point. The holders
 * mostly live in this one process, so the lock has to conflict between separate holds and not
 * merely between processes.
 */
#include "storage/data_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "records_fixture.h"

extern char** environ;

namespace pelune {
namespace {

using namespace std::chrono_literals;

class DataLock : public testing::RecordsTest {
 protected:
  // Drops the error text and moves the lock out of the result. With the default wait of zero, a
  // folder in use is refused at once.
  std::optional<DataFolderLock> app_lock(std::chrono::milliseconds wait = 0ms) {
    auto lock = DataFolderLock::hold_for_app(wait);
    if (!lock) return std::nullopt;
    return std::move(*lock);
  }
};

TEST_F(DataLock, ARunningPeluneKeepsScriptsAndOtherPelunesOut) {
  std::optional<DataFolderLock> app = app_lock();
  ASSERT_TRUE(app && app->holds());
  EXPECT_TRUE(std::filesystem::exists(file(DATA_LOCK_FILE)));
  EXPECT_FALSE(DataFolderLock::share_for_script().has_value());
  auto second = DataFolderLock::hold_for_app(0ms);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(),
            "another Pelune is running with the data folder " + data_dir().string());
  // Once it has ended, scripts and a new Pelune get the folder.
  app.reset();
  std::optional<DataFolderLock> script = DataFolderLock::share_for_script();
  ASSERT_TRUE(script && script->holds());
  script.reset();
  EXPECT_TRUE(app_lock());
}

TEST_F(DataLock, ScriptsShareTheFolderAndAPeluneWaitsForThem) {
  std::optional<DataFolderLock> first = DataFolderLock::share_for_script();
  std::optional<DataFolderLock> second = DataFolderLock::share_for_script();
  ASSERT_TRUE(first && first->holds() && second && second->holds());
  // Scripts that stay beyond the wait: the Pelune says so.
  auto refused = DataFolderLock::hold_for_app(50ms);
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("in use by pelune-invoke"), std::string::npos) << refused.error();
  // Scripts that end within it: the Pelune gets the folder.
  std::thread ends([&] {
    std::this_thread::sleep_for(100ms);
    first.reset();
    second.reset();
  });
  // The scripts leave after about 100 ms; 60 seconds is only an upper bound that leaves room for a
  // slow machine.
  auto held = DataFolderLock::hold_for_app(60s);
  // Joined before the assertion, since returning with a joinable thread would terminate the
  // program.
  ends.join();
  ASSERT_TRUE(held.has_value()) << held.error();
  EXPECT_TRUE(held->holds());
  EXPECT_FALSE(DataFolderLock::share_for_script().has_value());
}

TEST_F(DataLock, AChildProcessDoesNotKeepTheLock) {
  std::optional<DataFolderLock> app = app_lock();
  ASSERT_TRUE(app && app->holds());
  pid_t child = 0;
  const char* argv[] = {"sleep", "60", nullptr};
  // With no file actions, the child inherits every descriptor not marked close-on-exec. It
  // outlives the reset below, so a lock kept alive by an inherited descriptor would still block
  // the script.
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  app.reset();
  EXPECT_TRUE(DataFolderLock::share_for_script().has_value());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST_F(DataLock, AFolderThatCannotBeMadeHoldsNothingAndStopsNobody) {
  const auto below_a_file = root() / "file";
  std::ofstream(below_a_file).put('x');
  testing::ScopedEnv env("XDG_DATA_HOME", (below_a_file / "data").string());
  std::optional<DataFolderLock> app = app_lock();
  // The caller gets a lock object either way, so only holds() tells whether the folder is really
  // locked.
  ASSERT_TRUE(app.has_value());
  EXPECT_FALSE(app->holds());
  std::optional<DataFolderLock> script = DataFolderLock::share_for_script();
  ASSERT_TRUE(script.has_value());
  EXPECT_FALSE(script->holds());
}

}  // namespace
}  // namespace pelune
