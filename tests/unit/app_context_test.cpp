/*
 * Pins down the values an application context is built with and the rules beside it: which shell
 * requests a window may make, which addresses count as the app's own pages and which links may be
 * opened. The permission tests walk the real default table, checking each grant and spellings
 * close to it, then the kinds of request it must not hold, then a fixed list of examples. The two
 * address rules run over tables of accepted and refused strings, where near misses matter most.
 */
#include "app/app_context.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "updater/semver.h"

namespace pelune {
namespace {

TEST(AppContext, BuiltFromConstantsAndTheGivenTable) {
  // The context keeps the table's address and not a copy, and it views the icon bytes where they
  // lie, as the pointer checks below show. Both are named locals so that they outlive the context.
  const AssetTable table({});
  const std::uint8_t icon[] = {0x89, 'P', 'N', 'G'};
  const AppContext context = build_app_context(table, icon);
  EXPECT_EQ(context.assets, &table);
  EXPECT_EQ(context.default_window_icon_png.data(), icon);
  EXPECT_EQ(context.identity.identifier, "com.pelune.breathing");
  EXPECT_EQ(context.identity.product_name, "Pelune");
  // The build's one version, as text and as the package's parsed parts.
  EXPECT_EQ(context.identity.version, PELUNE_VERSION);
  const auto parsed = parse_semver(context.identity.version);
  ASSERT_TRUE(parsed) << parsed.error();
  const PackageVersion& v = context.package.version;
  EXPECT_EQ((std::tuple{v.major, v.minor, v.patch}),
            (std::tuple{parsed->major, parsed->minor, parsed->patch}));
  // Both the text and the package form must be a bare three-part version: 1.2.3 passes, while
  // 1.2.3-beta or 1.2.3+5 fails here even though its three numbers agree.
  EXPECT_TRUE(parsed->pre_release.empty() && parsed->build.empty());
  EXPECT_TRUE(v.pre_release.empty() && v.build.empty());

  const WindowSettings& w = context.window;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Pelune");
  EXPECT_EQ((std::pair{w.width, w.height}), (std::pair{460.0, 640.0}));
  EXPECT_FALSE(w.resizable);
  EXPECT_TRUE(w.transparent);
  EXPECT_FALSE(w.visible);
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.always_on_top);
  EXPECT_FALSE(w.skip_taskbar);
  EXPECT_FALSE(context.security.content_security_policy.has_value());
  EXPECT_FALSE(context.security.file_access);
}

TEST(AppContext, UpdateEndpointIsAnHttpsLatestJson) {
  // Table and context are temporaries that end with this statement, so the view kept here has to
  // refer to text stored outside both of them.
  const std::string_view endpoint = build_app_context(AssetTable({})).update_endpoint;
  EXPECT_TRUE(endpoint.starts_with("https://")) << endpoint;
  EXPECT_TRUE(endpoint.ends_with("/latest.json")) << endpoint;
  EXPECT_EQ(endpoint.find('{'), std::string_view::npos) << "no placeholders";
}

TEST(PermissionSet, EveryGrantOfTheTableIsAllowedOnMainOnlyAndSpelledExactly) {
  const PermissionSet set = default_permission_set();
  ASSERT_FALSE(set.groups.empty());
  std::set<std::string_view> names;
  std::set<std::string, std::less<>> all;
  for (const PermissionGroup& group : set.groups) {
    EXPECT_TRUE(names.insert(group.name).second) << "group twice: " << group.name;
    EXPECT_FALSE(group.requests.empty()) << group.name;
    for (std::string_view request : group.requests) {
      // The dot is part of the prefix, so a group called app accepts app.version but not
      // apple.version.
      EXPECT_TRUE(request.starts_with(std::string(group.name) + ".")) << request;
      EXPECT_TRUE(all.emplace(request).second) << "granted twice: " << request;
    }
  }
  for (const std::string& request : all) {
    EXPECT_TRUE(set.allows(request, "main")) << request;
    for (std::string_view window : {"other", "", "Main", "main "})
      EXPECT_FALSE(set.allows(request, window)) << request << " from " << window;
    std::string upper = request;
    upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
    // For app.version these are App.version, the name with a space after or before it, pp.version
    // and app.versio. They catch matching that ignores case, trims or accepts part of a name. One
    // that is itself a grant is skipped.
    for (const std::string& near : {upper, request + " ", " " + request, request.substr(1),
                                    request.substr(0, request.size() - 1)})
      if (!all.contains(near)) {
        EXPECT_FALSE(set.allows(near, "main")) << "'" << near << "'";
      }
  }
  EXPECT_EQ(set.windows, std::vector<std::string_view>{"main"});
}

// Notifications and the global shortcut are the native side's alone, and the page reads the
// window's state but changes it only by toggling maximise.
TEST(PermissionSet, NoGrantOfTheTableNotifiesRegistersAShortcutOrChangesAWindow) {
  const std::initializer_list<std::string_view> native_only{"notification.", "global_shortcut."};
  // These are prefixes, so window.set_ covers a whole family of setters, and window.maximize also
  // catches longer names that begin with it. Reading requests such as window.is_visible match none
  // of them.
  const std::initializer_list<std::string_view> window_changes{
      "window.set_",       "window.show",     "window.hide",     "window.close",
      "window.destroy",    "window.minimize", "window.maximize", "window.unmaximize",
      "window.unminimize", "window.center",   "window.start_",   "window.request_",
      "window.toggle_",    "window.create"};
  for (const PermissionGroup& group : default_permission_set().groups)
    for (std::string_view request : group.requests) {
      for (std::string_view prefix : native_only)
        EXPECT_FALSE(request.starts_with(prefix)) << request;
      // The exemption compares the full name; without it window.toggle_ would report this one
      // permitted change. Another toggle is still caught.
      if (request == "window.toggle_maximize") continue;
      for (std::string_view prefix : window_changes)
        EXPECT_FALSE(request.starts_with(prefix)) << request;
    }
}

TEST(PermissionSet, AllowsTheWebUisShellRequestsAndRefusesTheRest) {
  const PermissionSet set = default_permission_set();
  struct Case {
    std::string_view request, window;
    bool allowed;
  };
  for (auto [request, window, allowed] : std::initializer_list<Case>{
           {"event.listen", "main", true},
           {"event.unlisten", "main", true},
           {"app.version", "main", true},
           {"app.name", "main", true},
           {"app.identifier", "main", true},
           {"opener.open_url", "main", true},
           {"window.is_visible", "main", true},
           {"window.toggle_maximize", "main", true},
           {"event.listen", "other", false},
           {"app.version", "", false},
           {"notification.notify", "main", false},
           {"notification.request_permission", "main", false},
           {"global_shortcut.register", "main", false},
           {"window.set_size", "main", false},
           {"window.set_position", "main", false},
           {"window.show", "main", false},
           {"window.hide", "main", false},
           {"window.close", "main", false},
           {"Event.listen", "main", false},
           {"event.listen ", "main", false},
           {"event", "main", false},
           {"hide_panel", "main", false},  // a program command, not a shell request
           {"", "main", false},
       })
    EXPECT_EQ(set.allows(request, window), allowed) << request << " from " << window;
}

TEST(AppOrigin, OnlyTheAppsOwnPagesAreLocal) {
  struct Case {
    std::string_view uri;
    bool local;
  };
  for (auto [uri, local] : std::initializer_list<Case>{
           {"pelune://localhost/", true},
           {"pelune://localhost/index.html", true},
           {"pelune://localhost", true},
           {"pelune://localhost?x=1", true},
           {"pelune://localhost.example.com/", false},
           {"pelune://localhost:8080/", false},
           {"pelune://other/", false},
           {"https://localhost/", false},
           {"http://pelune://localhost/", false},
           {"file:///index.html", false},
           {"about:blank", false},
           {"", false},
       })
    EXPECT_EQ(is_app_origin(uri), local) << uri;
}

TEST(UrlOpenable, OnlyMailtoTelHttpAndHttps) {
  struct Case {
    std::string_view url;
    bool openable;
  };
  // The web schemes need the two slashes, so https:example.com is refused, while mailto and tel
  // need just their colon. A leading space is not trimmed away.
  for (auto [url, openable] : std::initializer_list<Case>{
           {"https://pelune.app/privacy", true},
           {"http://example.com", true},
           {"mailto:hello@pelune.app", true},
           {"tel:+15551234", true},
           {"file:///etc/passwd", false},
           {"javascript:alert(1)", false},
           {"ftp://example.com", false},
           {"pelune://localhost/", false},
           {"data:text/html,hi", false},
           {"https:example.com", false},
           {" https://example.com", false},
           {"mailto", false},
           {"", false},
       })
    EXPECT_EQ(url_openable(url), openable) << url;
}

}  // namespace
}  // namespace pelune
