// GtkStatusIcon is deprecated in GTK 3 but is the XEmbed tray icon that tray hosts still embed.
#define GDK_DISABLE_DEPRECATION_WARNINGS
#include "platform/gtk/gtk_tray.h"

#include <memory>

namespace pelune {

namespace {

// Ties a menu item to its row: create stores the row's id under this key and on_item reads it
// back.
constexpr char ENTRY_ID_KEY[] = "pelune-entry-id";

// Answers a reference the caller must release, or null when the bytes do not decode. The loader
// owns its pixbuf, so an extra reference is taken before the loader goes.
GdkPixbuf* decode_png(const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  const bool written = gdk_pixbuf_loader_write(
      loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
  // Close stands first in the condition so that it also runs after a failed write; a loader must
  // be closed before its last reference is dropped.
  if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

std::expected<std::unique_ptr<GtkTray>, std::string> GtkTray::create(TrayIconSpec spec) {
  GdkPixbuf* image = spec.png.empty() ? nullptr : decode_png(spec.png);
  // This failure has to come before the tray is made: the destructor releases icon_ and menu_
  // without checking for null.
  if (!image) return std::unexpected(std::string("failed to load tray icon"));

  std::unique_ptr<GtkTray> tray(new GtkTray());
  tray->spec_ = std::move(spec);
  tray->menu_ = gtk_menu_new();
  // A new widget's reference is floating; sinking it makes the tray an owner, and the destructor
  // gives that reference back.
  g_object_ref_sink(tray->menu_);
  for (const TrayMenuRow& row : tray->spec_.menu) {
    GtkWidget* item = row.id.empty() ? gtk_separator_menu_item_new()
                                     : gtk_menu_item_new_with_label(row.label.c_str());
    if (!row.id.empty()) {
      // The item keeps its own copy of the id, which g_free releases along with the item.
      g_object_set_data_full(G_OBJECT(item), ENTRY_ID_KEY, g_strdup(row.id.c_str()), g_free);
      // The raw pointer stays good when the unique_ptr is handed to the caller, since the object
      // itself does not move.
      g_signal_connect(item, "activate", G_CALLBACK(on_item), tray.get());
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_), item);
    gtk_widget_show(item);
  }

  tray->icon_ = gtk_status_icon_new_from_pixbuf(image);
  g_object_unref(image);
  gtk_status_icon_set_name(tray->icon_, tray->spec_.id.c_str());
  gtk_status_icon_set_title(tray->icon_, "Pelune");
  gtk_status_icon_set_tooltip_text(tray->icon_, tray->spec_.tooltip.c_str());
  g_signal_connect(tray->icon_, "button-press-event", G_CALLBACK(on_press), tray.get());
  g_signal_connect(tray->icon_, "button-release-event", G_CALLBACK(on_release), tray.get());
  g_signal_connect(tray->icon_, "popup-menu", G_CALLBACK(on_popup), tray.get());
  gtk_status_icon_set_visible(tray->icon_, TRUE);
  return tray;
}

// The icon's handlers go first, so none can run with a dangling self if the icon outlives this
// reference. Destroying the menu takes its items and their handlers with it; the final unref
// returns the reference sunk in create.
GtkTray::~GtkTray() {
  g_signal_handlers_disconnect_by_data(icon_, this);
  g_object_unref(icon_);
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
}

// Answers a default Rect when GTK has no geometry for the icon. The scale is that of the monitor
// at the icon's top-left corner: at scale 2, a 24x24 icon at (100, 10) becomes 48x48 at (200, 20).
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

void GtkTray::deliver(guint button, TrayButtonEvent::State state) {
  using Button = TrayButtonEvent::Button;
  // GDK numbers left, middle and right 1 to 3; higher buttons are dropped.
  if (button < 1 || button > 3 || !spec_.on_button) return;
  const Button which = button == 1 ? Button::Left : button == 2 ? Button::Middle : Button::Right;
  // The rectangle is queried anew for each event, as the icon can move within the tray.
  spec_.on_button(TrayButtonEvent{which, state, icon_rect()});
}

gboolean GtkTray::on_press(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  // A double click's extra press events are not clicks of their own.
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  // A double click arrives as press, release, press, double press, release, so the handler sees
  // two Downs and two Ups, in pairs.
  static_cast<GtkTray*>(self)->deliver(event->button, TrayButtonEvent::State::Down);
  return FALSE;  // the right button's press goes on to "popup-menu"
}

gboolean GtkTray::on_release(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  static_cast<GtkTray*>(self)->deliver(event->button, TrayButtonEvent::State::Up);
  return FALSE;
}

void GtkTray::on_popup(GtkStatusIcon* icon, guint button, guint time, gpointer self) {
  auto* tray = static_cast<GtkTray*>(self);
  // The positioning function receives the icon as its user data and places the menu beside it.
  gtk_menu_popup(GTK_MENU(tray->menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon,
                 button, time);
}

void GtkTray::on_item(GtkMenuItem* item, gpointer self) {
  auto* tray = static_cast<GtkTray*>(self);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), ENTRY_ID_KEY));
  // on_menu takes a std::string, so it gets a copy of the id rather than the item's own buffer.
  if (id && tray->spec_.on_menu) tray->spec_.on_menu(id);
}

}  // namespace pelune
