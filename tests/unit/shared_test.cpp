/*
 * Checks that copies of a Shared refer to one value and that concurrent updates do not lose
 * increments.
 */
#include "base/shared.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pelune {
namespace {

TEST(Shared, CopiesShareOneValue) {
  Shared<int> a(1);
  Shared<int> b = a;
  b.set(7);
  EXPECT_EQ(a.get(), 7);
}

TEST(Shared, UpdateIsOneCheckAndStore) {
  Shared<int> counter(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([counter] {
      // Separate get and set calls could overwrite another thread's increment and end below 4 ×
      // 10000.
      for (int i = 0; i < 10000; ++i) counter.update([](int& v) { ++v; });
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter.get(), 40000);
}

}  // namespace
}  // namespace pelune
