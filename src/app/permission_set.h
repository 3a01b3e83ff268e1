#pragma once

#include <string_view>
#include <vector>

namespace pelune {

// One group of the shell's own requests granted to the page, as request names
// ("event.listen", "app.version", "opener.open_url", ...).
struct PermissionGroup {
  std::string_view name;
  std::vector<std::string_view> requests;
};

// The shell's own requests the page may make. Every grant names window "main" and holds for the
// app's own pages only: check is_app_origin(page URI) for every call first.
// The program's own commands (handle_invoke) lie outside this set.
struct PermissionSet {
  std::vector<std::string_view> windows;
  std::vector<PermissionGroup> groups;

  // True when the page of window `window_label` may make the shell request `shell_request`
  // (exact, case-sensitive name). Notifications, global shortcuts and window changes other than
  // toggling maximise are never granted.
  bool allows(std::string_view shell_request, std::string_view window_label) const;
};

// The permission set built into the program.
PermissionSet default_permission_set();

// The URL opener's allow-list: "mailto:*", "tel:*", "http://*" and "https://*" (case as written).
bool url_openable(std::string_view url);

}  // namespace pelune
