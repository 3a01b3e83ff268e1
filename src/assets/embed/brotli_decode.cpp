/*
 * Decompresses a Brotli asset piece by piece, with the decoder's memory coming from its own
 * allocator pair. The reader's constructor hands decoder_alloc and decoder_free to the library,
 * and each read continues from the input position and decoder state the last one left. A reader
 * therefore goes through its asset once, front to back.
 */
#include <brotli/decode.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "assets/embedded_asset_table.h"

namespace pelune {

namespace {

// Room before each block for the length of its mapping (0: the block came from malloc), kept at
// the alignment malloc gives.
constexpr std::size_t HEADER = 16;

class BrotliReader final : public AssetReader {
 public:
  explicit BrotliReader(const Asset& asset)
      : key_(asset.key),
        state_(BrotliDecoderCreateInstance(decoder_alloc, decoder_free, nullptr)),
        next_in_(asset.stored.data()),
        avail_in_(asset.stored.size()) {}
  ~BrotliReader() override {
    if (state_) BrotliDecoderDestroyInstance(state_);
  }
  BrotliReader(const BrotliReader&) = delete;
  BrotliReader& operator=(const BrotliReader&) = delete;

  std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) override {
    // The constructor cannot return an error, so a decoder that could not be created is reported
    // here.
    if (!state_) return std::unexpected("out of memory decompressing asset " + key_);
    std::uint8_t* next_out = out.data();
    std::size_t avail_out = out.size();
    // A call may consume input without producing output: go on until there is some, or the end.
    while (avail_out == out.size() && !done_ && !out.empty()) {
      switch (BrotliDecoderDecompressStream(state_, &avail_in_, &next_in_, &avail_out, &next_out,
                                            nullptr)) {
        case BROTLI_DECODER_RESULT_SUCCESS:
          done_ = true;
          break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
          // The output span has filled up, so the loop condition ends the loop.
          break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // all of it was given: truncated
        case BROTLI_DECODER_RESULT_ERROR:
          return std::unexpected("could not decompress asset " + key_);
      }
    }
    // For a non-empty out, 0 means the end: the last bytes may arrive together with done_, and the
    // next call then returns 0.
    return out.size() - avail_out;
  }

 private:
  std::string key_;
  BrotliDecoderState* state_;
  // Points into the asset's stored bytes, which must outlive the reader; the key is copied.
  const std::uint8_t* next_in_;
  std::size_t avail_in_;
  bool done_ = false;
};

}  // namespace

void* decoder_alloc(void*, std::size_t size) {
  // Keeps size + HEADER from wrapping to a tiny block.
  if (size > SIZE_MAX - HEADER) return nullptr;
  std::size_t mapped = 0;
  void* base;
  if (size >= DECODER_MAPPING_MIN) {
    mapped = size + HEADER;
    base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
  } else {
    base = std::malloc(size + HEADER);
    if (!base) return nullptr;
  }
  // decoder_free gets no size, so the block carries it: a 300000-byte request maps 300016 and
  // records that, while a 1000-byte one records 0 and goes back through free.
  std::memcpy(base, &mapped, sizeof mapped);
  return static_cast<std::uint8_t*>(base) + HEADER;
}

void decoder_free(void*, void* address) {
  if (!address) return;
  void* base = static_cast<std::uint8_t*>(address) - HEADER;
  std::size_t mapped;
  std::memcpy(&mapped, base, sizeof mapped);
  if (mapped)
    munmap(base, mapped);
  else
    std::free(base);
}

std::unique_ptr<AssetReader> open_brotli_reader(const Asset& asset) {
  return std::make_unique<BrotliReader>(asset);
}

}  // namespace pelune
