// Loaded by WebKit into the panel's web process. The engine starts a full collection when the
// page allocates or draws enough, and a hidden page does neither: what a practice left in the
// script heap (30-40 MB of old objects) could stay there for hours. The view asks for a
// collection when the panel hides, so the memory goes back while nothing is on screen.
#include <JavaScriptCore/JavaScript.h>
#include <dlfcn.h>
#include <webkit2/webkit-web-extension.h>

#include <string_view>

#include "backends/gtk/web_process.h"

namespace {

using Collect = void (*)(JSContextRef);

// JSGarbageCollect only hints: the engine defers the collection to the page's next allocations,
// which a hidden page does not make. The synchronous full collection is what WebKit's own memory
// pressure handling runs; the engine exports it without declaring it in a public header.
Collect full_collection() {
  static const Collect collect = [] {
    void* found = dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging");
    return found ? reinterpret_cast<Collect>(found) : &JSGarbageCollect;
  }();
  return collect;
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::string_view(webkit_user_message_get_name(message)) != pelune::COLLECT_MESSAGE)
    return FALSE;
  // The engine's C calls take a global context, which WebKit reaches only through these.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  JSGlobalContextRef context = frame ? webkit_frame_get_javascript_global_context(frame) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (context) full_collection()(context);
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
