#pragma once

#include <gtk/gtk.h>

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "app/state.h"

namespace pelune {

// One row of the tray menu: an entry, or a separator when id is empty.
struct TrayMenuRow {
  std::string id;
  std::string label;
};

struct TrayButtonEvent {
  enum class Button { Left, Middle, Right } button;
  enum class State { Down, Up } state;
  Rect rect;  // the icon's rectangle, physical pixels
};

struct TrayIconSpec {
  std::string id;
  std::string png;  // the icon's encoded bytes
  std::string tooltip;
  std::vector<TrayMenuRow> menu;
  std::function<void(const TrayButtonEvent&)> on_button;
  std::function<void(const std::string& entry_id)> on_menu;
};

// A GtkStatusIcon (XEmbed notification area) with its context menu on the right button.
class GtkTray {
 public:
  // "failed to load tray icon" when the image does not decode.
  static std::expected<std::unique_ptr<GtkTray>, std::string> create(TrayIconSpec spec);
  ~GtkTray();
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;

 private:
  GtkTray() = default;
  static gboolean on_press(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static gboolean on_release(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static void on_popup(GtkStatusIcon*, guint button, guint time, gpointer self);
  static void on_item(GtkMenuItem* item, gpointer self);
  void deliver(guint button, TrayButtonEvent::State state);
  Rect icon_rect() const;

  TrayIconSpec spec_;
  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
};

}  // namespace pelune
