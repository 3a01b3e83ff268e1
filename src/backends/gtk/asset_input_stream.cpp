/*
 * Wraps an AssetReader in a GInputStream subclass whose read_fn fetches the bytes and, with a pace
 * set, sleeps until they are due. The stream owns the reader from asset_input_stream_new until
 * finalize.
 */
#include "backends/gtk/asset_input_stream.h"

#include <span>

namespace pelune {

namespace {

struct PeluneAssetInputStream {
  // Must stay the first member: GObject casts between this struct and its parent by address.
  GInputStream parent;
  AssetReader* reader;
  std::uint64_t pace;  // bytes a second at most, 0 for no limit
  std::uint64_t handed;
  gint64 first_read_us;
};

struct PeluneAssetInputStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(PeluneAssetInputStream, pelune_asset_input_stream, G_TYPE_INPUT_STREAM)

gssize read_fn(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
               GError** error) {
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  auto* self = reinterpret_cast<PeluneAssetInputStream*>(stream);
  auto n = self->reader->read(std::span(static_cast<std::uint8_t*>(buffer), count));
  if (!n) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_INVALID_DATA, n.error().c_str());
    return -1;
  }
  if (self->pace > 0) {
    const gint64 now = g_get_monotonic_time();
    if (self->handed == 0) self->first_read_us = now;
    // `handed` does not yet count this read, so the first one goes out at once. At 8,000,000 bytes
    // a second, a read after 4,000,000 bytes is due half a second after the first.
    const gint64 due =
        self->first_read_us + static_cast<gint64>(self->handed * G_USEC_PER_SEC / self->pace);
    self->handed += *n;
    if (due > now) g_usleep(static_cast<gulong>(due - now));
  }
  return static_cast<gssize>(*n);
}

void finalize(GObject* object) {
  // The reader goes first, since the parent's finalize must end the chain.
  delete reinterpret_cast<PeluneAssetInputStream*>(object)->reader;
  G_OBJECT_CLASS(pelune_asset_input_stream_parent_class)->finalize(object);
}

void pelune_asset_input_stream_class_init(PeluneAssetInputStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = read_fn;
}

void pelune_asset_input_stream_init(PeluneAssetInputStream* self) {
  self->reader = nullptr;
  self->pace = 0;
  self->handed = 0;
  self->first_read_us = 0;
}

}  // namespace

GInputStream* asset_input_stream_new(std::unique_ptr<AssetReader> reader,
                                     std::uint64_t bytes_per_second) {
  auto* stream = static_cast<PeluneAssetInputStream*>(
      g_object_new(pelune_asset_input_stream_get_type(), nullptr));
  // Ownership passes to the raw field here, because GObject allocates the struct without running
  // C++ constructors or destructors. The caller gets the stream's one reference and must release
  // it.
  stream->reader = reader.release();
  stream->pace = bytes_per_second;
  return G_INPUT_STREAM(stream);
}

}  // namespace pelune
