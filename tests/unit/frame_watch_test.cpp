#include "backends/gtk/frame_watch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace pelune {
namespace {

constexpr double NEVER = std::numeric_limits<double>::infinity();
constexpr double TICK_S = FrameWatch::LOOP_TICK_MS / 1000.0;

// How the page and the machine behave at a moment t, seconds after the first showing; `process`
// is how many times the web process has been replaced, age_s how long ago the current one began.
struct Moment {
  double frame_lag_s = 0.02;  // from a check's ask to its frame; NEVER when frames have stopped
  bool scripts_run = true;
  double loop_pace = 1;  // the share of its ticks the program's loop gets
  bool hidden = false;
};
using Timeline = std::function<Moment(double t, int process, double age_s)>;

struct Outcome {
  std::vector<double> replaced_at;
  std::vector<double> gave_up_at;
};

// Drives the watch as the web view does, one tick of the program's loop at a time: a check is
// asked, the page's timer ticks while it waits, the answer reaches the watch only on a tick the
// loop gets, and each step is acted on.
Outcome simulate(const Timeline& timeline, double until_s) {
  FrameWatch watch;
  watch.shown();
  Outcome run;
  int process = 0;
  double asked_s = 0;  // the running check, or when the next one is asked
  bool asking = false;
  double process_began_s = 0;
  FrameWatch::Answer answer = FrameWatch::Answer::waiting;
  int page_ticks = 0;
  int loop_ticks = 0;
  double loop_credit = 0;
  for (int step = 1; step * TICK_S <= until_s; ++step) {
    const double t = step * TICK_S;
    const Moment now = timeline(t, process, t - process_began_s);
    if (!asking) {
      if (t + 1e-9 < asked_s) continue;
      asking = true;
      asked_s = t;
      answer = FrameWatch::Answer::waiting;
      page_ticks = loop_ticks = 0;
      loop_credit = 0;
    }
    // The page's answer, once it has one, waits for the loop.
    if (answer == FrameWatch::Answer::waiting && now.hidden) {
      answer = FrameWatch::Answer::hidden;
    } else if (answer == FrameWatch::Answer::waiting && now.scripts_run) {
      if (t - asked_s >= timeline(asked_s, process, asked_s - process_began_s).frame_lag_s &&
          t - asked_s >= now.frame_lag_s) {
        answer = FrameWatch::Answer::drew;
      } else if (++page_ticks >= FrameWatch::PAGE_TICKS) {
        answer = FrameWatch::Answer::no_frame;
      }
    }
    FrameWatch::Evidence evidence{.answer = answer, .page_ticks = page_ticks, .now_s = t};
    loop_credit += now.loop_pace;
    if (loop_credit < 1) continue;  // the loop is held up: nothing reaches the watch
    loop_credit -= 1;
    evidence.loop_ticks = ++loop_ticks;
    const FrameWatch::Decision decision = watch.judge(evidence);
    switch (decision.step) {
      case FrameWatch::Step::wait:
        break;
      case FrameWatch::Step::check_now:
        asking = false;
        asked_s = t;
        break;
      case FrameWatch::Step::replace:
        run.replaced_at.push_back(t);
        watch.replaced(t);
        ++process;
        process_began_s = t;
        asking = false;
        asked_s = t + FrameWatch::CHECK_GAP_MS / 1000.0;
        break;
      case FrameWatch::Step::give_up:
        run.gave_up_at.push_back(t);
        [[fallthrough]];
      case FrameWatch::Step::check_later:
        asking = false;
        asked_s = t + FrameWatch::CHECK_GAP_MS / 1000.0;
        break;
    }
  }
  return run;
}

struct TimelineCase {
  const char* name;
  Timeline timeline;
  double replaced_from_s;  // NEVER: the page must never be replaced
  double replaced_by_s;
};

TEST(FrameWatch, TimelinesOfLiveAndFrozenPages) {
  const TimelineCase cases[] = {
      {"a live page", [](double, int, double) { return Moment{}; }, NEVER, NEVER},
      {"a page late by 1.5 s for 4 s, then on time",
       [](double t, int, double) { return Moment{.frame_lag_s = t > 3 && t < 7 ? 1.5 : 0.02}; },
       NEVER, NEVER},
      {"a page that draws nothing for 4.5 s",
       [](double t, int, double) { return Moment{.frame_lag_s = t > 3 && t < 7.5 ? NEVER : 0.02}; },
       NEVER, NEVER},
      {"frames stopped for good at 3 s, the fresh page draws",
       [](double t, int process, double) {
         return Moment{.frame_lag_s = process == 0 && t > 3 ? NEVER : 0.02};
       },
       3 + FrameWatch::FROZEN_FOR_S, 3 + FrameWatch::FROZEN_FOR_S + 3},
      {"scripts stopped for good at 3 s",
       [](double t, int process, double) { return Moment{.scripts_run = process > 0 || t < 3}; },
       3 + 4, 3 + 7},
      {"scripts stopped for 3 s under load, then running again",
       [](double t, int, double) { return Moment{.scripts_run = t < 3 || t > 6}; }, NEVER, NEVER},
      {"the loop held up to a fifth of its pace for 30 s, no frames meanwhile",
       [](double t, int, double) {
         const bool held = t > 3 && t < 33;
         return Moment{.frame_lag_s = held ? NEVER : 0.02, .loop_pace = held ? 0.2 : 1};
       },
       NEVER, NEVER},
      {"the loop held up to half its pace with the page late by 1.2 s",
       [](double t, int, double) {
         const bool held = t > 3 && t < 33;
         return Moment{.frame_lag_s = held ? 1.2 : 0.02, .loop_pace = held ? 0.5 : 1};
       },
       NEVER, NEVER},
      {"a page hidden all along",
       [](double, int, double) { return Moment{.frame_lag_s = NEVER, .hidden = true}; }, NEVER,
       NEVER},
      {"a page that never drew in this process",
       [](double, int, double) { return Moment{.frame_lag_s = NEVER}; }, NEVER, NEVER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = simulate(c.timeline, 60);
    EXPECT_TRUE(run.gave_up_at.empty());
    if (c.replaced_from_s == NEVER) {
      EXPECT_TRUE(run.replaced_at.empty()) << "replaced at " << run.replaced_at[0] << " s";
      continue;
    }
    ASSERT_EQ(run.replaced_at.size(), 1u);
    EXPECT_GE(run.replaced_at[0], c.replaced_from_s);
    EXPECT_LE(run.replaced_at[0], c.replaced_by_s);
  }
}

TEST(FrameWatch, ReplacesRarelyThenGivesUp) {
  // Every fresh page draws for 2 s, then its frames stop for good.
  const auto refreezing = [](double t, int process, double) {
    static double started = 0;
    static int seen = -1;
    if (process != seen) seen = process, started = t;
    return Moment{.frame_lag_s = t - started > 2 ? NEVER : 0.02};
  };
  const Outcome run = simulate(refreezing, 3600);
  ASSERT_EQ(run.replaced_at.size(), static_cast<std::size_t>(FrameWatch::MAX_REPLACEMENTS));
  for (std::size_t i = 1; i < run.replaced_at.size(); ++i) {
    const double gap = run.replaced_at[i] - run.replaced_at[i - 1];
    EXPECT_GE(gap, FrameWatch::FIRST_GAP_S * std::pow(2.0, static_cast<double>(i) - 1)) << i;
    if (i > 1) {
      EXPECT_GT(gap, run.replaced_at[i - 1] - run.replaced_at[i - 2]) << i;
    }
  }
  EXPECT_LE(run.replaced_at.back() - run.replaced_at.front(), FrameWatch::REPLACEMENT_WINDOW_S);
  ASSERT_EQ(run.gave_up_at.size(), 1u);
  EXPECT_GT(run.gave_up_at[0], run.replaced_at.back());
}

TEST(FrameWatch, ReplacementsSpreadBeyondTheWindowGoOn) {
  // A page whose frames stop once every 20 minutes is replaced each time.
  const auto rarely = [](double t, int process, double) {
    const double lost_at = 60 + 1200.0 * process;
    return Moment{.frame_lag_s = t > lost_at ? NEVER : 0.02};
  };
  const Outcome run = simulate(rarely, 6000);
  EXPECT_EQ(run.replaced_at.size(), 5u);
  EXPECT_TRUE(run.gave_up_at.empty());
}

}  // namespace
}  // namespace pelune
