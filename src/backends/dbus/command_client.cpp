#include "backends/dbus/command_client.h"

#include <gio/gio.h>

#include <optional>

#include "backends/dbus/command_bus.h"

namespace pelune {
namespace {

using Kind = BusTrouble::Kind;

std::unexpected<BusTrouble> trouble(Kind kind, std::string text = {}) {
  return std::unexpected(BusTrouble{kind, std::move(text)});
}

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

std::string seconds_text(std::chrono::milliseconds limit) {
  gchar* text = g_strdup_printf("%g s", static_cast<double>(limit.count()) / 1000.0);
  std::string out = text;
  g_free(text);
  return out;
}

RunningAppReply from_error(GError* error, std::chrono::milliseconds call_limit) {
  if (g_dbus_error_is_remote_error(error)) {
    gchar* remote = g_dbus_error_get_remote_error(error);
    const std::string name = remote ? remote : "";
    g_free(remote);
    g_dbus_error_strip_remote_error(error);
    if (name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
        name == "org.freedesktop.DBus.Error.NameHasNoOwner")
      return trouble(Kind::NotRunning);
    if (name == SCRIPT_COMMAND_FAILED) return CommandResult(failed(error->message));
    if (name == SCRIPT_COMMAND_REFUSED) return CommandResult(refused(error->message));
    if (name != "org.freedesktop.DBus.Error.NoReply")
      return trouble(Kind::Lost, error->message);  // the program's own word
  }
  // Sent, and no answer: a script must not take this for a failure and send it again.
  const std::string why = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)
                              ? "within " + seconds_text(call_limit)
                              : std::string("(") + error->message + ")";
  return trouble(Kind::Lost,
                 "no answer from the running Pelune " + why + "; the command may have run");
}

// The bus's own reply to a connection that is gone or was never there.
bool no_bus_there(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED);
}

struct Connecting {
  GDBusConnection* bus = nullptr;
  GError* error = nullptr;
  bool done = false;
};

// A connection to `address` with the bus's greeting, given up after `limit`: a socket that
// accepts and never speaks would otherwise hold the caller for good.
std::expected<void, BusTrouble> connect(const std::string& address, std::chrono::milliseconds limit,
                                        GDBusConnection** out) {
  GError* error = nullptr;
  if (!g_dbus_is_supported_address(address.c_str(), &error)) {
    std::unexpected<BusTrouble> reply =
        trouble(Kind::Unreachable,
                "the session bus address \"" + address + "\" is malformed: " + error->message);
    g_error_free(error);
    return reply;
  }
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GCancellable* cancellable = g_cancellable_new();
  Connecting connecting;
  g_dbus_connection_new_for_address(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto* c = static_cast<Connecting*>(data);
        c->bus = g_dbus_connection_new_for_address_finish(result, &c->error);
        c->done = true;
      },
      &connecting);
  GSource* timer = g_timeout_source_new(static_cast<guint>(limit.count()));
  g_source_set_callback(
      timer,
      [](gpointer data) {
        g_cancellable_cancel(static_cast<GCancellable*>(data));
        return G_SOURCE_REMOVE;
      },
      cancellable, nullptr);
  g_source_attach(timer, context);
  while (!connecting.done) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
  g_object_unref(cancellable);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);

  std::expected<void, BusTrouble> reply;
  if (connecting.bus) {
    *out = connecting.bus;
  } else if (g_error_matches(connecting.error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    reply =
        trouble(Kind::Unreachable, "the session bus at \"" + address + "\" did not answer within " +
                                       seconds_text(limit) + "; nothing was sent");
  } else if (no_bus_there(connecting.error)) {
    reply = trouble(Kind::NotRunning);  // a bus that is gone has no program on it
  } else {
    reply = trouble(Kind::Unreachable, "cannot use the session bus at \"" + address + "\": " +
                                           connecting.error->message + "; nothing was sent");
  }
  g_clear_error(&connecting.error);
  return reply;
}

}  // namespace

RunningAppReply call_running_app(std::string_view application_id, std::string_view name,
                                 std::string_view args_json, BusTimeLimits limits) {
  const std::optional<std::string> address = session_bus_address();
  if (!address) return trouble(Kind::NotRunning);
  GDBusConnection* bus = nullptr;
  if (auto connected = connect(*address, limits.connect, &bus); !connected)
    return std::unexpected(std::move(connected.error()));
  const std::string app(application_id);
  const std::string path = object_path_of(application_id);
  const std::string command(name);
  const std::string args(args_json);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, app.c_str(), path.c_str(), SCRIPT_COMMANDS_INTERFACE, SCRIPT_COMMANDS_METHOD,
      g_variant_new("(ss)", command.c_str(), args.c_str()), G_VARIANT_TYPE("(s)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<gint>(limits.call.count()), nullptr, &error);
  RunningAppReply result;
  if (reply) {
    const gchar* answer = nullptr;
    g_variant_get(reply, "(&s)", &answer);
    auto value = nlohmann::ordered_json::parse(answer, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
      result =
          trouble(Kind::Lost, std::string("the running Pelune's answer is not JSON: ") + answer);
    else
      result = CommandResult(std::move(value));
    g_variant_unref(reply);
  } else {
    result = from_error(error, limits.call);
    g_error_free(error);
  }
  // Not waited for: a bus that stopped answering would hold the close too.
  g_dbus_connection_close(bus, nullptr, nullptr, nullptr);
  g_object_unref(bus);
  return result;
}

}  // namespace pelune
