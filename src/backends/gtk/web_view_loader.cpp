#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "backends/gtk/web_view.h"

namespace pelune {

namespace {

// Where the module may be, relative to the executable's folder: beside it in the build tree, in
// the library folder of the prefix it was installed to.
std::vector<std::filesystem::path> module_candidates() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const auto dir = exe.parent_path();
  return {dir / WEB_VIEW_MODULE, dir / PELUNE_WEB_VIEW_MODULE_FROM_BIN / WEB_VIEW_MODULE};
}

}  // namespace

std::expected<std::unique_ptr<WebView>, std::string> load_web_view(
    const WebViewHandlers& handlers) {
  std::string tried;
  for (const auto& path : module_candidates()) {
    if (!std::filesystem::exists(path)) {
      tried += (tried.empty() ? "" : ", ") + path.string();
      continue;
    }
    // Never closed: WebKit's threads and GObject types outlive any view.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
      return std::unexpected("cannot load the panel's web view: " + std::string(dlerror()));
    auto factory = reinterpret_cast<WebViewFactory>(dlsym(module, WEB_VIEW_FACTORY));
    if (!factory) {
      return std::unexpected("cannot load the panel's web view: " + path.string() + " has no " +
                             WEB_VIEW_FACTORY);
    }
    return std::unique_ptr<WebView>(factory(handlers));
  }
  return std::unexpected("cannot load the panel's web view: no " + std::string(WEB_VIEW_MODULE) +
                         " (looked for " + tried + ")");
}

}  // namespace pelune
