// Every input kept in corpus/<target>/ (seeds and what fuzzing found) runs through its target.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_targets.h"

namespace pelune::fuzz {
namespace {

namespace fs = std::filesystem;

TEST(FuzzReplay, EveryKeptInputPassesItsTarget) {
  for (const NamedTarget& target : all_targets()) {
    const fs::path folder = fs::path(PELUNE_FUZZ_CORPUS_DIR) / target.name;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    std::size_t replayed = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<std::uint8_t> input((std::istreambuf_iterator<char>(in)), {});
      SCOPED_TRACE(entry.path().string());
      target.run(input);  // a broken rule aborts the test
      ++replayed;
    }
    EXPECT_GT(replayed, 0u) << target.name << " has no kept inputs";
  }
}

}  // namespace
}  // namespace pelune::fuzz
