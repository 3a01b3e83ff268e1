#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "backends/gtk/web_view_handlers.h"
#include "platform/script_commands.h"
#include "platform/shell.h"
#include "platform/shortcut.h"
#include "platform/tray.h"
#include "platform/window_settings.h"

// GLib's type, declared so that the program's entry point needs no toolkit header.
typedef struct _GApplication GApplication;

namespace pelune {

class GtkPanelWindow;
class WebView;
class TrayBackend;
class ScriptCommandService;

// The desktop shell on GTK 3: a GApplication (the single-instance guard on the session bus),
// the panel window with its web view, the tray icon and the global shortcuts.
class GtkShell final : public Shell {
 public:
  struct Config {
    std::string application_id;
    WindowSettings window;
    WebViewHandlers web_view;
    std::span<const std::uint8_t> tray_icon_png;
    // The icon of windows that set none of their own (the panel's in the taskbar and the
    // window switcher); none when it does not decode.
    std::span<const std::uint8_t> default_window_icon_png;
    // Commands that scripts send over the session bus; none are taken when empty.
    ScriptCommandHandler script_commands;
  };

  // Registers the application on the session bus and, in the first instance, opens the display.
  // An error text when either fails.
  static std::expected<std::unique_ptr<GtkShell>, std::string> build(Config config);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // True in a second launch: another instance owns the application id.
  bool is_remote() const;
  // A second launch: asks the running instance to activate, answers the exit code (0).
  int hand_over();

  // Runs the event loop. At the first activation the window "main" is made and loaded, then
  // on_ready runs (an error there is fatal: its text on stderr, exit 101). Every later
  // activation (a second launch) runs on_activate_again. Answers the exit code.
  int run(std::function<std::expected<void, std::string>()> on_ready,
          std::function<void()> on_activate_again);

  // The notification area and the global shortcut service (after build()).
  TrayHost& tray_host();
  GlobalShortcuts& shortcuts();

  PanelWindow* window(std::string_view label) override;
  void emit(std::string_view event, const nlohmann::json& payload) override;
  bool post_to_main(std::function<void()> fn) override;
  void exit(int code) override;

 private:
  explicit GtkShell(Config config);
  static void on_activate(GApplication*, void* self);
  std::expected<void, std::string> export_script_commands();
  void create_main_window();
  // The view, loaded at the first call; the program ends when it cannot be.
  WebView& web_view();

  Config config_;
  GApplication* app_ = nullptr;
  std::unique_ptr<GtkPanelWindow> window_;
  std::unique_ptr<WebView> web_view_;
  std::unique_ptr<TrayBackend> tray_;
  std::unique_ptr<GlobalShortcuts> shortcuts_;
  std::unique_ptr<ScriptCommandService> script_service_;
  std::function<std::expected<void, std::string>()> on_ready_;
  std::function<void()> on_activate_again_;
  bool activated_ = false;
  int exit_code_ = 0;
  // The panel is a layer surface (the compositor offers them, GTK runs on Wayland).
  bool layer_surface_ = false;
};

}  // namespace pelune
