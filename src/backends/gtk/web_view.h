#pragma once

#include <gtk/gtk.h>

#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "backends/gtk/web_view_handlers.h"

namespace pelune {

// The panel's web view: serves the assets, carries the bridge, keeps the page in its origin.
class WebView {
 public:
  virtual ~WebView() = default;
  virtual GtkWidget* widget() const = 0;
  virtual void load_page() = 0;
  // Runs window.__PELUNE_DISPATCH__(event, payload) in the page; failures are dropped.
  virtual void dispatch_event(std::string_view event, const nlohmann::json& payload) = 0;
};

// WebKit and the hundred libraries it brings live in a module of their own, loaded only when the
// view is first needed: the program reaches its tray icon without paying for them. The module
// is looked for beside the executable (the build tree), then in the installed library folder.
// An error text when it cannot be loaded.
std::expected<std::unique_ptr<WebView>, std::string> load_web_view(const WebViewHandlers& handlers);

// The module's one entry point.
using WebViewFactory = WebView* (*)(const WebViewHandlers& handlers);
inline constexpr char WEB_VIEW_FACTORY[] = "pelune_web_view_new";
inline constexpr char WEB_VIEW_MODULE[] = "pelune-webview.so";

}  // namespace pelune
