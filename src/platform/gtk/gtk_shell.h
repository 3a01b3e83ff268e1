#pragma once

#include <gio/gio.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "platform/gtk/gtk_panel_window.h"
#include "platform/gtk/gtk_tray.h"
#include "platform/gtk/panel_web_view.h"
#include "platform/shell.h"
#include "platform/x11/x11_hotkey.h"

namespace pelune {

// The desktop shell on GTK 3: a GApplication (the single-instance guard on the session bus),
// the panel window with its web view, the tray icon and the hot keys.
class GtkShell final : public Shell {
 public:
  struct Config {
    std::string application_id;
    PanelWindowSettings window;
    PanelWebView::Handlers web_view;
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

  // Builds the tray icon; the shell keeps it until the process ends.
  std::expected<void, std::string> add_tray(TrayIconSpec spec);
  X11HotkeyService& hotkeys() { return *hotkeys_; }
  GtkPanelWindow* main_window() { return window_.get(); }

  PanelWindow* window(std::string_view label) override;
  void emit(std::string_view event, const nlohmann::json& payload) override;
  bool post_to_main(std::function<void()> fn) override;
  void exit(int code) override;

 private:
  explicit GtkShell(Config config);
  static void on_activate(GApplication*, gpointer self);
  void create_main_window();

  Config config_;
  GApplication* app_ = nullptr;
  std::unique_ptr<GtkPanelWindow> window_;
  std::unique_ptr<PanelWebView> web_view_;
  std::unique_ptr<GtkTray> tray_;
  std::unique_ptr<X11HotkeyService> hotkeys_;
  std::function<std::expected<void, std::string>()> on_ready_;
  std::function<void()> on_activate_again_;
  bool activated_ = false;
  int exit_code_ = 0;
};

}  // namespace pelune
