#include "backends/wayland/mutter_idle_monitor.h"

#include <gio/gio.h>

namespace pelune {
namespace {

// The sampler's own thread waits; a shell busy drawing under load can take seconds to answer,
// and a sample given up too soon would count the user as present. D-Bus's usual bound, 25 s,
// still ends the wait for a shell that hangs.
constexpr int CALL_TIMEOUT_MS = 25'000;

}  // namespace

MutterIdleMonitor::MutterIdleMonitor() {
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
}

MutterIdleMonitor::~MutterIdleMonitor() {
  if (bus_) g_object_unref(bus_);
}

std::optional<std::uint64_t> MutterIdleMonitor::idle_milliseconds() {
  if (!bus_) return std::nullopt;
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
      "org.gnome.Mutter.IdleMonitor", "GetIdletime", nullptr, G_VARIANT_TYPE("(t)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MS, nullptr, nullptr);
  if (!reply) return std::nullopt;
  guint64 idle = 0;
  g_variant_get(reply, "(t)", &idle);
  g_variant_unref(reply);
  return idle;
}

}  // namespace pelune
