#pragma once

#include <chrono>

#include "base/app.h"
#include "platform/clock.h"
#include "updater/updater.h"

namespace pelune {

inline constexpr std::chrono::seconds UPDATE_CHECK_DELAY_SECS{5};

// One check: creates the updater from app.updater_factory, asks the feed and tells the answer.
// A newer version is always announced; "up to date" and failures only when user_initiated.
// Errors also go to stderr. Runs off the event loop.
void run_update_check(App app, bool user_initiated);

// The notice for a newer version.
void notify_update_available(App& app, const UpdateOffer& offer);

// Thread body: after 5 s starts run_update_check(app, false) as a task and ends.
void delayed_update_check(App app, const Sleeper& sleep = sleep_real);

}  // namespace pelune
