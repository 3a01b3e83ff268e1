/*
 * Decodes a whole PNG held in memory through a gdk-pixbuf loader.
 */
#include "backends/gtk/png_image.h"

namespace pelune {

GdkPixbuf* decode_png(std::span<const std::uint8_t> png) {
  if (png.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
  // Close runs even after a failed write, as a loader must be closed before its last unref.
  if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace pelune
