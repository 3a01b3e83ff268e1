// The tray item against a watcher of the test's own, on a bus that offers nothing else. The
// watcher behaves as waybar's does: it announces an item once per name and forgets it when the
// name goes.
#include "backends/gtk/sni_tray.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace pelune {
namespace {

constexpr char WATCHER[] = "org.kde.StatusNotifierWatcher";
constexpr char WATCHER_XML[] = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)xml";

GDBusConnection* connect() {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  EXPECT_NE(address, nullptr) << (error ? error->message : "");
  if (!address) return nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  EXPECT_NE(bus, nullptr) << (error ? error->message : "");
  g_clear_error(&error);
  return bus;
}

std::string owner_of(GDBusConnection* bus, const std::string& name) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr, nullptr);
  if (!reply) return {};
  const gchar* owner = nullptr;
  g_variant_get(reply, "(&s)", &owner);
  std::string out = owner;
  g_variant_unref(reply);
  return out;
}

// Runs the loop until `done`; the limit only stops a test that would otherwise hang.
bool spin_until(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

std::vector<std::uint8_t> icon_png() {
  GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 4, 4);
  gdk_pixbuf_fill(image, 0x336699ff);
  gchar* data = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(image, &data, &size, "png", nullptr, nullptr));
  std::vector<std::uint8_t> png(data, data + size);
  g_free(data);
  g_object_unref(image);
  return png;
}

class Watcher {
 public:
  struct Registration {
    std::string service;
    std::string owner;              // of the service when it registered
    std::vector<std::string> held;  // the earlier services whose names were still owned then
    bool announced;                 // new to this watcher: its hosts heard ItemRegistered
  };

  explicit Watcher(GDBusConnection* bus) : bus_(bus) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(WATCHER_XML, nullptr);
    static const GDBusInterfaceVTable vtable = {on_method, nullptr, nullptr, {}};
    object_ = g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", node->interfaces[0],
                                                &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    GVariant* owned = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", WATCHER, 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    EXPECT_NE(owned, nullptr);
    if (owned) g_variant_unref(owned);
  }
  ~Watcher() {
    GVariant* released = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "ReleaseName", g_variant_new("(s)", WATCHER), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, nullptr);
    if (released) g_variant_unref(released);
    g_dbus_connection_unregister_object(bus_, object_);
  }

  void host_registered() {
    g_dbus_connection_emit_signal(bus_, nullptr, "/StatusNotifierWatcher", WATCHER,
                                  "StatusNotifierHostRegistered", nullptr, nullptr);
  }

  std::vector<Registration> registrations;

 private:
  static void on_method(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
                        const gchar*, GVariant* params, GDBusMethodInvocation* invocation,
                        gpointer self) {
    auto* watcher = static_cast<Watcher*>(self);
    const gchar* service = nullptr;
    g_variant_get(params, "(&s)", &service);
    Registration seen{service, owner_of(bus, service), {}, true};
    for (const Registration& earlier : watcher->registrations) {
      if (earlier.service == seen.service) seen.announced = false;
      if (earlier.service != seen.service && owner_of(bus, earlier.service) == sender) {
        seen.held.push_back(earlier.service);
      }
    }
    watcher->registrations.push_back(seen);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  GDBusConnection* bus_;
  guint object_ = 0;
};

class SniTrayTest : public testing::Test {
 protected:
  void SetUp() override {
    item_bus_ = connect();
    watcher_bus_ = connect();
    ASSERT_NE(item_bus_, nullptr);
    ASSERT_NE(watcher_bus_, nullptr);
    png_ = icon_png();
  }
  void TearDown() override {
    tray_.reset();
    if (item_bus_) g_object_unref(item_bus_);
    if (watcher_bus_) g_object_unref(watcher_bus_);
  }

  void create_tray() {
    tray_ = std::make_unique<SniTray>(png_, item_bus_);
    TrayIconSpec spec;
    spec.id = "pelune";
    spec.tooltip = "Pelune";
    ASSERT_TRUE(tray_->create_tray_icon(
        spec, [](const TrayEvent&) {}, [](const MenuEvent&) {}));
    tray_->when_shown([this] { ++shown_; });
  }

  // The item's first name, once the watcher has it; empty if it never came.
  std::string registered_with(Watcher& watcher) {
    create_tray();
    if (!spin_until([&] { return watcher.registrations.size() == 1; })) return {};
    return watcher.registrations[0].service;
  }

  std::string item_connection() const { return g_dbus_connection_get_unique_name(item_bus_); }

  GDBusConnection* item_bus_ = nullptr;
  GDBusConnection* watcher_bus_ = nullptr;
  std::vector<std::uint8_t> png_;
  std::unique_ptr<SniTray> tray_;
  int shown_ = 0;
};

TEST_F(SniTrayTest, RegistersByANameItOwnsWithEachWatcherThatAppears) {
  ASSERT_NO_FATAL_FAILURE(create_tray());
  auto first = std::make_unique<Watcher>(watcher_bus_);
  ASSERT_TRUE(spin_until([&] { return first->registrations.size() == 1 && shown_ == 1; }));
  const std::string service = first->registrations[0].service;
  EXPECT_EQ(first->registrations[0].owner, item_connection()) << service;

  // A watcher that starts again knows no items: the item registers with it too.
  first.reset();
  Watcher second(watcher_bus_);
  ASSERT_TRUE(spin_until([&] { return second.registrations.size() == 1 && shown_ == 2; }));
  EXPECT_EQ(second.registrations[0].service, service);
  EXPECT_EQ(second.registrations[0].owner, item_connection());
}

// A host that registers after the item and does not read it has missed it, and the watcher
// announces a name only once: the item comes back under a name the watcher has not seen, keeping
// the old one until then (the icon never leaves the tray), and gives the old one back after.
TEST_F(SniTrayTest, AHostThatMissedTheItemHearsOfItAgain) {
  Watcher watcher(watcher_bus_);
  const std::string old_name = registered_with(watcher);
  ASSERT_FALSE(old_name.empty());

  watcher.host_registered();
  ASSERT_TRUE(spin_until([&] { return watcher.registrations.size() == 2 && shown_ == 2; }));
  const Watcher::Registration again = watcher.registrations[1];
  EXPECT_TRUE(again.announced) << again.service;
  EXPECT_EQ(again.owner, item_connection());
  EXPECT_EQ(again.held, std::vector<std::string>{old_name});
  EXPECT_TRUE(spin_until([&] { return owner_of(watcher_bus_, old_name).empty(); }))
      << old_name << " is still owned";
  EXPECT_EQ(owner_of(watcher_bus_, again.service), item_connection());

  // Hosts that come one after another: the item is announced again, the name before given back.
  watcher.host_registered();
  watcher.host_registered();
  ASSERT_TRUE(spin_until([&] { return watcher.registrations.size() == 3 && shown_ == 3; }));
  EXPECT_TRUE(watcher.registrations[2].announced);
  EXPECT_TRUE(spin_until([&] { return owner_of(watcher_bus_, again.service).empty(); }));
}

// A host that read the item has it: no second icon, no flicker.
TEST_F(SniTrayTest, AHostThatReadsTheItemKeepsIt) {
  Watcher watcher(watcher_bus_);
  const std::string name = registered_with(watcher);
  ASSERT_FALSE(name.empty());

  watcher.host_registered();
  // As a host reads it, while the item's own loop runs.
  GVariant* read = nullptr;
  g_dbus_connection_call(
      watcher_bus_, name.c_str(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
      "GetAll", g_variant_new("(s)", "org.kde.StatusNotifierItem"), G_VARIANT_TYPE("(a{sv})"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      +[](GObject* bus, GAsyncResult* result, gpointer out) {
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
        *static_cast<GVariant**>(out) = reply ? reply : g_variant_ref_sink(g_variant_new("()"));
      },
      &read);
  ASSERT_TRUE(spin_until([&] { return read != nullptr; }));
  EXPECT_TRUE(g_variant_is_of_type(read, G_VARIANT_TYPE("(a{sv})")));
  g_variant_unref(read);
  // Past the time the host had to read it.
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(SniTray::HOST_READ_MS + 1000);
  spin_until([&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_EQ(watcher.registrations.size(), 1u);
  EXPECT_EQ(owner_of(watcher_bus_, name), item_connection());
}

TEST_F(SniTrayTest, GivesItsNameBackWhenGone) {
  Watcher watcher(watcher_bus_);
  const std::string name = registered_with(watcher);
  ASSERT_FALSE(name.empty());
  tray_.reset();
  EXPECT_TRUE(spin_until([&] { return owner_of(watcher_bus_, name).empty(); }));
}

}  // namespace
}  // namespace pelune
