// One libFuzzer binary per target; PELUNE_FUZZ_TARGET names the function.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pelune::fuzz::PELUNE_FUZZ_TARGET(std::span<const std::uint8_t>(data, size));
  return 0;
}
