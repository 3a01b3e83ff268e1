/*
 * Runs one update check and turns its outcome into a notice, a line on stderr, or silence. The
 * delayed variant sleeps first and then hands the check to the shell as a task; that check does
 * not count as started by the user, so only an offer produces a notice.
 */
#include "updater/update_check.h"

#include <cstdio>

#include "json/utf8.h"

namespace pelune {

namespace {

constexpr const char* UP_TO_DATE_TITLE = "Pelune is up to date.";
constexpr const char* CHECK_FAILED_TITLE = "Could not check for updates.";
constexpr const char* CHECK_FAILED_BODY = "Check your internet connection and try again.";
constexpr const char* NO_NOTES_BODY =
    "Open Pelune to install. (Auto-update from a toast is coming soon.)";

// One write per line, so lines of concurrent checks do not interleave.
void report(const char* prefix, const std::string& text) {
  std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
}

}  // namespace

void notify_update_available(App& app, const UpdateOffer& offer) {
  const std::string notes = offer.notes.value_or("");
  // Notes of only whitespace count as none, but notes with text are shown untrimmed.
  const std::string body = trim_unicode_whitespace(notes).empty() ? NO_NOTES_BODY : notes;
  app.notifier.show("Pelune " + offer.version + " is available", body);
}

void run_update_check(App app, bool user_initiated) {
  if (app.updater_factory == nullptr) {
    report("updater init failed: ", "no updater is configured");
    return;
  }
  auto updater = app.updater_factory->create();
  if (!updater) {
    report("updater init failed: ", updater.error());
    return;
  }
  // The expected carries a failure; the optional inside it carries "no update".
  const UpdateCheckResult answer = (*updater)->check();
  if (!answer) {
    report("update check failed: ", answer.error());
    if (user_initiated) app.notifier.show(CHECK_FAILED_TITLE, CHECK_FAILED_BODY);
  } else if (!answer->has_value()) {
    if (user_initiated) app.notifier.show(UP_TO_DATE_TITLE, "");
  } else {
    notify_update_available(app, **answer);
  }
}

void delayed_update_check(App app, const Sleeper& sleep) {
  sleep(UPDATE_CHECK_DELAY_SECS);
  // The lambda keeps its own copy of app, since this function may return before the task runs.
  app.shell.spawn_task([app] { run_update_check(app, false); });
}

}  // namespace pelune
