// A process killed at any moment of a save leaves the file as the old or the new record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "config/config.h"
#include "records_fixture.h"

namespace pelune {
namespace {

class ConfigKilledDuringSaves : public testing::RecordsTest {};

TEST_F(ConfigKilledDuringSaves, EveryLoadIsTheOldOrTheNewRecord) {
  PeluneConfig a;
  a.onboarded = true;
  a.analytics_id = std::string(3000, 'a');  // long enough to need more than one write
  PeluneConfig b;
  b.last_opened_date = "2026-03-02";
  b.companion_server_id = std::string(5000, 'b');
  ASSERT_TRUE(save_config(a).has_value());

  std::mt19937 rng(7);
  std::uniform_int_distribution<int> after_us(200, 20000);
  for (int round = 0; round < 40; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (unsigned i = 0;; ++i) (void)save_config(i % 2 ? a : b);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(after_us(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto loaded = parse_config_text(read("pelune_config.json"));
    ASSERT_TRUE(loaded.has_value()) << "round " << round << ": the file does not load";
    EXPECT_TRUE(*loaded == a || *loaded == b) << "round " << round;
    EXPECT_EQ(load_config(), *loaded);
  }
}

}  // namespace
}  // namespace pelune
