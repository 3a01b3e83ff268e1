#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/permission_set.h"
#include "platform/app_origin.h"
#include "platform/asset_table.h"
#include "platform/window_settings.h"

#if !defined(PELUNE_VERSION) || !defined(PELUNE_VERSION_MAJOR) || \
    !defined(PELUNE_VERSION_MINOR) || !defined(PELUNE_VERSION_PATCH)
#error "PELUNE_VERSION and its parts are set by the build (the CMake project's VERSION)"
#endif

namespace pelune {

inline constexpr std::string_view PRODUCT_NAME = "Pelune";
inline constexpr std::string_view APP_VERSION = PELUNE_VERSION;
inline constexpr std::string_view APP_IDENTIFIER = "com.pelune.breathing";

struct AppIdentity {
  std::string_view product_name = PRODUCT_NAME;
  std::string_view version = APP_VERSION;
  std::string_view identifier = APP_IDENTIFIER;
};

struct PackageVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string_view pre_release;  // empty: none
  std::string_view build;        // empty: none
};

struct PackageInfo {
  std::string_view name = "Pelune";
  PackageVersion version{PELUNE_VERSION_MAJOR, PELUNE_VERSION_MINOR, PELUNE_VERSION_PATCH, {}, {}};
  std::string_view short_name = "pelune";
  std::string_view description =
      "A privacy-first breathing and mindfulness app for macOS and Windows.";
  std::string_view authors = "Pelune";  // shown nowhere
};

// The web view's security settings.
struct SecuritySettings {
  std::optional<std::string_view> content_security_policy;  // none is added to served pages
  bool file_access = false;     // the page loads only what the asset table holds
  bool isolation_page = false;  // the page calls the bridge directly
  bool global_api = false;      // no shell object on the page; the bundle brings its own client
};

struct AppContext {
  AppIdentity identity;
  PackageInfo package;
  WindowSettings window;
  SecuritySettings security;
  PermissionSet permissions;
  std::string_view update_endpoint;  // HTTPS address of latest.json, fixed at build time
  // 32 × 32 PNG of the application icon for windows that set none; the shell decodes it.
  std::span<const std::uint8_t> default_window_icon_png;
  const AssetTable* assets = nullptr;  // never null in a built context
};

// The update feed address this program was built with (CMake cache PELUNE_UPDATE_ENDPOINT).
std::string_view update_endpoint();

// Builds the context from constants; reads no file. The table must outlive the context.
AppContext build_app_context(const AssetTable& assets,
                             std::span<const std::uint8_t> default_window_icon_png = {});

}  // namespace pelune
