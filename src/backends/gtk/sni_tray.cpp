/*
 * Exports a tray icon and its menu on a D-Bus connection and registers it with each
 * StatusNotifierWatcher that appears. create_tray_icon prepares the pixels, the menu and the
 * object, then starts watching; the rest happens on the main loop. When a watcher appears,
 * announce asks for a bus name if none is held, on_name receives the grant and calls announce
 * again, and on_registered marks the icon as shown. A new host starts a timed check, which repeats
 * that path under a fresh name if no property was read.
 */
#include "backends/gtk/sni_tray.h"

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <memory>

#include "backends/dbus/status_notifier_model.h"
#include "backends/gtk/png_image.h"

namespace pelune {

namespace {

constexpr char WATCHER_PATH[] = "/StatusNotifierWatcher";
constexpr char ITEM_PATH[] = "/StatusNotifierItem";
constexpr char MENU_PATH[] = "/MenuBar";
constexpr char ENTRY_ID_KEY[] = "pelune-entry-id";

// GDBus dispatches by this description, so on_method gets only the four methods listed, with these
// argument types. A property added here needs its own branch in on_property as well.
constexpr char ITEM_XML[] = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// The unique name that owns a well-known one, empty when none does.
std::string owner_of(GDBusConnection* bus, const char* name) {
  // Blocks for up to 5000 ms. A name without an owner is an error reply, so it ends as an empty
  // string, as a timeout does.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      nullptr);
  if (!reply) return {};
  const gchar* owner = nullptr;
  g_variant_get(reply, "(&s)", &owner);
  std::string out = owner ? owner : "";
  g_variant_unref(reply);
  return out;
}

// Unanswered: the watcher hears that the name went.
void release_name(GDBusConnection* bus, const std::string& name) {
  g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "ReleaseName", g_variant_new("(s)", name.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

bool SniTray::suits(GDBusConnection* bus) {
  if (!bus) return false;
  const std::string watcher = owner_of(bus, WATCHER_NAME);
  // With a watcher at :1.20 and no GNOME Shell, the second lookup gives an empty string, which
  // differs, so the answer is true; with both names at :1.20 it is false. Each lookup can block.
  return !watcher.empty() && watcher != owner_of(bus, "org.gnome.Shell");
}

// Holds a reference to bus until the destructor, but png only as a view: its bytes must stay valid
// until create_tray_icon has decoded them.
SniTray::SniTray(std::span<const std::uint8_t> png, GDBusConnection* bus)
    : png_(png), bus_(G_DBUS_CONNECTION(g_object_ref(bus))) {}

SniTray::~SniTray() {
  // Callbacks of calls still pending run later from the main loop, when this object is gone; the
  // cancelled error is what tells them not to touch it.
  if (cancellable_) {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
  }
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (host_signal_) g_dbus_connection_signal_unsubscribe(bus_, host_signal_);
  if (host_check_) g_source_remove(host_check_);
  if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
  for (const std::string& name : retired_) release_name(bus_, name);
  if (name_owned_) release_name(bus_, name_);
  if (menu_root_) {
    g_signal_handlers_disconnect_by_data(menu_root_, this);
    // Something else may still hold an item after the root is released, and its handler would then
    // call on_item with a deleted tray.
    for (GList* child = dbusmenu_menuitem_get_children(menu_root_); child; child = child->next) {
      g_signal_handlers_disconnect_by_data(child->data, this);
    }
    g_object_unref(menu_root_);
  }
  if (menu_server_) g_object_unref(menu_server_);
  if (pixmaps_) g_variant_unref(pixmaps_);
  g_object_unref(bus_);
}

// Success means that the object is exported and the watching has begun, not that the icon is
// shown; when_shown reports that. object_id_ is nonzero once exported, so a second call then
// changes nothing.
std::expected<void, std::string> SniTray::create_tray_icon(const TrayIconSpec& spec,
                                                           TrayEventHandler on_tray_event,
                                                           MenuEventHandler on_menu_event) {
  if (object_id_) return std::unexpected(std::string("the tray icon exists already"));
  GdkPixbuf* image = decode_png(png_);
  if (!image) return std::unexpected(std::string("failed to load tray icon"));
  const int width = gdk_pixbuf_get_width(image);
  const int height = gdk_pixbuf_get_height(image);
  const int stride = gdk_pixbuf_get_rowstride(image);
  // The byte length leaves out the padding after the last row: RGB pixels 3 wide and 2 high with a
  // stride of 12 span 12 + 9 = 21 bytes. The span points into image, which is therefore released
  // only after the conversion.
  const std::span<const std::uint8_t> pixels(
      gdk_pixbuf_read_pixels(image), static_cast<std::size_t>(gdk_pixbuf_get_byte_length(image)));
  const SniPixmap pixmap = sni_pixmap_from_rgba(
      pixels, width, height, stride,
      gdk_pixbuf_get_has_alpha(image) != FALSE && gdk_pixbuf_get_n_channels(image) == 4);
  g_object_unref(image);
  if (pixmap.argb.empty()) return std::unexpected(std::string("failed to load tray icon"));
  GVariantBuilder images;
  g_variant_builder_init(&images, G_VARIANT_TYPE("a(iiay)"));
  g_variant_builder_add_value(
      &images, g_variant_new("(ii@ay)", pixmap.width, pixmap.height,
                             g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap.argb.data(),
                                                       pixmap.argb.size(), 1)));
  pixmaps_ = g_variant_ref_sink(g_variant_builder_end(&images));
  id_ = spec.id;
  tooltip_ = spec.tooltip;
  on_tray_event_ = std::move(on_tray_event);
  on_menu_event_ = std::move(on_menu_event);

  // The menu: the host draws it and reports the chosen entry.
  menu_root_ = dbusmenu_menuitem_new();
  for (const DbusMenuItem& row : dbus_menu_items(spec.menu)) {
    DbusmenuMenuitem* item = dbusmenu_menuitem_new_with_id(row.id);
    if (row.separator) {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE,
                                     DBUSMENU_CLIENT_TYPES_SEPARATOR);
    } else {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, row.label.c_str());
      dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, row.enabled);
      // The copy belongs to the item and is freed with it, so on_item can read it long after this
      // loop. Separators get neither id nor handler.
      g_object_set_data_full(G_OBJECT(item), ENTRY_ID_KEY, g_strdup(row.entry_id.c_str()), g_free);
      g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_item), this);
    }
    dbusmenu_menuitem_child_append(menu_root_, item);
    g_object_unref(item);
  }
  menu_server_ = dbusmenu_server_new(MENU_PATH);
  dbusmenu_server_set_root(menu_server_, menu_root_);

  GError* error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(ITEM_XML, &error);
  if (!node) {
    std::string text = error ? error->message : "bad interface";
    g_clear_error(&error);
    return std::unexpected("tray icon: " + text);
  }
  static const GDBusInterfaceVTable vtable = {on_method, on_property, nullptr, {}};
  // The handlers, pixmaps and menu are set before this because clients can use the object once it
  // is exported. The path is fixed, so a second export on the same connection fails here.
  object_id_ = g_dbus_connection_register_object(bus_, ITEM_PATH, node->interfaces[0], &vtable,
                                                 this, nullptr, &error);
  g_dbus_node_info_unref(node);
  if (!object_id_) {
    std::string text = error ? error->message : "cannot export the icon";
    g_clear_error(&error);
    return std::unexpected("tray icon: " + text);
  }
  // A watcher that starts again forgets its items: each new one hears of the icon.
  cancellable_ = g_cancellable_new();
  // Reports a watcher that is already running as well as later ones, from the main loop rather
  // than inside this call. The calls it leads to use the cancellable made above.
  watch_id_ = g_bus_watch_name_on_connection(bus_, WATCHER_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                             on_watcher, nullptr, this, nullptr);
  // A host that comes up after the item registered may have missed it (waybar starts its watcher
  // before its host listens for items): each new host hears of the icon again.
  host_signal_ = g_dbus_connection_signal_subscribe(
      bus_, nullptr, WATCHER_NAME, "StatusNotifierHostRegistered", WATCHER_PATH, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, on_host_registered, this, nullptr);
  return {};
}

// Keeps a single function: a new one replaces the last. If the registration is already confirmed
// it runs inside this call; on_registered runs it after each later registration.
void SniTray::when_shown(std::function<void()> fn) {
  on_shown_ = std::move(fn);
  if (registered_ && on_shown_) on_shown_();
}

void SniTray::on_watcher(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  static_cast<SniTray*>(self)->announce();
}

// Runs when a watcher appears and again when the bus grants a name. Without a name it asks for
// one; with a request pending (name_ set but not owned) it just returns, since on_name calls it
// again; with an owned name it registers.
void SniTray::announce() {
  registered_ = false;
  if (!name_owned_) {
    if (name_.empty()) take_fresh_name();
    return;  // registered once the name is ours
  }
  g_dbus_connection_call(bus_, WATCHER_NAME, WATCHER_PATH, WATCHER_NAME,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", name_.c_str()), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, on_registered, this);
}

namespace {
struct NameRequest {
  SniTray* tray;
  std::string name;
};
// Values from the D-Bus specification. The first is a request flag: the bus refuses a taken name
// instead of queueing us for it. The other two are replies, so the two fours are unrelated.
constexpr guint32 DO_NOT_QUEUE = 4;
constexpr guint32 PRIMARY_OWNER = 1;
constexpr guint32 ALREADY_OWNER = 4;
}  // namespace

void SniTray::take_fresh_name() {
  // The name in use goes once the new one is registered: the icon never leaves the tray.
  if (name_owned_) retired_.push_back(name_);
  name_owned_ = false;
  registered_ = false;
  // The serial makes each name new within the process: pid 4242 asks for
  // org.kde.StatusNotifierItem-4242-1 first, and the next request ends in -2.
  name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
          std::to_string(++name_serial_);
  g_dbus_connection_call(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name_.c_str(), DO_NOT_QUEUE), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, on_name, new NameRequest{this, name_});
}

void SniTray::on_name(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<NameRequest> request(static_cast<NameRequest*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) {
    // Cancelled: the tray is gone. Otherwise the bus refused: the next watcher or host tries again.
    const bool gone = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    // The tray pointer may be followed only when the call was not cancelled, hence the order of
    // this test. Clearing name_ lets the next announce ask afresh; a failure for an older name
    // leaves the newer request alone.
    if (!gone && request->name == request->tray->name_) request->tray->name_.clear();
    return;
  }
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  SniTray* tray = request->tray;
  const bool ours = answer == PRIMARY_OWNER || answer == ALREADY_OWNER;
  if (request->name != tray->name_) {
    // A newer name was asked for since.
    if (ours) release_name(tray->bus_, request->name);
    return;
  }
  if (!ours) {
    // Another connection holds the name. Emptying name_ lets a later announce try the next serial;
    // left set, it would look like a request still pending.
    tray->name_.clear();
    return;
  }
  tray->name_owned_ = true;
  tray->announce();
}

void SniTray::on_host_registered(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar*, GVariant*, gpointer self) {
  auto* tray = static_cast<SniTray*>(self);
  // Reads from before this host do not count, so read_ starts over. If the item is not registered
  // yet, host_waiting_ stays set and on_registered starts the check.
  tray->host_waiting_ = true;
  tray->read_ = false;
  if (tray->registered_) tray->check_host_later();
}

void SniTray::check_host_later() {
  // A host that came up with its watcher may have missed the item: waybar reads the items once
  // the watcher answered its own registration, and one that registered in between is in neither
  // that list nor a signal it hears. A host that knows the item reads it at once; one that does
  // not is told of it under a fresh name, as watchers announce an item once per name.
  if (host_check_) g_source_remove(host_check_);
  // Restarting gives the latest host the full 3000 ms: a second host 2000 ms after the first moves
  // the check to 5000 ms after the first.
  host_check_ = g_timeout_add(
      HOST_READ_MS,
      +[](gpointer data) -> gboolean {
        auto* tray = static_cast<SniTray*>(data);
        // The source ends with this call, so its id is forgotten and not removed again later.
        // host_waiting_ is cleared before a fresh name is taken; otherwise on_registered would
        // start another check, and a host that never reads would cause a new name every round.
        tray->host_check_ = 0;
        tray->host_waiting_ = false;
        if (!tray->read_) tray->take_fresh_name();
        return G_SOURCE_REMOVE;
      },
      this);
}

void SniTray::on_registered(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) {
    // Cancelled: the tray is gone. Otherwise the watcher refused or went; the next one is tried.
    g_clear_error(&error);
    return;
  }
  g_variant_unref(reply);
  auto* tray = static_cast<SniTray*>(self);
  tray->registered_ = true;
  for (const std::string& name : tray->retired_) release_name(tray->bus_, name);
  tray->retired_.clear();
  if (tray->host_waiting_) tray->check_host_later();
  if (tray->on_shown_) tray->on_shown_();
}

// The D-Bus methods carry no press or release, so each one becomes a single Click event with the
// button Up.
void SniTray::click(MouseButton button, std::int32_t x, std::int32_t y) {
  if (!on_tray_event_) return;
  on_tray_event_(
      TrayEvent{TrayEventKind::Click, id_, sni_icon_rect(x, y), button, MouseButtonState::Up});
}

void SniTray::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                        gpointer self) {
  auto* tray = static_cast<SniTray*>(self);
  const std::string name = method;
  // Answered first: the handler may show the panel or end the program.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // Scroll carries an integer and a string, so it must leave before two integers are unpacked.
  if (name == "Scroll") return;
  gint32 x = 0;
  gint32 y = 0;
  g_variant_get(params, "(ii)", &x, &y);
  // The host draws the menu itself; its right click reaches the item only as ContextMenu.
  if (name == "Activate") {
    tray->click(MouseButton::Left, x, y);
  } else if (name == "SecondaryActivate") {
    tray->click(MouseButton::Middle, x, y);
  } else if (name == "ContextMenu") {
    tray->click(MouseButton::Right, x, y);
  }
}

GVariant* SniTray::on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* property, GError** error, gpointer self) {
  auto* tray = static_cast<SniTray*>(self);
  // A read of any property sets this, which is how check_host_later learns that the item was
  // found.
  tray->read_ = true;
  const std::string name = property;
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(g_get_prgname() ? g_get_prgname() : "pelune");
  if (name == "Title") return g_variant_new_string("Pelune");
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  // No name: the only installed icon is the application's, which hosts would draw instead of
  // the tray image.
  if (name == "IconPixmap") return g_variant_ref(tray->pixmaps_);
  if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" ||
      name == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
  if (name == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), tray->tooltip_.c_str(), "");
  }
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(MENU_PATH);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

void SniTray::on_item(DbusmenuMenuitem* item, guint, gpointer self) {
  auto* tray = static_cast<SniTray*>(self);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), ENTRY_ID_KEY));
  // The event carries the entry id stored by create_tray_icon, not dbusmenu's numeric one.
  if (id && tray->on_menu_event_) tray->on_menu_event_(MenuEvent{id});
}

}  // namespace pelune
