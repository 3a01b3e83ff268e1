#include "backends/gtk/gtk_shell.h"

#include <gtk-layer-shell.h>
#include <gtk/gtk.h>

#include "backends/dbus/command_service.h"
#include "backends/dbus/portal_global_shortcuts.h"
#include "backends/gtk/following_tray.h"
#include "backends/gtk/gtk_panel_window.h"
#include "backends/gtk/png_image.h"
#include "backends/gtk/web_view.h"
#include "backends/x11/x11_global_shortcuts.h"
#include "platform/desktop_session.h"
#include "platform/fatal.h"

namespace pelune {

namespace {

// Without a tray host the icon never shows: the web view then starts this long after setup,
// still well before the first showing of a run that has not finished onboarding.
constexpr guint WEB_VIEW_AT_LATEST_MS = 250;

// A StatusNotifierItem where the session has a host for one that passes its clicks, otherwise
// the XEmbed icon (on X11) until such a host appears.
std::unique_ptr<TrayBackend> make_tray(std::span<const std::uint8_t> png, bool xembed) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  auto tray = std::make_unique<FollowingTray>(png, bus, xembed);
  if (bus) g_object_unref(bus);
  return tray;
}

}  // namespace

GtkShell::GtkShell(Config config) : config_(std::move(config)) {}

std::expected<std::unique_ptr<GtkShell>, std::string> GtkShell::build(Config config) {
  // The window class and the name the tray host shows, whatever the executable is called.
  g_set_prgname("pelune");
  std::unique_ptr<GtkShell> shell(new GtkShell(std::move(config)));
  shell->app_ =
      g_application_new(shell->config_.application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(shell->app_, "activate", G_CALLBACK(on_activate), shell.get());
  if (auto exported = shell->export_script_commands(); !exported) {
    return std::unexpected(exported.error());
  }
  GError* error = nullptr;
  if (!g_application_register(shell->app_, nullptr, &error)) {
    std::string text = error ? error->message : "cannot register the application";
    g_clear_error(&error);
    return std::unexpected("single-instance guard: " + text);
  }
  if (shell->is_remote()) {
    shell->script_service_.reset();
    return shell;
  }

  const DesktopChoice desktop = choose_desktop(session_facts_from_environment());
  const bool wayland = desktop.display == DisplayBackend::Wayland;
  gdk_set_allowed_backends(wayland ? "wayland" : "x11");
  // Drawn in software, this process renders nothing with GL; GDK would otherwise load Mesa and
  // LLVM while it opens the display, before the tray icon exists. GDK reads the setting only
  // here, so it is withdrawn again and the web processes start with the environment as it was.
  const bool software = !shell->config_.web_view.accelerate_on_demand;
  const bool gl_unset = software && !g_getenv("GDK_GL");
  if (gl_unset) g_setenv("GDK_GL", "disable", TRUE);
  // WebKit would otherwise try a GL context of its own on the first view, fail it (GL is off
  // here) and warn about it on every start. Only this process reads the setting.
  if (software) g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
  const bool display_open = gtk_init_check(nullptr, nullptr);
  if (gl_unset) g_unsetenv("GDK_GL");
  if (!display_open) {
    return std::unexpected(
        std::string(wayland ? "cannot open the Wayland display" : "cannot open the X11 display"));
  }
  shell->layer_surface_ = wayland && gtk_layer_is_supported();
  shell->tray_ = make_tray(shell->config_.tray_icon_png, !wayland);
  if (desktop.shortcuts == ShortcutService::DesktopPortal) {
    shell->shortcuts_ = std::make_unique<PortalGlobalShortcuts>();
  } else {
    shell->shortcuts_ = std::make_unique<X11GlobalShortcuts>();
  }
  return shell;
}

std::expected<void, std::string> GtkShell::export_script_commands() {
  if (!config_.script_commands) return {};
  // On the connection the application registers with (GIO shares one per bus), before the
  // name is taken: a script that finds the name always finds the method.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return {};  // the registration below reports the missing bus
  auto service =
      ScriptCommandService::export_on(bus, config_.application_id, config_.script_commands);
  g_object_unref(bus);
  if (!service) return std::unexpected("script commands: " + service.error());
  script_service_ = std::move(*service);
  return {};
}

GtkShell::~GtkShell() {
  script_service_.reset();
  tray_.reset();
  shortcuts_.reset();
  web_view_.reset();
  window_.reset();
  if (app_) {
    g_signal_handlers_disconnect_by_data(app_, this);
    g_object_unref(app_);
  }
}

bool GtkShell::is_remote() const { return g_application_get_is_remote(app_) != FALSE; }

int GtkShell::hand_over() {
  g_application_activate(app_);
  // The activation is a D-Bus call: send it before the process ends.
  if (GDBusConnection* bus = g_application_get_dbus_connection(app_)) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  return 0;
}

int GtkShell::run(std::function<std::expected<void, std::string>()> on_ready,
                  std::function<void()> on_activate_again) {
  on_ready_ = std::move(on_ready);
  on_activate_again_ = std::move(on_activate_again);
  const int status = g_application_run(app_, 0, nullptr);
  return status != 0 ? status : exit_code_;
}

void GtkShell::on_activate(GApplication* app, void* self) {
  auto* shell = static_cast<GtkShell*>(self);
  if (shell->activated_) {
    if (shell->on_activate_again_) shell->on_activate_again_();
    return;
  }
  shell->activated_ = true;
  // The panel is hidden and the tray icon is no window: keep running until asked to exit.
  g_application_hold(app);
  shell->create_main_window();
  if (shell->on_ready_) {
    if (auto ready = shell->on_ready_(); !ready) {
      exit_fatal(ready.error());
    }
  }
  // Starting the web view and its processes takes longer than all of start-up before it, so
  // it waits until the tray host shows the icon (or a short while without a host); anything
  // that needs it sooner makes it.
  shell->tray_->when_shown([shell] { shell->web_view(); });
  g_timeout_add(
      WEB_VIEW_AT_LATEST_MS,
      [](gpointer data) -> gboolean {
        static_cast<GtkShell*>(data)->web_view();
        return G_SOURCE_REMOVE;
      },
      shell);
}

void GtkShell::create_main_window() {
  if (GdkPixbuf* icon = decode_png(config_.default_window_icon_png)) {
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }
  window_ = std::make_unique<GtkPanelWindow>(config_.window, layer_surface_);
  if (config_.window.visible) window_->show();
}

WebView& GtkShell::web_view() {
  if (!web_view_) {
    auto loaded = load_web_view(config_.web_view);
    if (!loaded) {
      // Without its view the panel cannot show anything: say why and end.
      exit_fatal(loaded.error());
    }
    web_view_ = std::move(*loaded);
    window_->set_content(web_view_->widget());
    web_view_->load_page();
  }
  return *web_view_;
}

TrayHost& GtkShell::tray_host() { return *tray_; }

GlobalShortcuts& GtkShell::shortcuts() { return *shortcuts_; }

PanelWindow* GtkShell::window(std::string_view label) {
  return window_ && label == config_.window.label ? window_.get() : nullptr;
}

void GtkShell::emit(std::string_view event, const nlohmann::json& payload) {
  if (window_) web_view().dispatch_event(event, payload);
}

bool GtkShell::post_to_main(std::function<void()> fn) {
  // Always queued, also from the main thread: the caller's work finishes first.
  auto* owned = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return true;
}

void GtkShell::exit(int code) {
  exit_code_ = code;
  g_application_quit(app_);
}

}  // namespace pelune
