#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <memory>

#include "platform/asset_table.h"

namespace pelune {

// A GInputStream over an asset reader. It is not pollable, so GIO runs each asynchronous read
// on a worker thread: the web view reads a large track in small pieces and its decompression
// never holds up the main loop. Only one read runs at a time (GIO's pending rule), so the reader
// needs no lock. With `bytes_per_second`, the reads hand out no more than that on average from
// the first read on (each read waits on its worker thread until its bytes are due).
GInputStream* asset_input_stream_new(std::unique_ptr<AssetReader> reader,
                                     std::uint64_t bytes_per_second = 0);

}  // namespace pelune
