#pragma once

#include <gio/gio.h>

#include <memory>

#include "platform/asset_table.h"

namespace pelune {

// A GInputStream over an asset reader. It is not pollable, so GIO runs each asynchronous read
// on a worker thread: the web view reads a large track in small pieces and its decompression
// never holds up the main loop. Only one read runs at a time (GIO's pending rule), so the reader
// needs no lock.
GInputStream* asset_input_stream_new(std::unique_ptr<AssetReader> reader);

}  // namespace pelune
