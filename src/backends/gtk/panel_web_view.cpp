#include "backends/gtk/panel_web_view.h"

#include <dlfcn.h>
#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "backends/gtk/asset_scheme.h"
#include "backends/gtk/web_process.h"
#include "platform/app_origin.h"

namespace pelune {

namespace {

constexpr char HANDLER_NAME[] = "pelune";

// The script heap is collected when the panel hides (web_process_extension.cpp); the engine's
// caches, and the network process, are left to its own pressure handling, which past these
// shares of the limit sheds them and gives freed memory back. Each check reads the process's
// whole memory map, and each release past the strict share costs the next practice its compiled
// code; with the check made 30 s after every hide, the poll only has to catch a visible page.
constexpr guint PRESSURE_LIMIT_MB = 64;
constexpr double PRESSURE_CONSERVATIVE = 0.4;
constexpr double PRESSURE_STRICT = 0.6;
constexpr double PRESSURE_POLL_S = 300;
// A panel hidden this long is not being toggled: the web process makes the check at once rather
// than at its next poll, so past the strict share the page's compiled code goes within a minute
// of the hide. A panel shown again sooner keeps it for its next practice.
constexpr guint RELEASE_AFTER_S = 30;

void send_to_page(WebKitWebView* view, const char* name) {
  webkit_web_view_send_message_to_page(view, webkit_user_message_new(name, nullptr), nullptr,
                                       nullptr, nullptr);
}

WebKitMemoryPressureSettings* memory_pressure() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, PRESSURE_LIMIT_MB);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, PRESSURE_CONSERVATIVE);
  webkit_memory_pressure_settings_set_strict_threshold(settings, PRESSURE_STRICT);
  webkit_memory_pressure_settings_set_poll_interval(settings, PRESSURE_POLL_S);
  return settings;
}

// The web process's extension lives beside this module, wherever it was loaded from.
std::string web_process_folder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&web_process_folder), &info) || !info.dli_fname) return "";
  return (std::filesystem::path(info.dli_fname).parent_path() / WEB_PROCESS_FOLDER).string();
}

std::string json_of(JSCValue* value) {
  char* text = jsc_value_to_json(value, 0);
  std::string out = text ? text : "null";
  g_free(text);
  return out;
}

// Primary button without Alt or Super: the clicks that may open a link outside the panel.
bool plain_primary_click(WebKitNavigationAction* action) {
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  return webkit_navigation_action_get_mouse_button(action) == 1 &&
         (modifiers & (GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK)) == 0;
}

std::string request_uri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

}  // namespace

PanelWebView::PanelWebView(Handlers handlers) : handlers_(std::move(handlers)) {
  WebKitMemoryPressureSettings* pressure = memory_pressure();
  webkit_website_data_manager_set_memory_pressure_settings(pressure);  // the network process
  // The page keeps nothing in browser storage: an ephemeral context writes nothing to disk.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                             "memory-pressure-settings", pressure, nullptr));
  g_object_unref(data);
  webkit_memory_pressure_settings_free(pressure);
  // One page, never navigated: the caches of a browser would only cost memory.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  if (const std::string folder = web_process_folder(); !folder.empty())
    webkit_web_context_set_web_extensions_directory(context_, folder.c_str());
  register_asset_scheme(context_, *handlers_.assets,
                        [this](std::string_view name) { return read_command(name); });
  if (handlers_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  content_ = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, HANDLER_NAME,
                                                                         nullptr);
  g_signal_connect(content_, "script-message-with-reply-received::pelune", G_CALLBACK(on_message),
                   this);

  WebKitSettings* settings = webkit_settings_new();
  // Software rendering: on a desktop without a GPU the compositing path costs far more memory
  // than the panel's canvas saves in frame time.
  webkit_settings_set_hardware_acceleration_policy(
      settings, handlers_.accelerate_on_demand ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND
                                               : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The practice track starts from a timer after the click, which the default policy refuses.
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                       "user-content-manager", content_, "settings", settings,
                                       "website-policies", policies, "is-controlled-by-automation",
                                       handlers_.automation, nullptr));
  g_object_ref_sink(view_);
  g_object_unref(settings);
  g_object_unref(policies);

  const GdkRGBA transparent{0, 0, 0, 0};
  webkit_web_view_set_background_color(view_, &transparent);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "map", G_CALLBACK(on_mapped), this);
  g_signal_connect(view_, "unmap", G_CALLBACK(on_unmapped), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  // Not SIGUSR1: WebKit's threads suspend one another for its garbage collector with that one.
  if (handlers_.automation) freeze_signal_ = g_unix_signal_add(SIGUSR2, on_freeze_signal, this);
}

PanelWebView::~PanelWebView() {
  stop_frame_check();
  if (release_timer_) g_source_remove(release_timer_);
  if (freeze_signal_) g_source_remove(freeze_signal_);
  g_signal_handlers_disconnect_by_data(context_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(content_, this);
  g_object_unref(view_);
  g_object_unref(content_);
  g_object_unref(context_);
}

void PanelWebView::load_page() {
  const std::string page = std::string(APP_ORIGIN) + "/";
  webkit_web_view_load_uri(view_, page.c_str());
}

void PanelWebView::dispatch_event(std::string_view event, const nlohmann::json& payload) {
  // The router holds an event the page has not subscribed to yet.
  if (handlers_.admit_event && !handlers_.admit_event(event, payload)) return;
  run_event(PageEvent{std::string(event), payload});
}

struct DeliveryNote {
  std::function<void(std::string_view)> observer;
  std::string event;
};

void PanelWebView::run_event(const PageEvent& event) {
  const std::string script = "window.__PELUNE_DISPATCH__(" + nlohmann::json(event.event).dump() +
                             ", " + event.payload.dump() + ")";
  // Failures are dropped; only a test build listens for the outcome.
  DeliveryNote* note = handlers_.on_event_delivered
                           ? new DeliveryNote{handlers_.on_event_delivered, event.event}
                           : nullptr;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, note ? on_script_done : nullptr,
                                      note);
}

void PanelWebView::on_script_done(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<DeliveryNote> note(static_cast<DeliveryNote*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    note->observer(note->event);
    g_object_unref(value);
  }
  g_clear_error(&error);
}

namespace {

// While the view is mapped the page is asked again and again for one animation frame, timed in
// ticks of the page's own timer, so that a page slowed down by a busy machine is not taken for a
// frozen one (frame_watch.h decides). The check runs in a script world of its own, which the page
// can neither see nor answer for.
constexpr char FRAME_WATCH_WORLD[] = "pelune-frame-watch";
constexpr char FRAME_CHECK[] = R"(return await new Promise((resolve) => {
  let timer = 0;
  let ticks = 0;
  const finish = (frame) => {
    clearInterval(timer);
    document.removeEventListener("visibilitychange", changed);
    resolve({frame, ticks});
  };
  const check = () => {
    timer = setInterval(() => { if (++ticks >= 10) finish(false); }, 100);
    requestAnimationFrame(() => finish(true));
  };
  // A hidden page gets no frames by design: no verdict.
  const changed = () => {
    if (document.visibilityState !== "visible") finish(null);
    else if (!timer) check();
  };
  document.addEventListener("visibilitychange", changed);
  if (document.visibilityState === "visible") check();
});)";

// What a finished check answered.
FrameWatch::Evidence evidence_of(JSCValue* value) {
  FrameWatch::Evidence evidence{.answer = FrameWatch::Answer::failed};
  if (!value || !jsc_value_is_object(value)) return evidence;
  JSCValue* frame = jsc_value_object_get_property(value, "frame");
  JSCValue* ticks = jsc_value_object_get_property(value, "ticks");
  if (jsc_value_is_boolean(frame)) {
    evidence.answer =
        jsc_value_to_boolean(frame) ? FrameWatch::Answer::drew : FrameWatch::Answer::no_frame;
  } else if (jsc_value_is_null(frame)) {
    evidence.answer = FrameWatch::Answer::hidden;
  }
  if (jsc_value_is_number(ticks)) evidence.page_ticks = jsc_value_to_int32(ticks);
  g_object_unref(frame);
  g_object_unref(ticks);
  return evidence;
}

double monotonic_s() { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

const char* verdict_name(FrameWatch::Verdict verdict) {
  switch (verdict) {
    case FrameWatch::Verdict::pending:
      return "pending";
    case FrameWatch::Verdict::live:
      return "live";
    case FrameWatch::Verdict::no_proof:
      return "no-proof";
    case FrameWatch::Verdict::frozen:
      return "frozen";
    case FrameWatch::Verdict::scripts_stopped:
      return "scripts-stopped";
  }
  return "?";
}

struct FrameCheck {
  PanelWebView* view;
  GCancellable* cancellable;
};

}  // namespace

void PanelWebView::stop_frame_check() {
  if (next_frame_check_) g_source_remove(next_frame_check_);
  next_frame_check_ = 0;
  if (loop_ticker_) g_source_remove(loop_ticker_);
  loop_ticker_ = 0;
  if (!frame_check_) return;
  g_cancellable_cancel(frame_check_);
  g_object_unref(frame_check_);
  frame_check_ = nullptr;
}

void PanelWebView::start_frame_check() {
  next_frame_check_ = 0;
  if (frame_check_) g_cancellable_cancel(frame_check_);
  if (frame_check_) g_object_unref(frame_check_);
  frame_check_ = g_cancellable_new();
  loop_ticks_ = 0;
  if (!loop_ticker_) loop_ticker_ = g_timeout_add(FrameWatch::LOOP_TICK_MS, on_loop_tick, this);
  webkit_web_view_call_async_javascript_function(view_, FRAME_CHECK, -1, nullptr, FRAME_WATCH_WORLD,
                                                 nullptr, frame_check_, on_frame_check_done,
                                                 new FrameCheck{this, g_object_ref(frame_check_)});
}

gboolean PanelWebView::on_loop_tick(gpointer self) {
  auto* view = static_cast<PanelWebView*>(self);
  ++view->loop_ticks_;
  FrameWatch::Evidence evidence{.loop_ticks = view->loop_ticks_, .now_s = monotonic_s()};
  const FrameWatch::Decision decision = view->frame_watch_.judge(evidence);
  if (decision.step == FrameWatch::Step::wait) return G_SOURCE_CONTINUE;
  view->loop_ticker_ = 0;  // removed by the return below
  view->act(decision, evidence);
  return G_SOURCE_REMOVE;
}

void PanelWebView::act(FrameWatch::Decision decision, const FrameWatch::Evidence& evidence) {
  FrameWatch::Step step = decision.step;
  if (handlers_.frame_watch_record_only) {
    std::fprintf(stderr, "frame-watch: %.3f %s page_ticks=%d loop_ticks=%d%s\n", evidence.now_s,
                 verdict_name(decision.verdict), evidence.page_ticks, evidence.loop_ticks,
                 step == FrameWatch::Step::replace ? " would-replace" : "");
    if (step == FrameWatch::Step::replace) step = FrameWatch::Step::check_later;
  }
  switch (step) {
    case FrameWatch::Step::wait:
      return;
    case FrameWatch::Step::check_now:
      start_frame_check();
      return;
    case FrameWatch::Step::give_up:
      std::fprintf(stderr,
                   "pelune: the panel's page keeps losing its animation frames; it is no longer "
                   "replaced\n");
      [[fallthrough]];
    case FrameWatch::Step::check_later:
      stop_frame_check();
      next_frame_check_ = g_timeout_add(FrameWatch::CHECK_GAP_MS, on_next_frame_check, this);
      return;
    case FrameWatch::Step::replace:
      stop_frame_check();
      next_frame_check_ = g_timeout_add(FrameWatch::CHECK_GAP_MS, on_next_frame_check, this);
      frame_watch_.replaced(evidence.now_s);
      webkit_web_view_terminate_web_process(view_);
      return;
  }
}

void PanelWebView::on_mapped(GtkWidget*, gpointer self) {
  auto* view = static_cast<PanelWebView*>(self);
  if (view->release_timer_) g_source_remove(std::exchange(view->release_timer_, 0));
  view->stop_frame_check();
  view->frame_watch_.shown();
  view->start_frame_check();
}

void PanelWebView::on_unmapped(GtkWidget*, gpointer self) {
  auto* view = static_cast<PanelWebView*>(self);
  view->stop_frame_check();
  send_to_page(view->view_, COLLECT_MESSAGE);
  if (!view->release_timer_)
    view->release_timer_ = g_timeout_add_seconds(RELEASE_AFTER_S, on_hidden_a_while, view);
}

gboolean PanelWebView::on_hidden_a_while(gpointer self) {
  auto* view = static_cast<PanelWebView*>(self);
  view->release_timer_ = 0;
  send_to_page(view->view_, RELEASE_MESSAGE);
  return G_SOURCE_REMOVE;
}

void PanelWebView::on_frame_check_done(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<FrameCheck> check(static_cast<FrameCheck*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  const bool cancelled = g_cancellable_is_cancelled(check->cancellable);
  g_object_unref(check->cancellable);
  FrameWatch::Evidence evidence = evidence_of(value);
  if (value) g_object_unref(value);
  g_clear_error(&error);
  if (cancelled) return;  // hidden again, judged already, or the view is gone
  PanelWebView* view = check->view;
  evidence.loop_ticks = view->loop_ticks_;
  evidence.now_s = monotonic_s();
  view->act(view->frame_watch_.judge(evidence), evidence);
}

gboolean PanelWebView::on_freeze_signal(gpointer self) {
  // As a lost frame clock looks to the watch: no frame comes, and the page shows nothing.
  constexpr char FREEZE[] =
      "window.requestAnimationFrame = () => 0;"
      "document.documentElement.style.visibility = 'hidden';";
  webkit_web_view_evaluate_javascript(static_cast<PanelWebView*>(self)->view_, FREEZE, -1,
                                      FRAME_WATCH_WORLD, nullptr, nullptr, nullptr, nullptr);
  return G_SOURCE_CONTINUE;
}

gboolean PanelWebView::on_next_frame_check(gpointer self) {
  static_cast<PanelWebView*>(self)->start_frame_check();
  return G_SOURCE_REMOVE;
}

void PanelWebView::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                             gpointer self) {
  // Ended on purpose above, or crashed: a fresh process and page, not a blank panel.
  auto* view = static_cast<PanelWebView*>(self);
  view->frame_watch_.process_started();
  view->load_page();
}

void PanelWebView::on_load_changed(WebKitWebView*, WebKitLoadEvent load_event, gpointer self) {
  if (load_event != WEBKIT_LOAD_STARTED) return;
  // A new page starts with no subscriptions.
  auto* view = static_cast<PanelWebView*>(self);
  if (view->handlers_.page_started) view->handlers_.page_started();
  if (std::exchange(view->loaded_before_, true) && view->handlers_.page_replaced) {
    view->handlers_.page_replaced();
  }
}

void PanelWebView::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                         gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, g_get_prgname());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The driver's browsing context is the panel's own view, never a new one.
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                     return static_cast<PanelWebView*>(data)->view_;
                   }),
                   self);
}

// The hidden page's snapshot poll comes every 30 s all day: read through the scheme, it costs a
// third of a script message's round trip.
std::expected<std::string, std::string> PanelWebView::read_command(std::string_view name) {
  static constexpr std::string_view READABLE[] = {"get_situational_snapshot"};
  if (std::ranges::find(READABLE, name) == std::end(READABLE)) {
    return std::unexpected("not readable: " + std::string(name));
  }
  const nlohmann::json message = {
      {"kind", "invoke"}, {"name", name}, {"args", nlohmann::json::object()}};
  const char* uri = webkit_web_view_get_uri(view_);
  // An invoke releases no held events: only the answer matters here.
  PageReply routed = handlers_.message(message, uri && is_app_origin(uri));
  if (!routed.answer) return std::unexpected(routed.answer.error());
  return routed.answer->dump();
}

gboolean PanelWebView::on_message(WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer self) {
  auto* view = static_cast<PanelWebView*>(self);
  const char* uri = webkit_web_view_get_uri(view->view_);
  const bool own_origin = uri && is_app_origin(uri);
  nlohmann::json message = nlohmann::json::parse(json_of(value), nullptr, false);
  PageReply routed = message.is_discarded()
                         ? PageReply{std::unexpected(std::string("malformed bridge message")), {}}
                         : view->handlers_.message(message, own_origin);
  if (routed.answer) {
    const std::string text = routed.answer->dump();
    JSCValue* result = jsc_value_new_from_json(jsc_value_get_context(value), text.c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
  } else {
    webkit_script_message_reply_return_error_message(reply, routed.answer.error().c_str());
  }
  // After the reply, so the page has its listener in place when the waiting events arrive.
  for (const PageEvent& event : routed.release) view->run_event(event);
  return TRUE;
}

gboolean PanelWebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer self) {
  auto* view = static_cast<PanelWebView*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = request_uri(action);
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  const bool ctrl_or_shift = (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;

  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_origin(uri) &&
      !ctrl_or_shift) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Everything else stays out of the panel; the clicks of the link rule open outside it.
  const bool link_rule = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || ctrl_or_shift;
  if (link_rule && plain_primary_click(action) && !is_app_origin(uri)) {
    view->handlers_.open_external(uri);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* PanelWebView::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  // The panel is the only window; new-window requests were answered by the policy above.
  return nullptr;
}

}  // namespace pelune

extern "C" __attribute__((visibility("default"))) pelune::WebView* pelune_web_view_new(
    const pelune::WebViewHandlers& handlers) {
  return new pelune::PanelWebView(handlers);
}
