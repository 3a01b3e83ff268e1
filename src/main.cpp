// Pelune's entry point: creates the shared values, assembles the application on the GTK shell and
// runs its event loop. It reads no command-line option and no environment variable of its own;
// only the automation test build (PELUNE_AUTOMATION) reads options (see its main below).
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "app/app_context.h"
#include "app/panel.h"
#include "app/setup.h"
#include "app/shortcut.h"
#include "assets/embedded_asset_table.h"
#include "backends/gtk/gtk_shell.h"
#include "backends/gtk/url_launcher.h"
#include "base/app.h"
#include "bridge/bridge_router.h"
#include "bridge/handle_invoke.h"
#include "bridge/script_command.h"
#include "platform/clock.h"
#include "platform/fatal.h"
#include "services.h"
#include "storage/data_lock.h"
#include "storage/file_io.h"
#include "telemetry/capture.h"
#include "updater/update_check.h"

#ifdef PELUNE_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace pelune {
namespace {

#ifdef PELUNE_LEAK_CHECK
constexpr int EXIT_LEAKED = 23;  // LeakSanitizer's own exit code
#endif
constexpr std::size_t CONTEXT_STACK_BYTES = 8 * 1024 * 1024;

struct ContextJob {
  const AssetTable* assets;
  std::optional<AppContext> context;
};

void* build_context_thread(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->context = build_app_context(*job->assets, embedded_window_icon_png());
  } catch (const std::exception& e) {
    // A context made of constants: only exhausted memory gets here.
    exit_fatal(std::string("the generated application context failed during its creation: ") +
               e.what());
  }
  return nullptr;
}

// Builds the application context on a thread of its own with an 8 MiB stack and waits for it.
AppContext build_context_on_own_thread(const AssetTable& assets) {
  ContextJob job{&assets, std::nullopt};
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc == 0) rc = pthread_attr_setstacksize(&attr, CONTEXT_STACK_BYTES);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    exit_fatal("unable to create thread with 8MiB stack: " + os_error_text(rc));
  }
  pthread_join(thread, nullptr);
  if (!job.context) exit_fatal("the generated application context failed during its creation");
  return std::move(*job.context);
}

struct TestOptions {
  bool automation = false;
  bool accelerate_on_demand = false;
  bool frame_watch_record_only = false;
  std::optional<CaptureSettings> capture;  // in place of the build-time analytics settings
};

int run(const TestOptions& options) {
  const Clock& clock = system_clock();
  // The start instant comes first: reminders count from it.
  const MonoInstant start = clock.mono_now();

  // The shared values, each created once and kept by type in the shell's store.
  AppState state{.last_session_time = LastSessionTime(start),
                 .situational = SituationalStateHandle(new_situational_state(clock))};

  // The application handle exists once the shell does; the handlers registered below reach it
  // through this slot and never run before.
  std::optional<App> app;
  const AppContext* context = nullptr;

  // The command handler (in place of the shell's default) and the shell's own requests.
  BridgeRouter router(BridgeRouter::Targets{
      .invoke = [&app](std::string_view name,
                       const nlohmann::json& args) { return handle_invoke(name, args, *app); },
      .allows =
          [&context](std::string_view request) {
            return context->permissions.allows(request, context->window.label);
          },
      .url_openable = [](std::string_view url) { return url_openable(url); },
      .open_url = [](const std::string& url) { return launch_default_for_uri(url); },
      .app_name = std::string(PRODUCT_NAME),
      .app_version = std::string(APP_VERSION),
      .app_identifier = std::string(APP_IDENTIFIER),
  });
  // The web view's ends: the bridge's messages, and the links the page opens outside.
  WebViewHandlers web_view{
      .assets = nullptr,
      .message = [&router](const nlohmann::json& message,
                           bool own_origin) { return router.route(message, own_origin); },
      .admit_event =
          [&router](std::string_view event, const nlohmann::json& payload) {
            return router.admit_event(event, payload);
          },
      .page_started = [&router] { router.page_started(); },
      .open_external =
          [](const std::string& uri) {
            if (url_openable(uri)) (void)launch_default_for_uri(uri);
          },
      .page_replaced =
          [&app] {
            if (app) on_page_replaced(*app);
          },
      .on_event_delivered = {},
      .automation = options.automation,
      .accelerate_on_demand = options.accelerate_on_demand,
      .frame_watch_record_only = options.frame_watch_record_only,
  };
#ifdef PELUNE_E2E_TRACE
  // The end-to-end build reports each event the page received.
  web_view.on_event_delivered = [](std::string_view event) {
    std::fprintf(stderr, "e2e: delivered %.*s\n", static_cast<int>(event.size()), event.data());
  };
#endif
  // The desktop's services: notifications, the activity probe and the updater.
  PlatformServices services;

  // The context thread.
  AppContext built = build_context_on_own_thread(embedded_asset_table());
#ifdef PELUNE_E2E_UPDATE_ENDPOINT
  // The end-to-end build asks a local feed.
  built.update_endpoint = PELUNE_E2E_UPDATE_ENDPOINT;
#endif
  context = &built;
  web_view.assets = built.assets;

  // Building the application: the single-instance guard finds a running copy here.
  auto shell = GtkShell::build(GtkShell::Config{
      .application_id = std::string(built.identity.identifier),
      .window = built.window,
      .web_view = web_view,
      .tray_icon_png = embedded_tray_icon_png(),
      .default_window_icon_png = built.default_window_icon_png,
      // Run on the event loop, which starts after the application handle exists.
      .script_commands =
          [&app](std::string_view name, std::string_view args) {
            return run_script_command(name, args, *app);
          },
  });
  if (!shell) exit_fatal("error while building Pelune: " + shell.error());
  if ((*shell)->is_remote()) return (*shell)->hand_over();
  // The data folder's one writer for the program's life, whatever bus a script is on.
  const auto folder_lock = DataFolderLock::hold_for_app();
  if (!folder_lock) {
    std::fprintf(stderr, "Pelune: %s\n", folder_lock.error().c_str());
    return EXIT_FAILURE;
  }
  if (auto started = services.start(built); !started) {
    exit_fatal("error while building Pelune: " + started.error());
  }
  if (options.capture) {
    CaptureTransport transport = *current_capture_transport();
    transport.settings = *options.capture;
    install_capture_transport(std::move(transport));
  }
  app.emplace(App{**shell, services.notifier(), clock, state, services.updater_factory()});

  GtkShell& gtk = **shell;
  gtk.shortcuts().set_handler([&app](const Shortcut& shortcut, ShortcutState shortcut_state) {
    on_global_shortcut(*app, shortcut, shortcut_state);
  });
  const SetupServices setup{
      .tray = gtk.tray_host(),
      .shortcuts = gtk.shortcuts(),
      .log_app_launched = [] { log_app_launched(); },
      .is_onboarded = [] { return onboarded(); },
      .spawn_collectors =
          [&services](SituationalStateHandle handle) {
            return services.spawn_collectors(std::move(handle));
          },
      .reminder_thread = reminder_body(),
      .delayed_update_check = [](App a) { delayed_update_check(a); },
      .delayed_panel_show = [](App a) { delayed_panel_show(a); },
  };

  // Running: the shell makes the window "main", then calls setup once; later activations are
  // second launches.
  int code = gtk.run(
      [&] {
        return setup_app(*app, setup, state.situational, state.last_session_time,
                         state.snoozed_until);
      },
      [&app] { on_second_instance(*app); });
  // The detached threads still use the shared values, the services and the shell: end the process
  // here instead of destroying them under those threads.
#ifdef PELUNE_LEAK_CHECK
  // _Exit skips LeakSanitizer's own check at exit: look for unreachable blocks here.
  const bool leaked = __lsan_do_recoverable_leak_check() != 0;
  std::fprintf(stderr, "leak check: %s\n", leaked ? "leaks found" : "no leaks");
  if (leaked) code = EXIT_LEAKED;
#endif
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace
}  // namespace pelune

#ifdef PELUNE_AUTOMATION
#include <cstdlib>
#include <string>
#include <string_view>

#include "loop_watch.h"

// "--automation": WebKitWebDriver may drive the panel. For the benchmarks:
// "--hardware-acceleration=on-demand" and "--loop-watch=MS" (loop_watch.h). For the fault tests:
// "--analytics-origin=URL" and "--analytics-key=KEY" send captures to a server of their own.
// PELUNE_FRAME_WATCH=record in the environment: the frame watch only reports its verdicts
// (tools/probes/showings.py counts them).
int main(int argc, char** argv) {
  pelune::TestOptions options;
  const char* frame_watch = std::getenv("PELUNE_FRAME_WATCH");
  options.frame_watch_record_only = frame_watch && std::string_view(frame_watch) == "record";
  constexpr std::string_view LOOP_WATCH = "--loop-watch=";
  constexpr std::string_view ANALYTICS_ORIGIN = "--analytics-origin=";
  constexpr std::string_view ANALYTICS_KEY = "--analytics-key=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg.starts_with(ANALYTICS_ORIGIN) || arg.starts_with(ANALYTICS_KEY)) {
      if (!options.capture) options.capture = pelune::build_capture_settings();
      if (arg.starts_with(ANALYTICS_ORIGIN))
        options.capture->origin = arg.substr(ANALYTICS_ORIGIN.size());
      else
        options.capture->api_key = arg.substr(ANALYTICS_KEY.size());
    }
    if (arg == "--automation") options.automation = true;
    if (arg == "--hardware-acceleration=on-demand") options.accelerate_on_demand = true;
    if (arg.starts_with(LOOP_WATCH))
      pelune::watch_main_loop(std::stod(std::string(arg.substr(LOOP_WATCH.size()))));
  }
  return pelune::run(options);
}
#else
int main() { return pelune::run({}); }
#endif
