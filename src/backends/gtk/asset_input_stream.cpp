#include "backends/gtk/asset_input_stream.h"

#include <span>

namespace pelune {

namespace {

struct PeluneAssetInputStream {
  GInputStream parent;
  AssetReader* reader;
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
  return static_cast<gssize>(*n);
}

void finalize(GObject* object) {
  delete reinterpret_cast<PeluneAssetInputStream*>(object)->reader;
  G_OBJECT_CLASS(pelune_asset_input_stream_parent_class)->finalize(object);
}

void pelune_asset_input_stream_class_init(PeluneAssetInputStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = read_fn;
}

void pelune_asset_input_stream_init(PeluneAssetInputStream* self) { self->reader = nullptr; }

}  // namespace

GInputStream* asset_input_stream_new(std::unique_ptr<AssetReader> reader) {
  auto* stream = static_cast<PeluneAssetInputStream*>(
      g_object_new(pelune_asset_input_stream_get_type(), nullptr));
  stream->reader = reader.release();
  return G_INPUT_STREAM(stream);
}

}  // namespace pelune
