#include "backends/notify/bus_notifier.h"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <system_error>
#include <thread>
#include <utility>

namespace pelune {
namespace {

constexpr const char* SERVER_NAME = "org.freedesktop.Notifications";
constexpr const char* SERVER_PATH = "/org/freedesktop/Notifications";

using SteadyClock = std::chrono::steady_clock;

// Posts fn(data) to the context's loop, always queued, never run on the caller's thread.
void post(GMainContext* context, GSourceFunc fn, gpointer data, GDestroyNotify destroy) {
  GSource* source = g_idle_source_new();
  g_source_set_callback(source, fn, data, destroy);
  g_source_attach(source, context);
  g_source_unref(source);
}

}  // namespace

// Lives on the notifier's own thread: every field but the constants is touched only there.
struct BusNotifierWorker {
  explicit BusNotifierWorker(std::chrono::milliseconds limit) : time_limit(limit) {}
  ~BusNotifierWorker() {
    if (loop) g_main_loop_unref(loop);
    // Notices posted after the loop had ended are freed with their sources here.
    if (context) g_main_context_unref(context);
    g_object_unref(cancellable);
  }

  const std::chrono::milliseconds time_limit;
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  GCancellable* cancellable = g_cancellable_new();
  std::thread thread;
  int in_flight = 0;
  bool stopping = false;
};

namespace {

struct Notice {
  BusNotifierWorker* worker;
  std::string title;
  std::string body;
  SteadyClock::time_point deadline;
  GDBusConnection* bus = nullptr;

  ~Notice() {
    if (bus) g_object_unref(bus);
  }

  // What is left of the notice's time, for the next call; 0 once it has run out.
  int time_left_ms() const {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(std::min<decltype(left)>(left, INT_MAX)) : 0;
  }
};

// The notice has been shown or dropped.
void finish(Notice* notice) {
  BusNotifierWorker* worker = notice->worker;
  delete notice;
  --worker->in_flight;
  if (worker->stopping && worker->in_flight == 0) g_main_loop_quit(worker->loop);
}

void on_shown(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // A refusal or no answer in time drops the notice.
  if (answer) g_variant_unref(answer);
  g_clear_error(&error);
  finish(static_cast<Notice*>(data));
}

bool reads_markup(GVariant* capabilities) {
  GVariantIter* names = nullptr;
  g_variant_get(capabilities, "(as)", &names);
  bool markup = false;
  for (const gchar* name = nullptr; !markup && g_variant_iter_next(names, "&s", &name);) {
    markup = g_strcmp0(name, "body-markup") == 0;
  }
  g_variant_iter_free(names);
  return markup;
}

// Asked for every notice: notices are rare and the server may have been replaced meanwhile.
void on_capabilities(GObject* source, GAsyncResult* result, gpointer data) {
  auto* notice = static_cast<Notice*>(data);
  GError* error = nullptr;
  GVariant* capabilities = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  g_clear_error(&error);
  const int left = notice->time_left_ms();
  if (!capabilities || left == 0) {
    // No server, one that cannot be started, or one too slow to answer.
    if (capabilities) g_variant_unref(capabilities);
    finish(notice);
    return;
  }
  const bool markup = reads_markup(capabilities);
  g_variant_unref(capabilities);
  const std::string text = markup ? escape_notification_body(notice->body) : notice->body;

  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "sender-pid", g_variant_new_int64(getpid()));
  g_dbus_connection_call(
      notice->bus, SERVER_NAME, SERVER_PATH, SERVER_NAME, "Notify",
      g_variant_new("(susss@asa{sv}i)", NOTIFY_APP_NAME, 0U, "", notice->title.c_str(),
                    text.c_str(), g_variant_new_strv(nullptr, 0), &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, left, notice->worker->cancellable, on_shown,
      notice);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto* notice = static_cast<Notice*>(data);
  GError* error = nullptr;
  notice->bus = g_bus_get_finish(result, &error);
  g_clear_error(&error);
  const int left = notice->time_left_ms();
  if (!notice->bus || left == 0) {
    finish(notice);
    return;
  }
  // Starts the server on demand when the bus knows how.
  g_dbus_connection_call(notice->bus, SERVER_NAME, SERVER_PATH, SERVER_NAME, "GetCapabilities",
                         nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, left,
                         notice->worker->cancellable, on_capabilities, notice);
}

// The posted notice, until the notifier's thread takes it.
struct Posted {
  Notice* notice;
};

gboolean begin_notice(gpointer data) {
  Notice* notice = std::exchange(static_cast<Posted*>(data)->notice, nullptr);
  BusNotifierWorker* worker = notice->worker;
  ++worker->in_flight;
  if (worker->stopping) {
    finish(notice);
    return G_SOURCE_REMOVE;
  }
  g_bus_get(G_BUS_TYPE_SESSION, worker->cancellable, on_bus, notice);
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) {
  auto* posted = static_cast<Posted*>(data);
  delete posted->notice;
  delete posted;
}

gboolean stop_worker(gpointer data) {
  auto* worker = static_cast<BusNotifierWorker*>(data);
  worker->stopping = true;
  // The calls under way end at once, each through its own callback.
  g_cancellable_cancel(worker->cancellable);
  if (worker->in_flight == 0) g_main_loop_quit(worker->loop);
  return G_SOURCE_REMOVE;
}

}  // namespace

std::string escape_notification_body(std::string_view body) {
  gchar* escaped = g_markup_escape_text(body.data(), static_cast<gssize>(body.size()));
  std::string out(escaped);
  g_free(escaped);
  return out;
}

BusNotifier::BusNotifier(std::chrono::milliseconds time_limit)
    : worker_(std::make_unique<BusNotifierWorker>(time_limit)) {
  BusNotifierWorker* worker = worker_.get();
  try {
    worker->thread = std::thread([worker] {
      g_main_context_push_thread_default(worker->context);
      g_main_loop_run(worker->loop);
      g_main_context_pop_thread_default(worker->context);
    });
  } catch (const std::system_error&) {
    // No thread, no notices: each is dropped as without a server.
  }
}

BusNotifier::~BusNotifier() {
  if (!worker_->thread.joinable()) return;
  post(worker_->context, stop_worker, worker_.get(), nullptr);
  worker_->thread.join();
}

void BusNotifier::show(const std::string& title, const std::string& body) {
  BusNotifierWorker* worker = worker_.get();
  if (!worker->thread.joinable()) return;
  auto* notice = new Notice{worker, title, body, SteadyClock::now() + worker->time_limit};
  post(worker->context, begin_notice, new Posted{notice}, free_posted);
}

}  // namespace pelune
