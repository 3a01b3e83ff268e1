/*
 * Registers a key combination with the desktop portal over the session bus and turns the portal's
 * signals into presses and releases. register_shortcut probes for the interface, create_session
 * opens a session when there is none yet, and bind asks for the key. Each step starts from the
 * callback of the one before, so a failure after the first bus check reaches report_ and not the
 * caller. Calls are tracked as Pending objects whose addresses GIO holds as callback data. Those
 * callbacks fill session_ and bound_, by which on_signal finds the shortcut an incoming signal
 * means.
 */
#include "backends/dbus/portal_global_shortcuts.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>

namespace pelune {

namespace {

constexpr const char* PORTAL_NAME = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* SHORTCUTS_INTERFACE = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* REQUEST_INTERFACE = "org.freedesktop.portal.Request";
// A portal that is started on demand and asks its desktop back end may take a while; past this
// the call is given up and reported.
constexpr int CALL_TIMEOUT_MS = 30000;

// Sent to the portal as the shortcut's id in bind and compared again in on_signal, so both must
// build it here: id 3 gives "shortcut-3".
std::string shortcut_name(const Shortcut& shortcut) {
  return "shortcut-" + std::to_string(shortcut.id);
}

// Takes over `error` and frees it, which is why the message is copied first. Stripping drops the
// remote error name that GDBus puts before the message.
std::string error_text(GError* error) {
  if (error) g_dbus_error_strip_remote_error(error);
  std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

// Meant for nonzero codes that come without an error text, which is the case when the portal
// itself answered through a Response.
std::string response_text(unsigned code) {
  return code == 1 ? "the request was cancelled" : "the request failed";
}

}  // namespace

// One call to the portal. A plain method call is answered by its reply; a request
// (`expects_response`) by the Response signal that follows its reply, or by a failed reply.
struct PortalGlobalShortcuts::Pending {
  PortalGlobalShortcuts* owner;
  unsigned subscription = 0;
  Done done;
  bool expects_response = false;
  bool answered = false;

  // Runs `done` at most once, whichever of reply and Response gets here first. The flag is set and
  // the subscription dropped beforehand because `done` may send further calls. Those append to
  // pending_ and may move its storage, but this object stays put, being held through a unique_ptr.
  void answer(unsigned code, GVariant* results, const std::string& why) {
    if (answered) return;
    answered = true;
    if (subscription) g_dbus_connection_signal_unsubscribe(owner->bus_, subscription);
    subscription = 0;
    done(code, results, why);
  }

  // For a request, a good reply means just that the portal took it, so nothing is answered yet and
  // the Response signal decides. A failed reply leaves no Response to wait for and becomes code 2
  // with the error's text.
  static void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    auto* p = static_cast<Pending*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
      p->answer(2, nullptr, error_text(error));
      return;
    }
    // The content goes unread: the probe needs no more than success, and a request already listens
    // on the path it worked out itself.
    g_variant_unref(reply);
    if (!p->expects_response) p->answer(0, nullptr, "");
  }

  static void on_response(GDBusConnection*, const char*, const char*, const char*, const char*,
                          GVariant* parameters, gpointer data) {
    guint32 code = 2;
    GVariant* results = nullptr;
    // The '@' hands out a reference of our own, released once answer returns, so a `done` callback
    // must read the results during the call and not keep the pointer.
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    static_cast<Pending*>(data)->answer(code, results, "");
    if (results) g_variant_unref(results);
  }
};

PortalGlobalShortcuts::PortalGlobalShortcuts() {
  // The error is dropped; a failed connection leaves bus_ null, which register_shortcut reports
  // and the destructor checks.
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
  if (!bus_) return;
  // Requests still waiting for their Response have a live subscription that carries a raw Pending
  // pointer, so it has to go before pending_ is destroyed.
  for (const auto& p : pending_) {
    if (p->subscription) g_dbus_connection_signal_unsubscribe(bus_, p->subscription);
  }
  if (activated_) g_dbus_connection_signal_unsubscribe(bus_, activated_);
  if (deactivated_) g_dbus_connection_signal_unsubscribe(bus_, deactivated_);
  g_object_unref(bus_);
}

std::string PortalGlobalShortcuts::trigger_text(const Shortcut& shortcut) {
  std::string text;
  if (shortcut.modifiers & MODIFIER_CONTROL) text += "CTRL+";
  if (shortcut.modifiers & MODIFIER_ALT) text += "ALT+";
  if (shortcut.modifiers & MODIFIER_SHIFT) text += "SHIFT+";
  if (shortcut.modifiers & MODIFIER_SUPER) text += "LOGO+";
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF. Control and Shift with 'N' give "CTRL+SHIFT+n".
  text += static_cast<char>(std::tolower(static_cast<unsigned char>(shortcut.key)));
  return text;
}

// Counts up before use, so the first token is "pelune1" and none repeats within this object;
// request paths are built from them and must differ.
std::string PortalGlobalShortcuts::next_token() { return "pelune" + std::to_string(++next_token_); }

void PortalGlobalShortcuts::fail(const std::string& reason) {
  if (report_) report_(reason);
}

// Success means just that the probe was sent. The shortcut is captured by value, since the
// callback runs after the caller's reference may be gone. expects_response stays false here, so
// the reply alone answers the call.
std::expected<void, std::string> PortalGlobalShortcuts::register_shortcut(
    const Shortcut& shortcut) {
  if (!bus_) return std::unexpected(std::string("no session bus for the desktop portal"));
  // Whether the desktop offers the interface at all: the portal exports it only when one of its
  // back ends implements it.
  auto* pending = pending_
                      .emplace_back(new Pending{
                          this, 0,
                          [this, shortcut](unsigned code, GVariant*, const std::string& why) {
                            if (code == 0) {
                              create_session(shortcut);
                            } else {
                              fail("the desktop offers no GlobalShortcuts portal (" + why + ")");
                            }
                          }})
                      .get();
  g_dbus_connection_call(bus_, PORTAL_NAME, PORTAL_PATH, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", SHORTCUTS_INTERFACE, "version"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr,
                         &Pending::on_reply, pending);
  return {};
}

void PortalGlobalShortcuts::create_session(const Shortcut& shortcut) {
  // A later shortcut reuses the open session and its signal subscriptions, which would otherwise
  // be made twice.
  if (!session_.empty()) {
    bind(shortcut);
    return;
  }
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  // The same token goes into the options and to request, which derives the listening path from it.
  // The session gets a token of its own: on a new object these are "pelune1" and "pelune2".
  const std::string token = next_token();
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(next_token().c_str()));
  request("CreateSession", token, g_variant_new("(a{sv})", &options),
          [this, shortcut](unsigned code, GVariant* results, const std::string& why) {
            if (code != 0) {
              fail("the desktop portal opened no session (" +
                   (why.empty() ? response_text(code) : why) + ")");
              return;
            }
            GVariant* handle =
                results ? g_variant_lookup_value(results, "session_handle", nullptr) : nullptr;
            // Either type is accepted, as g_variant_get_string reads both; anything else leaves
            // session_ empty and is reported below.
            if (handle && (g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) ||
                           g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH))) {
              session_ = g_variant_get_string(handle, nullptr);
            }
            if (handle) g_variant_unref(handle);
            if (session_.empty()) {
              fail("the desktop portal answered no session handle");
              return;
            }
            // Captures nothing, so that it converts to the plain function pointer GIO wants; the
            // object comes in as `self`. The '&' strings point into `parameters` and last for this
            // call only, and the timestamp and options are skipped.
            const auto on_signal = [](GDBusConnection*, const char*, const char*, const char*,
                                      const char* signal, GVariant* parameters, gpointer self) {
              const char* session = nullptr;
              const char* id = nullptr;
              g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
              static_cast<PortalGlobalShortcuts*>(self)->on_signal(signal, session, id);
            };
            // Subscribed before bind is called, so an activation that follows the binding at once
            // is not missed.
            activated_ = g_dbus_connection_signal_subscribe(
                bus_, PORTAL_NAME, SHORTCUTS_INTERFACE, "Activated", PORTAL_PATH, nullptr,
                G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
            deactivated_ = g_dbus_connection_signal_subscribe(
                bus_, PORTAL_NAME, SHORTCUTS_INTERFACE, "Deactivated", PORTAL_PATH, nullptr,
                G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
            bind(shortcut);
          });
}

void PortalGlobalShortcuts::bind(const Shortcut& shortcut) {
  const std::string name = shortcut_name(shortcut);
  const std::string trigger = trigger_text(shortcut);
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&properties, "{sv}", "description",
                        g_variant_new_string("Show or hide Pelune"));
  g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                        g_variant_new_string(trigger.c_str()));
  GVariantBuilder shortcuts;
  g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
  // Adding `properties` here ends that builder, and g_variant_new below does the same to
  // `shortcuts` and `options`; none may be used again without a new init.
  g_variant_builder_add(&shortcuts, "(sa{sv})", name.c_str(), &properties);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  const std::string token = next_token();
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  request("BindShortcuts", token,
          g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options),
          [this, shortcut, name](unsigned code, GVariant* results, const std::string& why) {
            if (code != 0) {
              fail("the desktop portal bound no key (" + (why.empty() ? response_text(code) : why) +
                   ")");
              return;
            }
            // The answer lists the shortcuts that have a key. A desktop may bind none at first
            // and let the user pick one in its settings (KDE does): the activations then come
            // once there is one.
            bound_.push_back(shortcut);
            bool listed = false;
            if (GVariant* bound = results ? g_variant_lookup_value(results, "shortcuts",
                                                                   G_VARIANT_TYPE("a(sa{sv})"))
                                          : nullptr) {
              GVariantIter iter;
              g_variant_iter_init(&iter, bound);
              const char* id = nullptr;
              // '&s' borrows the id from `bound`, so there is nothing to free per entry, but the
              // comparison must come before the unref.
              while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, nullptr)) {
                if (name == id) listed = true;
              }
              g_variant_unref(bound);
            }
            // This is a notice and not an end: the shortcut stays in bound_, so on_signal passes
            // its activations on once the user has picked a key.
            if (!listed) {
              fail("the desktop portal took the shortcut but bound no key to it yet (" +
                   trigger_text(shortcut) + " asked); pick one in the desktop's shortcut settings");
            }
          });
}

void PortalGlobalShortcuts::on_signal(const char* signal, const char* session,
                                      const char* shortcut_id) {
  // The null checks come first because comparing a std::string with a null pointer is undefined.
  // Signals of another session are dropped here.
  if (!handler_ || !session || !shortcut_id || session_ != session) return;
  const auto it = std::find_if(bound_.begin(), bound_.end(), [shortcut_id](const Shortcut& s) {
    return shortcut_name(s) == shortcut_id;
  });
  if (it == bound_.end()) return;
  // Just two signals are subscribed with this callback, so whatever is not "Activated" is
  // "Deactivated".
  const bool pressed = std::string_view(signal) == "Activated";
  handler_(*it, pressed ? ShortcutState::Pressed : ShortcutState::Released);
}

// `token` must equal the handle_token inside `parameters`, or the Response arrives on a path
// nobody listens to. For the unique name ":1.42" and the token "pelune3" the path ends in
// "/request/1_42/pelune3".
void PortalGlobalShortcuts::request(const char* method, const std::string& token,
                                    GVariant* parameters, Done done) {
  // The portal answers on a request object whose path it derives from our unique name and the
  // token; listening there before calling leaves no gap for the answer to slip through.
  std::string sender = g_dbus_connection_get_unique_name(bus_) + 1;  // without the ':'
  std::replace(sender.begin(), sender.end(), '.', '_');
  const std::string path = std::string(PORTAL_PATH) + "/request/" + sender + "/" + token;
  // Created with no subscription at first, because subscribing needs the object's address as
  // callback data.
  auto* pending = pending_.emplace_back(new Pending{this, 0, std::move(done)}).get();
  pending->subscription = g_dbus_connection_signal_subscribe(
      bus_, PORTAL_NAME, REQUEST_INTERFACE, "Response", path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &Pending::on_response, pending, nullptr);
  pending->expects_response = true;
  g_dbus_connection_call(bus_, PORTAL_NAME, PORTAL_PATH, SHORTCUTS_INTERFACE, method, parameters,
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr,
                         &Pending::on_reply, pending);
}

}  // namespace pelune
