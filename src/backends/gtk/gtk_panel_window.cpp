#include "backends/gtk/gtk_panel_window.h"

#include <gdk/gdkx.h>
#include <gtk-layer-shell.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace pelune {

namespace {

// The first protocol version with on-demand keyboard focus.
constexpr guint ON_DEMAND_KEYBOARD_SINCE = 4;

// A gap as the protocol takes it: whole logical pixels, 0 for what is not a number.
int gap_pixels(double gap) {
  if (!std::isfinite(gap)) return 0;
  return static_cast<int>(std::lround(std::clamp(gap, 0.0, 32767.0)));
}

}  // namespace

GtkPanelWindow::GtkPanelWindow(const WindowSettings& settings, bool layer_surface)
    : layer_surface_(layer_surface) {
  const int width = static_cast<int>(std::lround(settings.width));
  const int height = static_cast<int>(std::lround(settings.height));
  width_ = width;
  height_ = height;
  const std::string title(settings.title);
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_ref_sink(window_);
  gtk_window_set_title(window_, title.c_str());
  gtk_window_set_default_size(window_, width, height);
  gtk_window_set_resizable(window_, settings.resizable);
  gtk_window_set_decorated(window_, settings.decorations);
  gtk_window_set_keep_above(window_, settings.always_on_top);
  gtk_window_set_skip_taskbar_hint(window_, settings.skip_taskbar);
  gtk_widget_set_size_request(GTK_WIDGET(window_), width, height);
  if (settings.transparent) {
    // Only what the page paints is visible: an ARGB visual and no background of our own.
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(GTK_WIDGET(window_), rgba);
    }
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
  }
  if (layer_surface_) {
    gtk_layer_init_for_window(window_);
    gtk_layer_set_namespace(window_, "pelune");
    gtk_layer_set_layer(window_, GTK_LAYER_SHELL_LAYER_TOP);
    // Until the first placement: the top-right corner, clear of the bars.
    Anchoring corner;
    corner.vertical_gap = corner.horizontal_gap = 8;
    set_anchoring(corner);
    exclusive_keyboard_ = gtk_layer_get_protocol_version() < ON_DEMAND_KEYBOARD_SINCE;
    if (!exclusive_keyboard_) {
      gtk_layer_set_keyboard_mode(window_, GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND);
    }
  }
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
}

GtkPanelWindow::~GtkPanelWindow() {
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(GTK_WIDGET(window_));
  g_object_unref(window_);
}

void GtkPanelWindow::set_content(GtkWidget* content) {
  if (content_) gtk_container_remove(GTK_CONTAINER(window_), content_);
  content_ = content;
  // A layer surface takes the size its content asks for; a web view asks for none.
  if (layer_surface_) gtk_widget_set_size_request(content, width_, height_);
  gtk_container_add(GTK_CONTAINER(window_), content);
  gtk_widget_show(content);
}

void GtkPanelWindow::set_event_handler(WindowEventHandler handler) {
  handler_ = std::move(handler);
}

void GtkPanelWindow::deliver(gpointer self, WindowEventKind kind) {
  auto* window = static_cast<GtkPanelWindow*>(self);
  if (window->handler_) window->handler_(WindowEvent{kind});
}

std::optional<bool> GtkPanelWindow::is_visible() {
  return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
}

void GtkPanelWindow::show() {
  if (exclusive_keyboard_) {
    gtk_layer_set_keyboard_mode(window_, GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
  }
  gtk_widget_show(GTK_WIDGET(window_));
}

void GtkPanelWindow::hide() {
  if (exclusive_keyboard_) gtk_layer_set_keyboard_mode(window_, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
  gtk_widget_hide(GTK_WIDGET(window_));
}

void GtkPanelWindow::set_anchoring(const Anchoring& a) {
  if (!layer_surface_) return;
  const GtkLayerShellEdge vertical = a.top ? GTK_LAYER_SHELL_EDGE_TOP : GTK_LAYER_SHELL_EDGE_BOTTOM;
  const GtkLayerShellEdge across = a.right ? GTK_LAYER_SHELL_EDGE_RIGHT : GTK_LAYER_SHELL_EDGE_LEFT;
  gtk_layer_set_anchor(window_, GTK_LAYER_SHELL_EDGE_TOP, a.top);
  gtk_layer_set_anchor(window_, GTK_LAYER_SHELL_EDGE_BOTTOM, !a.top);
  gtk_layer_set_anchor(window_, GTK_LAYER_SHELL_EDGE_RIGHT, a.right);
  gtk_layer_set_anchor(window_, GTK_LAYER_SHELL_EDGE_LEFT, !a.right);
  for (GtkLayerShellEdge edge : {GTK_LAYER_SHELL_EDGE_TOP, GTK_LAYER_SHELL_EDGE_BOTTOM,
                                 GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT}) {
    const int gap = edge == vertical ? gap_pixels(a.vertical_gap)
                    : edge == across ? gap_pixels(a.horizontal_gap)
                                     : 0;
    gtk_layer_set_margin(window_, edge, gap);
  }
  // The output whose top-left corner the placement named, else the compositor's choice.
  GdkMonitor* chosen = nullptr;
  if (a.monitor) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    for (int i = 0; i < gdk_display_get_n_monitors(display) && !chosen; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      const MonitorInfo info = monitor_info(monitor);
      if (info.x == a.monitor->first && info.y == a.monitor->second) chosen = monitor;
    }
  }
  gtk_layer_set_monitor(window_, chosen);
}

void GtkPanelWindow::set_focus() {
  // A real timestamp: window managers refuse focus requests stamped "current time" (0).
  guint32 stamp = gtk_get_current_event_time();
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  if (stamp == GDK_CURRENT_TIME && gdk_window && GDK_IS_X11_WINDOW(gdk_window)) {
    stamp = gdk_x11_get_server_time(gdk_window);
  }
  gtk_window_present_with_time(window_, stamp);
}

void GtkPanelWindow::set_position(std::int32_t x, std::int32_t y) {
  if (layer_surface_) return;  // placed by anchoring
  // GTK places windows in logical pixels.
  const double scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  gtk_window_move(window_, static_cast<int>(std::lround(x / scale)),
                  static_cast<int>(std::lround(y / scale)));
}

void GtkPanelWindow::set_size(double width, double height) {
  if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1) return;
  const int w = static_cast<int>(std::lround(std::min(width, 32767.0)));
  const int h = static_cast<int>(std::lround(std::min(height, 32767.0)));
  gtk_widget_set_size_request(GTK_WIDGET(window_), w, h);
  gtk_window_resize(window_, w, h);
}

std::optional<MonitorInfo> GtkPanelWindow::current_monitor() {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  // Before its first showing the window has no native window yet (realising a hidden window
  // upsets GTK's frame clock): it will open on the primary monitor.
  GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window)
                                   : gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (!monitor) return std::nullopt;
  return monitor_info(monitor);
}

std::optional<MonitorInfo> GtkPanelWindow::monitor_at(double x, double y) {
  // GDK answers the monitor holding the point, or the nearest one, in logical pixels.
  const double scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  if (!std::isfinite(x / scale) || !std::isfinite(y / scale)) return current_monitor();
  const auto logical = [scale](double v) {
    return static_cast<int>(std::lround(std::clamp(v / scale, -1e9, 1e9)));
  };
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, logical(x), logical(y));
  if (!monitor) return current_monitor();
  return monitor_info(monitor);
}

MonitorInfo GtkPanelWindow::monitor_info(GdkMonitor* monitor) {
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  const double scale = gdk_monitor_get_scale_factor(monitor);
  return MonitorInfo{geometry.width * scale, geometry.height * scale, scale, geometry.x * scale,
                     geometry.y * scale};
}

gboolean GtkPanelWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  deliver(self, WindowEventKind::FocusGained);
  return FALSE;
}

gboolean GtkPanelWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  deliver(self, WindowEventKind::FocusLost);
  return FALSE;
}

gboolean GtkPanelWindow::on_delete(GtkWidget* widget, GdkEvent*, gpointer self) {
  deliver(self, WindowEventKind::CloseRequested);
  // A close request from the window manager hides the panel: destroying it would leave the tray
  // with nothing to show until the next start.
  gtk_widget_hide(widget);
  return TRUE;
}

}  // namespace pelune
