/*
 * Assembles the application's context from compile-time constants, the default permission set and
 * the caller's asset table and icon bytes. The icon is held as a span, so its bytes must outlive
 * the context too.
 */
#include "app/app_context.h"

#ifndef PELUNE_UPDATE_ENDPOINT
#error "PELUNE_UPDATE_ENDPOINT is set by the build (CMake cache)"
#endif

namespace pelune {

std::string_view update_endpoint() { return PELUNE_UPDATE_ENDPOINT; }

AppContext build_app_context(const AssetTable& assets,
                             std::span<const std::uint8_t> default_window_icon_png) {
  return AppContext{
      .identity = {},
      .package = {},
      .window = {},
      .security = {},
      .permissions = default_permission_set(),
      .update_endpoint = update_endpoint(),
      .default_window_icon_png = default_window_icon_png,
      .assets = &assets,
  };
}

}  // namespace pelune
