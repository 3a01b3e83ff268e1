// Loaded by WebKit into the panel's web process. The engine starts a full collection when the
// page allocates or draws enough, and a hidden page does neither: what a practice left in the
// script heap (30-40 MB of old objects) could stay there for hours. The view asks for a
// collection when the panel hides, so the memory goes back while nothing is on screen, and once
// it has stayed hidden, for the engine's memory check.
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

// The engine's own memory check, made now rather than at its next poll: past the conservative
// share of the limit it sheds caches, past the strict one also the compiled code, and then gives
// freed memory back to the system. WebKit has no C call for it; these are the library's exported
// C++ entry points. A changed signature changes the name, and then the memory waits for the poll.
struct PressureHandler {
  enum Policy : unsigned char { UNRESTRICTED, CONSERVATIVE, STRICT };
  using Singleton = void* (*)();
  using CurrentPolicy = Policy (*)(void* handler);
  using Release = void (*)(void* handler, bool critical, bool synchronous);
  Singleton singleton = nullptr;
  CurrentPolicy policy = nullptr;
  Release release = nullptr;
};

const PressureHandler& pressure_handler() {
  static const PressureHandler found = [] {
    PressureHandler entry;
    entry.singleton = reinterpret_cast<PressureHandler::Singleton>(
        dlsym(RTLD_DEFAULT, "_ZN3WTF21MemoryPressureHandler9singletonEv"));
    entry.policy = reinterpret_cast<PressureHandler::CurrentPolicy>(
        dlsym(RTLD_DEFAULT, "_ZN3WTF21MemoryPressureHandler24currentMemoryUsagePolicyEv"));
    entry.release = reinterpret_cast<PressureHandler::Release>(
        dlsym(RTLD_DEFAULT,
              "_ZN3WTF21MemoryPressureHandler13releaseMemoryENS_8CriticalENS_11SynchronousE"));
    return entry;
  }();
  return found;
}

void check_memory_now() {
  const PressureHandler& entry = pressure_handler();
  if (!entry.singleton || !entry.policy || !entry.release) return;
  void* handler = entry.singleton();
  const PressureHandler::Policy policy = entry.policy(handler);
  if (policy == PressureHandler::UNRESTRICTED) return;
  entry.release(handler, policy == PressureHandler::STRICT, true);
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  const std::string_view name = webkit_user_message_get_name(message);
  if (name == pelune::RELEASE_MESSAGE) {
    check_memory_now();
    return TRUE;
  }
  if (name != pelune::COLLECT_MESSAGE) return FALSE;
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
