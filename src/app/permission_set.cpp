/*
 * Holds the fixed list of shell requests a page may make and answers two separate questions:
 * whether a window may make a named request, and whether an address has an accepted scheme. A
 * request passes only if its window label is listed and some group contains its full name;
 * whatever is not listed is refused. The request check sees no arguments, so a grant of
 * opener.open_url says nothing about the address, which url_openable judges by itself.
 */
#include "app/permission_set.h"

#include <algorithm>
#include <array>

namespace pelune {

PermissionSet default_permission_set() {
  // The string views point at literals, which last as long as the program, so the set can be
  // returned and copied freely. A name built at run time would have to be kept alive elsewhere.
  return PermissionSet{
      .windows = {"main"},
      .groups = {
          {"app",
           {"app.version", "app.name", "app.identifier", "app.shell_version", "app.bundle_type",
            "app.register_listener", "app.remove_listener"}},
          {"event", {"event.listen", "event.unlisten", "event.emit", "event.emit_to"}},
          {"image",
           {"image.new", "image.from_bytes", "image.from_path", "image.rgba", "image.size"}},
          {"menu",
           {"menu.new",
            "menu.default",
            "menu.get",
            "menu.items",
            "menu.append",
            "menu.prepend",
            "menu.insert",
            "menu.remove",
            "menu.remove_at",
            "menu.text",
            "menu.set_text",
            "menu.is_enabled",
            "menu.set_enabled",
            "menu.is_checked",
            "menu.set_checked",
            "menu.set_accelerator",
            "menu.set_icon",
            "menu.popup",
            "menu.set_as_app_menu",
            "menu.set_as_window_menu",
            "menu.set_as_help_menu",
            "menu.set_as_windows_menu"}},
          {"path",
           {"path.resolve", "path.resolve_directory", "path.join", "path.normalize", "path.dirname",
            "path.basename", "path.extname", "path.is_absolute"}},
          {"resources", {"resources.close"}},
          {"tray",
           {"tray.new", "tray.get_by_id", "tray.remove_by_id", "tray.set_icon",
            "tray.set_icon_as_template", "tray.set_menu", "tray.set_show_menu_on_left_click",
            "tray.set_temp_dir_path", "tray.set_title", "tray.set_tooltip", "tray.set_visible"}},
          {"webview",
           {"webview.get_all", "webview.position", "webview.size", "webview.toggle_devtools"}},
          {"window",
           {"window.get_all",         "window.available_monitors", "window.current_monitor",
            "window.primary_monitor", "window.monitor_from_point", "window.cursor_position",
            "window.inner_position",  "window.outer_position",     "window.inner_size",
            "window.outer_size",      "window.scale_factor",       "window.theme",
            "window.title",           "window.is_always_on_top",   "window.is_closable",
            "window.is_decorated",    "window.is_enabled",         "window.is_focused",
            "window.is_fullscreen",   "window.is_maximizable",     "window.is_maximized",
            "window.is_minimizable",  "window.is_minimized",       "window.is_resizable",
            "window.is_visible",      "window.toggle_maximize"}},
          {"opener", {"opener.open_url", "opener.reveal_item_in_dir"}},
          {"updater",
           {"updater.check", "updater.download", "updater.install",
            "updater.download_and_install"}},
      }};
}

bool PermissionSet::allows(std::string_view shell_request, std::string_view window_label) const {
  // An unlisted label ends the check before any group is searched, so adding a group cannot widen
  // the grant to another window.
  if (std::find(windows.begin(), windows.end(), window_label) == windows.end()) return false;
  // Group names take no part: "event.emit" from "main" is missing in the first group, found in the
  // second and allowed, while "event" alone matches nothing.
  for (const auto& group : groups)
    if (std::find(group.requests.begin(), group.requests.end(), shell_request) !=
        group.requests.end())
      return true;
  return false;
}

bool url_openable(std::string_view url) {
  // Only the beginning is compared, with case: "mailto:" followed by anything passes, "MAILTO:"
  // and an empty string do not.
  constexpr std::array<std::string_view, 4> PREFIXES{"mailto:", "tel:", "http://", "https://"};
  return std::any_of(PREFIXES.begin(), PREFIXES.end(),
                     [url](std::string_view prefix) { return url.starts_with(prefix); });
}

}  // namespace pelune
