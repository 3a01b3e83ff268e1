#pragma once

#include <gtk/gtk.h>

#include "platform/shell.h"
#include "platform/window_settings.h"

namespace pelune {

// The panel: a top-level GTK window that hosts one web view. Lives as long as the process. As a
// layer surface (a Wayland compositor with the layer-shell protocol) it sits above the windows,
// placed by anchoring; otherwise it is a keep-above toplevel placed by position.
class GtkPanelWindow final : public PanelWindow {
 public:
  GtkPanelWindow(const WindowSettings& settings, bool layer_surface);
  ~GtkPanelWindow() override;
  GtkPanelWindow(const GtkPanelWindow&) = delete;
  GtkPanelWindow& operator=(const GtkPanelWindow&) = delete;

  std::optional<bool> is_visible() override;
  void show() override;
  void hide() override;
  void set_focus() override;
  void set_position(std::int32_t x, std::int32_t y) override;
  void set_size(double width, double height) override;
  std::optional<MonitorInfo> current_monitor() override;
  std::optional<MonitorInfo> monitor_at(double x, double y) override;
  bool anchored() override { return layer_surface_; }
  void set_anchoring(const Anchoring& anchoring) override;

  // Puts the web view (or any widget) into the window.
  void set_content(GtkWidget* content);
  GtkWindow* gtk_window() const { return window_; }
  void set_event_handler(WindowEventHandler handler) override;

 private:
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);

  GtkWindow* window_ = nullptr;
  GtkWidget* content_ = nullptr;
  static void deliver(gpointer self, WindowEventKind kind);
  static MonitorInfo monitor_info(GdkMonitor* monitor);

  WindowEventHandler handler_;
  bool layer_surface_ = false;
  // Before version 4 of the protocol a layer surface takes the keyboard only exclusively, which
  // is then held while it is shown.
  bool exclusive_keyboard_ = false;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace pelune
