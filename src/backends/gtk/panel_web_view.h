#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "backends/gtk/frame_watch.h"
#include "backends/gtk/web_view.h"

namespace pelune {

// The web view on WebKitGTK; built into the web view module only.
class PanelWebView final : public WebView {
 public:
  using Handlers = WebViewHandlers;

  explicit PanelWebView(Handlers handlers);
  ~PanelWebView() override;
  PanelWebView(const PanelWebView&) = delete;
  PanelWebView& operator=(const PanelWebView&) = delete;

  GtkWidget* widget() const override { return GTK_WIDGET(view_); }
  void load_page() override;
  void dispatch_event(std::string_view event, const nlohmann::json& payload) override;

 private:
  std::expected<std::string, std::string> read_command(std::string_view name);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent load_event, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);
  void run_event(const PageEvent& event);
  static void on_script_done(GObject* view, GAsyncResult* result, gpointer data);
  static void on_mapped(GtkWidget*, gpointer self);
  static void on_unmapped(GtkWidget*, gpointer self);
  static void on_frame_check_done(GObject* view, GAsyncResult* result, gpointer data);
  static gboolean on_next_frame_check(gpointer self);
  static gboolean on_loop_tick(gpointer self);
  static gboolean on_freeze_signal(gpointer self);
  static gboolean on_hidden_a_while(gpointer self);
  void act(FrameWatch::Decision decision, const FrameWatch::Evidence& evidence);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer self);
  void start_frame_check();
  void stop_frame_check();

  Handlers handlers_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // The frame watch while the view is mapped: the check running, or the timer of the next one.
  GCancellable* frame_check_ = nullptr;
  guint next_frame_check_ = 0;
  guint loop_ticker_ = 0;  // counts this main loop's ticks while a check runs
  int loop_ticks_ = 0;
  bool loaded_before_ = false;  // a page has started loading in this view
  FrameWatch frame_watch_;
  guint release_timer_ = 0;  // from the hide to the engine's memory check made at once
  guint freeze_signal_ = 0;  // test builds: SIGUSR2 takes the frames from the watch's world
};

}  // namespace pelune
