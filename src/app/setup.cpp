/*
 * Carries out the start-up steps in order, first those done at once on the calling thread, then
 * the longer-running bodies, most of them handed to the shell as tasks. The tray comes before
 * these, so its failure returns with none of them started.
 */
#include "app/setup.h"

#include "app/panel.h"
#include "app/shortcut.h"
#include "app/tray.h"

namespace pelune {

std::expected<void, std::string> setup_app(App& app, const SetupServices& services,
                                           SituationalStateHandle situational,
                                           LastSessionTime last_session_time,
                                           SnoozedUntil snoozed_until) {
  // Calling an empty std::function throws, hence the test before each optional step.
  if (services.log_app_launched) services.log_app_launched();
  install_panel_window_handler(app);
  if (auto tray = build_tray(app, services.tray); !tray) return std::unexpected(tray.error());
  register_panel_shortcut(services.shortcuts);

  // Each thread gets its own copy of the handle; a thread that cannot start is fatal there.
  if (services.is_onboarded && !services.is_onboarded() && services.delayed_panel_show) {
    app.shell.spawn_task([app, body = services.delayed_panel_show] { body(app); });
  }
  if (services.delayed_update_check) {
    app.shell.spawn_task([app, body = services.delayed_update_check] { body(app); });
  }
  if (services.spawn_collectors) {
    // A failure here returns before the reminder task is spawned, while tasks spawned above are
    // not called back.
    if (auto spawned = services.spawn_collectors(situational); !spawned) {
      return std::unexpected(spawned.error());
    }
  }
  if (services.reminder_thread) {
    app.shell.spawn_task(
        [app, body = services.reminder_thread, last_session_time, situational, snoozed_until] {
          body(app, last_session_time, situational, snoozed_until);
        });
  }
  return {};
}

}  // namespace pelune
