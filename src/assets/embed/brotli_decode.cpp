#include <brotli/decode.h>

#include "assets/embedded_asset_table.h"

namespace pelune {

std::expected<std::vector<std::uint8_t>, std::string> brotli_decode(const Asset& asset) {
  std::vector<std::uint8_t> out(asset.size);
  std::size_t decoded = out.size();
  // The buffer is exactly the recorded size: a stream that needs more fails here.
  if (BrotliDecoderDecompress(asset.stored.size(), asset.stored.data(), &decoded, out.data()) !=
      BROTLI_DECODER_RESULT_SUCCESS)
    return std::unexpected("could not decompress asset " + std::string(asset.key));
  out.resize(decoded);
  return out;
}

}  // namespace pelune
