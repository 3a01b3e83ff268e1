#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/http.h"

namespace pelune {

// What the gate hands to a sender thread.
struct CaptureEvent {
  std::string event;
  std::string distinct_id;
  nlohmann::json properties = nlohmann::json::object();  // whitelisted, sorted by key
};

// Where captures go: the ingestion origin (no trailing slash) and the project key.
struct CaptureSettings {
  std::string origin;
  std::string api_key;
};

inline constexpr const char* CAPTURE_PATH = "/i/v0/e/";
inline constexpr const char* CAPTURE_LIB = "pelune";
// The sender's own version constant, independent of the application's version.
inline constexpr const char* CAPTURE_APP_VERSION = "0.3.0";
#if defined(_WIN32)
inline constexpr const char* CAPTURE_OS = "windows";
#else
inline constexpr const char* CAPTURE_OS = "linux";
#endif

// The values set at build time (CMake cache variables PELUNE_ANALYTICS_ORIGIN and
// PELUNE_ANALYTICS_KEY).
CaptureSettings build_capture_settings();

// Compact body {api_key, distinct_id, event, properties, timestamp}; the fixed properties
// $lib, app_version and os come first and an event property of the same key replaces them.
std::string capture_body(const CaptureEvent& event, std::string_view api_key, WallInstant now);

// How captures leave the process. The program installs one at start-up (the desktop's HTTP
// client and the build-time settings); until then, and when the origin or the key is empty,
// captures are dropped. Tests install a client and settings of their own.
struct CaptureTransport {
  std::shared_ptr<HttpClient> client;
  CaptureSettings settings = build_capture_settings();
  const Clock* clock = &system_clock();
  // Starts a sender; empty means a detached thread of its own. May throw std::system_error.
  std::function<void(std::function<void()>)> start_sender;
};
void install_capture_transport(CaptureTransport transport);
// The transport in use; empty before the first installation.
std::shared_ptr<const CaptureTransport> current_capture_transport();

// Posts one capture through the installed transport and ignores the outcome.
void send_capture(CaptureEvent event);

}  // namespace pelune
