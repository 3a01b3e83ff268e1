#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <span>

namespace pelune {

// Decodes an encoded PNG; nullptr when it does not decode. The caller owns the reference.
GdkPixbuf* decode_png(std::span<const std::uint8_t> png);

}  // namespace pelune
