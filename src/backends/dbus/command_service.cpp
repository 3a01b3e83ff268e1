#include "backends/dbus/command_service.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdint>

#include "backends/dbus/command_bus.h"

namespace pelune {
namespace {

constexpr const char* INTROSPECTION =
    "<node>"
    "  <interface name='com.pelune.breathing.Commands'>"
    "    <method name='Invoke'>"
    "      <arg type='s' name='name' direction='in'/>"
    "      <arg type='s' name='args_json' direction='in'/>"
    "      <arg type='s' name='answer_json' direction='out'/>"
    "    </method>"
    "  </interface>"
    "</node>";

// What the exported object answers with, and whose calls it takes.
struct Exported {
  ScriptCommandHandler handler;
  std::uint32_t owner_uid;
};

// A call waiting for the bus to say who sent it.
struct PendingCall {
  std::shared_ptr<Exported> exported;
  GDBusMethodInvocation* invocation;
};

// D-Bus strings must be UTF-8; an error text from the system might not be.
std::string valid_utf8(std::string text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* made = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out = made;
  g_free(made);
  return out;
}

// The bus's wire for a command's result: the answer as compact JSON, or a D-Bus error named for
// a refusal or a failure with the text as its message.
void answer(GDBusMethodInvocation* invocation, const CommandResult& result) {
  if (result) {
    const std::string text =
        valid_utf8(result->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", text.c_str()));
    return;
  }
  const std::string text = valid_utf8(result.error().text);
  const char* error_name = result.error().kind == CallError::Kind::Refused ? SCRIPT_COMMAND_REFUSED
                                                                           : SCRIPT_COMMAND_FAILED;
  g_dbus_method_invocation_return_dbus_error(invocation, error_name, text.c_str());
}

void on_caller_known(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  guint32 uid = 0;
  if (reply) {
    g_variant_get(reply, "(u)", &uid);
    g_variant_unref(reply);
  }
  g_clear_error(&error);
  // The commands act as this user: a session bus that lets another user in gets no further.
  if (!reply || uid != call->exported->owner_uid) {
    g_dbus_method_invocation_return_dbus_error(call->invocation,
                                               "org.freedesktop.DBus.Error.AccessDenied",
                                               "Pelune takes commands only from its own user");
    return;
  }
  const gchar* name = nullptr;
  const gchar* args = nullptr;
  g_variant_get(g_dbus_method_invocation_get_parameters(call->invocation), "(&s&s)", &name, &args);
  answer(call->invocation, call->exported->handler(name, args));
}

void on_method_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
                    const gchar*, GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
  // The bus daemon knows the sender's user; a connection of our own cannot fake it.
  auto* call = new PendingCall{*static_cast<std::shared_ptr<Exported>*>(data), invocation};
  g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetConnectionUnixUser",
                         g_variant_new("(s)", sender ? sender : ""), G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_caller_known, call);
}

const GDBusInterfaceVTable VTABLE = {on_method_call, nullptr, nullptr, {}};

}  // namespace

std::expected<std::unique_ptr<ScriptCommandService>, std::string> ScriptCommandService::export_on(
    GDBusConnection* bus, std::string_view application_id, ScriptCommandHandler handler) {
  return export_on(bus, application_id, std::move(handler), getuid());
}

std::expected<std::unique_ptr<ScriptCommandService>, std::string> ScriptCommandService::export_on(
    GDBusConnection* bus, std::string_view application_id, ScriptCommandHandler handler,
    std::uint32_t owner_uid) {
  GError* error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(INTROSPECTION, &error);
  if (!node) {
    std::string text = error->message;
    g_error_free(error);
    return std::unexpected(text);
  }
  std::unique_ptr<ScriptCommandService> service(new ScriptCommandService());
  const std::string path = object_path_of(application_id);
  service->registration_ = g_dbus_connection_register_object(
      bus, path.c_str(), node->interfaces[0], &VTABLE,
      new std::shared_ptr<Exported>(
          std::make_shared<Exported>(Exported{std::move(handler), owner_uid})),
      [](gpointer data) { delete static_cast<std::shared_ptr<Exported>*>(data); }, &error);
  g_dbus_node_info_unref(node);
  if (service->registration_ == 0) {
    std::string text = error ? error->message : "cannot export the script commands";
    g_clear_error(&error);
    return std::unexpected(text);
  }
  service->bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
  return service;
}

ScriptCommandService::~ScriptCommandService() {
  if (registration_ != 0) g_dbus_connection_unregister_object(bus_, registration_);
  if (bus_) g_object_unref(bus_);
}

}  // namespace pelune
