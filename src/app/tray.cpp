#include "app/tray.h"

#include <utility>

#include "app/panel.h"
#include "reminder/reminder.h"
#include "updater/update_check.h"

namespace pelune {

TrayIconSpec tray_icon_spec() {
  const auto entry = [](const char* id, const char* label) {
    return MenuRow{MenuRow::Kind::Entry, id, label, true};
  };
  const MenuRow separator{MenuRow::Kind::Separator, "", "", true};
  return TrayIconSpec{
      TRAY_ID,
      TRAY_TOOLTIP,
      {
          entry(MENU_SHOW, "Show Pelune    Ctrl+Alt+Shift+N"),
          separator,
          entry(MENU_SNOOZE_1H, "Snooze for 1 hour"),
          separator,
          entry(MENU_CHECK_UPDATES, "Check for Updates\u2026"),
          separator,
          entry(MENU_QUIT, "Quit Pelune"),
      },
      true,
      false,
  };
}

std::expected<void, std::string> build_tray(App& app, TrayHost& host) {
  return host.create_tray_icon(
      tray_icon_spec(), [app](const TrayEvent& event) mutable { on_tray_icon_event(app, event); },
      [app](const MenuEvent& event) mutable { on_menu_event(app, event); });
}

void on_tray_icon_event(App& app, const TrayEvent& event) {
  // The latest rectangle the host has laid out places the next showing. An event without one, or
  // with an empty one (an icon not embedded, or one the host is taking back), says nothing of
  // where the icon is, so the last good one stays.
  const std::optional<Rect> rect = event.icon_rect;
  if (rect && rect->width > 0 && rect->height > 0) {
    const std::optional<Rect> before = app.state.tray_rect.get();
    app.state.tray_rect.set(*rect);
    if (event.kind == TrayEventKind::Move && before != rect) follow_tray_icon(app);
  }
  if (event.kind == TrayEventKind::Click && event.button == MouseButton::Left &&
      event.button_state == MouseButtonState::Up) {
    toggle_panel(app);
  }
}

void on_menu_event(App& app, const MenuEvent& event) {
  const std::string& id = event.id;
  if (id == MENU_SHOW) {
    toggle_panel(app);
  } else if (id == MENU_SNOOZE_1H) {
    // Stores the deadline, then logs "snooze_started"; a failed log leaves the snooze in place.
    snooze_for_minutes(app.state.snoozed_until, TRAY_SNOOZE_MINUTES, app.clock);
  } else if (id == MENU_CHECK_UPDATES) {
    app.shell.spawn_task([app] { run_update_check(app, true); });
  } else if (id == MENU_QUIT) {
    app.shell.exit(0);
  }
}

}  // namespace pelune
