#include "backends/dbus/command_client.h"

#include <gio/gio.h>

#include <optional>

#include "backends/dbus/command_bus.h"

namespace pelune {
namespace {

using Kind = RunningAppReply::Kind;

// The session bus as GIO finds it, short of its last resort: with neither the environment's
// address nor the user's runtime socket, GIO would start a bus of its own through dbus-launch,
// and no running program can be on that one.
std::optional<std::string> session_bus_address() {
  if (const char* env = g_getenv("DBUS_SESSION_BUS_ADDRESS"); env && *env) return env;
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return std::nullopt;
  gchar* socket = g_build_filename(runtime, "bus", nullptr);
  std::optional<std::string> address;
  if (g_file_test(socket, G_FILE_TEST_EXISTS)) {
    gchar* escaped = g_dbus_address_escape_value(socket);
    address = std::string("unix:path=") + escaped;
    g_free(escaped);
  }
  g_free(socket);
  return address;
}

RunningAppReply from_error(GError* error) {
  if (g_dbus_error_is_remote_error(error)) {
    gchar* remote = g_dbus_error_get_remote_error(error);
    const std::string name = remote ? remote : "";
    g_free(remote);
    g_dbus_error_strip_remote_error(error);
    if (name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
        name == "org.freedesktop.DBus.Error.NameHasNoOwner")
      return {Kind::NotRunning, {}};
    if (name == SCRIPT_COMMAND_FAILED) return {Kind::Failed, error->message};
    if (name == SCRIPT_COMMAND_REFUSED) return {Kind::Refused, error->message};
    return {Kind::Lost, error->message};  // the program's own word, as when it refuses a user
  }
  return {Kind::Lost, std::string("no answer from the running Pelune: ") + error->message};
}

}  // namespace

RunningAppReply call_running_app(std::string_view application_id, std::string_view name,
                                 std::string_view args_json) {
  const std::optional<std::string> address = session_bus_address();
  if (!address) return {Kind::NotRunning, {}};
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    // A bus that cannot be reached has no program on it.
    g_clear_error(&error);
    return {Kind::NotRunning, {}};
  }
  const std::string app(application_id);
  const std::string path = object_path_of(application_id);
  const std::string command(name);
  const std::string args(args_json);
  GVariant* reply = g_dbus_connection_call_sync(
      bus, app.c_str(), path.c_str(), SCRIPT_COMMANDS_INTERFACE, SCRIPT_COMMANDS_METHOD,
      g_variant_new("(ss)", command.c_str(), args.c_str()), G_VARIANT_TYPE("(s)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, &error);
  RunningAppReply result;
  if (reply) {
    const gchar* answer = nullptr;
    g_variant_get(reply, "(&s)", &answer);
    result = {Kind::Ok, answer};
    g_variant_unref(reply);
  } else {
    result = from_error(error);
    g_error_free(error);
  }
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return result;
}

}  // namespace pelune
