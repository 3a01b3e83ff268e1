#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/asset_table.h"
#include "platform/bridge_answer.h"

namespace pelune {

// What the panel's web view needs from the program.
struct WebViewHandlers {
  const AssetTable* assets = nullptr;  // outlives the view
  // Answers one bridge message; from_own_origin tells whether the calling page is ours.
  std::function<PageReply(const nlohmann::json& message, bool from_own_origin)> message;
  // Whether the page takes an event now; one it does not take is kept for its subscription and
  // comes back in the reply to it.
  std::function<bool(std::string_view event, const nlohmann::json& payload)> admit_event;
  // A page starts loading in the view, the first or a later one.
  std::function<void()> page_started;
  // A link the page asked to open outside the panel (new-window target, Ctrl/Shift click).
  std::function<void(const std::string& uri)> open_external;
  // A page starts loading in place of one loaded before (its web process ended, or it reloaded).
  std::function<void()> page_replaced;
  // Test builds only: told of every event the page's dispatcher ran without an exception.
  std::function<void(std::string_view event)> on_event_delivered;
  // Test builds only: WebKitWebDriver may start a session that drives the panel's view, and
  // SIGUSR2 takes the animation frames from the frame watch, as a lost frame clock would.
  bool automation = false;
  // Test builds only: the ON_DEMAND hardware-acceleration policy, so benchmarks can compare it.
  bool accelerate_on_demand = false;
  // Test builds only: the frame watch writes each verdict to standard error and replaces nothing.
  bool frame_watch_record_only = false;
};

}  // namespace pelune
