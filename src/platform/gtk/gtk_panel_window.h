#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "platform/shell.h"

namespace pelune {

// What the panel window is made of; the values come from the application context.
struct PanelWindowSettings {
  std::string label = "main";
  std::string title = "Pelune";
  int width = 460;   // logical pixels
  int height = 640;  // logical pixels
  bool resizable = false;
  bool transparent = true;
  bool decorations = false;
  bool always_on_top = true;
};

// The panel: a top-level GTK window that hosts one web view. Lives as long as the process.
class GtkPanelWindow final : public PanelWindow {
 public:
  explicit GtkPanelWindow(const PanelWindowSettings& settings);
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

  // Puts the web view (or any widget) into the window.
  void set_content(GtkWidget* content);
  GtkWindow* gtk_window() const { return window_; }
  // Called with true/false on focus-in/focus-out.
  void on_focus_change(std::function<void(bool focused)> handler);

 private:
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);

  GtkWindow* window_ = nullptr;
  GtkWidget* content_ = nullptr;
  std::function<void(bool)> focus_handler_;
};

}  // namespace pelune
