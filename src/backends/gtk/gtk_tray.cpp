// GtkStatusIcon is deprecated in GTK 3 but is the XEmbed tray icon that tray hosts still embed.
#define GDK_DISABLE_DEPRECATION_WARNINGS
#include "backends/gtk/gtk_tray.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>

#include "backends/gtk/png_image.h"

namespace pelune {

namespace {

constexpr char ENTRY_ID_KEY[] = "pelune-entry-id";
// How long the host's windows stay still before the icon's place counts as settled.
constexpr guint HOST_SETTLE_MS = 150;

}  // namespace

std::expected<void, std::string> GtkTray::create_tray_icon(const TrayIconSpec& spec,
                                                           TrayEventHandler on_tray_event,
                                                           MenuEventHandler on_menu_event) {
  if (icon_) return std::unexpected(std::string("the tray icon exists already"));
  GdkPixbuf* image = decode_png(png_);
  if (!image) return std::unexpected(std::string("failed to load tray icon"));
  id_ = spec.id;
  on_tray_event_ = std::move(on_tray_event);
  on_menu_event_ = std::move(on_menu_event);

  menu_ = gtk_menu_new();
  g_object_ref_sink(menu_);
  for (const MenuRow& row : spec.menu) {
    const bool separator = row.kind == MenuRow::Kind::Separator;
    GtkWidget* item =
        separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(row.label.c_str());
    if (!separator) {
      gtk_widget_set_sensitive(item, row.enabled);
      g_object_set_data_full(G_OBJECT(item), ENTRY_ID_KEY, g_strdup(row.id.c_str()), g_free);
      g_signal_connect(item, "activate", G_CALLBACK(on_item), this);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    gtk_widget_show(item);
  }

  // The template flag is a macOS hint; X11 tray hosts show the image as it is.
  icon_ = gtk_status_icon_new_from_pixbuf(image);
  g_object_unref(image);
  // The id stays the shell's own: naming the icon's window would make GTK tear down and rebuild
  // the window it has just offered to the tray host, which upsets GTK's bookkeeping of that
  // window (a Gdk-CRITICAL at every other start).
  gtk_status_icon_set_title(icon_, "Pelune");
  gtk_status_icon_set_tooltip_text(icon_, spec.tooltip.c_str());
  g_signal_connect(icon_, "button-press-event", G_CALLBACK(on_press), this);
  g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_release), this);
  if (!spec.menu_on_left_click) {
    g_signal_connect(icon_, "popup-menu", G_CALLBACK(on_popup), this);
  }
  // The host tells where the icon is only by embedding it and giving it its size: each time, the
  // icon's rectangle goes out as a tray event, so the panel knows where it is before any click.
  g_signal_connect(icon_, "notify::embedded", G_CALLBACK(on_geometry), this);
  g_signal_connect(icon_, "notify::size", G_CALLBACK(on_geometry), this);
  gtk_status_icon_set_visible(icon_, TRUE);
  return {};
}

bool GtkTray::shown_in_tray() const {
  // Embedded first, then the host gives the icon its size: only then can it be seen.
  return gtk_status_icon_is_embedded(icon_) && gtk_status_icon_get_size(icon_) > 1;
}

void GtkTray::when_shown(std::function<void()> fn) {
  if (!icon_) return;
  on_shown_ = std::move(fn);
  g_signal_connect(icon_, "notify::embedded", G_CALLBACK(on_tray_change), this);
  g_signal_connect(icon_, "notify::size", G_CALLBACK(on_tray_change), this);
  if (shown_in_tray()) on_shown_();
}

void GtkTray::on_geometry(GObject*, GParamSpec*, gpointer self) {
  auto* tray = static_cast<GtkTray*>(self);
  tray->watch_host_windows();
  if (tray->shown_in_tray()) tray->deliver_move(tray->icon_rect());
}

void GtkTray::deliver_move(Rect rect) {
  if (!on_tray_event_) return;
  delivered_ = rect;
  on_tray_event_(TrayEvent{TrayEventKind::Move, id_, rect, std::nullopt, std::nullopt});
}

void GtkTray::watch_host_windows() {
  host_windows_.clear();
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display) || !gtk_status_icon_is_embedded(icon_)) return;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  // The host's windows may go at any moment: their errors are the host's, not ours.
  gdk_x11_display_error_trap_push(display);
  Window window = gtk_status_icon_get_x11_window_id(icon_);
  while (window != None) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(xdisplay, window, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (parent == None || parent == root) break;
    XSelectInput(xdisplay, parent, StructureNotifyMask);
    host_windows_.push_back(parent);
    window = parent;
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  if (!filtering_) {
    gdk_window_add_filter(nullptr, on_x_event, this);
    filtering_ = true;
  }
}

GdkFilterReturn GtkTray::on_x_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* tray = static_cast<GtkTray*>(self);
  const auto* event = static_cast<const XEvent*>(xevent);
  const bool configure = event->type == ConfigureNotify;
  if (!configure && event->type != ReparentNotify) return GDK_FILTER_CONTINUE;
  const Window window = configure ? event->xconfigure.window : event->xreparent.window;
  const auto& held = tray->host_windows_;
  if (std::find(held.begin(), held.end(), window) == held.end()) return GDK_FILTER_CONTINUE;
  // A window manager's frame put round the host's window joins the chain.
  if (!configure) tray->watch_host_windows();
  // A host that slides (a taskbar that hides itself) moves its windows in a burst: the panel is
  // placed once the burst is over, not at every step of it.
  if (tray->settle_source_ != 0) g_source_remove(tray->settle_source_);
  tray->settle_source_ = g_timeout_add(HOST_SETTLE_MS, on_host_settled, self);
  return GDK_FILTER_CONTINUE;
}

gboolean GtkTray::on_host_settled(gpointer self) {
  auto* tray = static_cast<GtkTray*>(self);
  tray->settle_source_ = 0;
  if (!tray->shown_in_tray()) return G_SOURCE_REMOVE;
  // One round trip to the server for the rectangle, which only a real move sends on.
  if (const Rect rect = tray->icon_rect(); rect != tray->delivered_) tray->deliver_move(rect);
  return G_SOURCE_REMOVE;
}

void GtkTray::on_tray_change(GObject*, GParamSpec*, gpointer self) {
  auto* tray = static_cast<GtkTray*>(self);
  if (tray->on_shown_ && tray->shown_in_tray()) tray->on_shown_();
}

GtkTray::~GtkTray() {
  if (settle_source_ != 0) g_source_remove(settle_source_);
  if (filtering_) gdk_window_remove_filter(nullptr, on_x_event, this);
  if (icon_) {
    g_signal_handlers_disconnect_by_data(icon_, this);
    g_object_unref(icon_);
  }
  if (menu_) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
}

Rect GtkTray::icon_rect() const {
  GdkScreen* screen = nullptr;
  GdkRectangle area{};
  if (!gtk_status_icon_get_geometry(icon_, &screen, &area, nullptr)) return Rect{};
  // GTK reports logical pixels; the panel's placement works in physical ones.
  int scale = 1;
  if (screen) {
    GdkDisplay* display = gdk_screen_get_display(screen);
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, area.x, area.y)) {
      scale = gdk_monitor_get_scale_factor(monitor);
    }
  }
  return Rect{static_cast<double>(area.x) * scale, static_cast<double>(area.y) * scale,
              static_cast<double>(area.width) * scale, static_cast<double>(area.height) * scale};
}

void GtkTray::deliver(TrayEventKind kind, guint button, std::optional<MouseButtonState> state) {
  if (button < 1 || button > 3 || !on_tray_event_) return;
  const MouseButton which = button == 1   ? MouseButton::Left
                            : button == 2 ? MouseButton::Middle
                                          : MouseButton::Right;
  on_tray_event_(TrayEvent{kind, id_, icon_rect(), which, state});
}

gboolean GtkTray::on_press(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  auto* tray = static_cast<GtkTray*>(self);
  if (event->type == GDK_BUTTON_PRESS) {
    tray->deliver(TrayEventKind::Click, event->button, MouseButtonState::Down);
  } else if (event->type == GDK_2BUTTON_PRESS) {
    tray->deliver(TrayEventKind::DoubleClick, event->button, std::nullopt);
  }
  return FALSE;  // the right button's press goes on to "popup-menu"
}

gboolean GtkTray::on_release(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  static_cast<GtkTray*>(self)->deliver(TrayEventKind::Click, event->button, MouseButtonState::Up);
  return FALSE;
}

void GtkTray::on_popup(GtkStatusIcon* icon, guint button, guint time, gpointer self) {
  auto* tray = static_cast<GtkTray*>(self);
  gtk_menu_popup(GTK_MENU(tray->menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon,
                 button, time);
}

void GtkTray::on_item(GtkMenuItem* item, gpointer self) {
  auto* tray = static_cast<GtkTray*>(self);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), ENTRY_ID_KEY));
  if (id && tray->on_menu_event_) tray->on_menu_event_(MenuEvent{id});
}

}  // namespace pelune
