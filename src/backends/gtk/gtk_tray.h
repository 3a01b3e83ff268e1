#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "backends/gtk/tray_backend.h"

namespace pelune {

// The notification-area icon as a GtkStatusIcon (XEmbed), its context menu on the right button.
class GtkTray final : public TrayBackend {
 public:
  // png: the icon's encoded image, decoded when the icon is created.
  explicit GtkTray(std::span<const std::uint8_t> png) : png_(png) {}
  ~GtkTray() override;
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;

  // "failed to load tray icon" when the image does not decode. One icon per host.
  std::expected<void, std::string> create_tray_icon(const TrayIconSpec& spec,
                                                    TrayEventHandler on_tray_event,
                                                    MenuEventHandler on_menu_event) override;

  // Shown: embedded and given its size; a later embedding or resize runs fn again.
  void when_shown(std::function<void()> fn) override;

 private:
  bool shown_in_tray() const;
  static void on_tray_change(GObject*, GParamSpec*, gpointer self);
  static void on_geometry(GObject*, GParamSpec*, gpointer self);
  static GdkFilterReturn on_x_event(GdkXEvent* xevent, GdkEvent*, gpointer self);
  static gboolean on_host_settled(gpointer self);
  void watch_host_windows();
  void deliver_move(Rect rect);
  static gboolean on_press(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static gboolean on_release(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static void on_popup(GtkStatusIcon*, guint button, guint time, gpointer self);
  static void on_item(GtkMenuItem* item, gpointer self);
  void deliver(TrayEventKind kind, guint button, std::optional<MouseButtonState> state);
  Rect icon_rect() const;

  std::span<const std::uint8_t> png_;
  std::string id_;
  TrayEventHandler on_tray_event_;
  MenuEventHandler on_menu_event_;
  std::function<void()> on_shown_;
  GtkStatusIcon* icon_ = nullptr;
  // The X windows that hold the embedded icon, up to the screen's root: the host moves the icon
  // by moving them, which GtkStatusIcon never reports.
  std::vector<unsigned long> host_windows_;
  bool filtering_ = false;
  guint settle_source_ = 0;  // the wait for the host's windows to stop moving
  Rect delivered_;
  GtkWidget* menu_ = nullptr;
};

}  // namespace pelune
