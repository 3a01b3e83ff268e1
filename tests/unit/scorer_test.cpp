/*
 * Drives the situational scorer with a fake clock and checks the score, stress label, interval and
 * message it writes back into the state. The table rows sit on either side of the scorer's limits,
 * so one minute, one switch or one second decides the result. The later tests read a state through
 * its handle and snapshot into JSON, and check the values a new state starts with. Time moves only
 * when a test advances the clock, so a stretch of screen use is exact.
 */
#include "situational/scorer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "platform/fake/fake_clock.h"

namespace pelune {
namespace {

using std::chrono::seconds;

// One row of inputs and expected outputs. Rows are filled by position, so a new or moved field
// shifts the values in the whole table.
struct ScoreCase {
  // Becomes part of the gtest test name, so it must be unique in the table and use only letters,
  // digits and underscores.
  const char* name;
  // Expected scores fit 25 points lost per 120 minutes, and no more beyond that: 96 minutes cost
  // 20 and leave 80, while 99 cost 20.625 and leave 79.
  std::uint64_t screen_min = 0;
  // 360 minutes cost 20 points, which is the gap between band_60_normal and band_40_dense. At 241
  // minutes the interval drops from 90 to 75.
  std::uint64_t meeting_min = 0;
  // Three events cost 15 points, yet the message stays the default one.
  std::uint32_t daily_events = 0;
  // 40 switches cost 15 points, and 50 cost no more. 30 cost 11.25, so 88.75 rounds to 89; 31 cost
  // 11.625, so 88.375 rounds to 88.
  std::uint32_t switches = 0;
  std::uint32_t pace = 0;
  bool after_hours = false;
  // The longer focus interval of 120 needs at least 46 minutes here together with at most 4
  // switches.
  std::uint64_t minutes_in_app = 0;
  std::int64_t stretch_secs = 0;  // seconds since screen_session_start
  int score;
  // The bands start at 80 for Calm, 60 for Normal and 40 for Dense; anything lower is Heavy.
  StressLabel label;
  // Adjustments add up before the floor of 40 applies. In running_value_35_floors_to_40 a base of
  // 55 loses 10 for switches and 10 for after hours, giving 35, which is raised to 40.
  std::uint64_t interval;
  // Names the input that costs the most points. On a tie the later entry of CONTEXT_MESSAGES wins,
  // as when 36 screen minutes and 20 switches cost 7.5 each.
  std::string_view message;
};

// Parameterised test names carry the case name; this keeps the byte dump out of them.
void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.name; }

// These aliases depend on the order of CONTEXT_MESSAGES; reordering that array changes what the
// rows expect.
const std::string_view SCREEN = CONTEXT_MESSAGES[0];
const std::string_view MEETINGS = CONTEXT_MESSAGES[1];
const std::string_view SWITCHING = CONTEXT_MESSAGES[2];
const std::string_view PACE = CONTEXT_MESSAGES[3];
const std::string_view LATE = CONTEXT_MESSAGES[4];
const std::string_view DEFAULT = DEFAULT_CONTEXT_MESSAGE;
constexpr auto CALM = StressLabel::Calm;
constexpr auto NORMAL = StressLabel::Normal;
constexpr auto DENSE = StressLabel::Dense;
constexpr auto HEAVY = StressLabel::Heavy;

// name, screen, meetings, daily, switches, pace, after, in_app, e → score, label, interval, message
const ScoreCase SCORE_CASES[] = {
    {"fresh", 0, 0, 0, 0, 0, false, 0, 0, 100, CALM, 105, DEFAULT},
    {"stretch_3600_rounds_97_5_up", 0, 0, 0, 0, 0, false, 0, 3600, 98, CALM, 90, DEFAULT},
    {"stretch_3599_keeps_bonus", 0, 0, 0, 0, 0, false, 0, 3599, 98, CALM, 105, DEFAULT},
    {"screen_120_base_70", 120, 0, 0, 0, 0, false, 0, 7200, 70, NORMAL, 70, SCREEN},
    {"screen_121_base_55_score_capped", 121, 0, 0, 0, 0, false, 0, 7200, 70, NORMAL, 55, SCREEN},
    {"screen_90_base_90", 90, 0, 0, 0, 0, false, 0, 3600, 79, NORMAL, 90, SCREEN},
    {"screen_91_base_70", 91, 0, 0, 0, 0, false, 0, 3600, 79, NORMAL, 70, SCREEN},
    {"screen_over_after_hours", 60, 0, 0, 0, 0, true, 0, 3600, 75, NORMAL, 80, SCREEN},
    {"after_hours_wins_82_5", 30, 0, 0, 0, 0, true, 0, 1800, 83, CALM, 95, LATE},
    {"tie_screen_switching_goes_to_switching", 36, 0, 0, 20, 0, false, 0, 0, 85, CALM, 105,
     SWITCHING},
    {"tie_screen_meetings_goes_to_meetings", 48, 180, 0, 0, 0, false, 0, 0, 80, CALM, 90, MEETINGS},
    {"small_load_keeps_default", 10, 0, 0, 0, 0, false, 0, 0, 98, CALM, 105, DEFAULT},
    {"load_equal_to_after_hours_gives_late", 0, 0, 0, 0, 250, true, 0, 0, 80, CALM, 85, LATE},
    {"pace_names_itself", 0, 0, 0, 0, 201, false, 0, 0, 92, CALM, 95, PACE},
    {"pace_200_no_cut", 0, 0, 0, 0, 200, false, 0, 0, 92, CALM, 105, PACE},
    {"meetings_241_cut", 0, 241, 0, 0, 0, false, 0, 0, 87, CALM, 75, MEETINGS},
    {"meetings_240_no_cut", 0, 240, 0, 0, 0, false, 0, 0, 87, CALM, 90, MEETINGS},
    {"daily_events_never_name_a_message", 0, 0, 3, 0, 0, false, 0, 0, 85, CALM, 90, DEFAULT},
    {"switches_31_cut", 0, 0, 0, 31, 0, false, 0, 0, 88, CALM, 95, SWITCHING},
    {"switches_30_no_cut", 0, 0, 0, 30, 0, false, 0, 0, 89, CALM, 105, SWITCHING},
    {"running_value_35_floors_to_40", 200, 0, 0, 50, 0, true, 0, 7200, 45, DENSE, 40, SCREEN},
    {"everything_capped", 121, 361, 3, 40, 250, true, 0, 7200, 0, HEAVY, 40, SCREEN},
    {"focus_bonus_120", 0, 0, 0, 4, 0, false, 46, 100, 98, CALM, 120, DEFAULT},
    {"focus_needs_46_min", 0, 0, 0, 4, 0, false, 45, 100, 98, CALM, 105, DEFAULT},
    {"focus_needs_4_switches", 0, 0, 0, 5, 0, false, 46, 100, 98, CALM, 105, DEFAULT},
    {"band_80_calm", 96, 0, 0, 0, 0, false, 0, 0, 80, CALM, 85, SCREEN},
    {"band_79_normal", 99, 0, 0, 0, 0, false, 0, 0, 79, NORMAL, 85, SCREEN},
    {"band_60_normal", 120, 0, 0, 0, 0, true, 0, 7200, 60, NORMAL, 60, SCREEN},
    {"band_59_dense", 120, 0, 0, 2, 0, true, 0, 7200, 59, DENSE, 60, SCREEN},
    {"band_40_dense", 120, 360, 0, 0, 0, true, 0, 7200, 40, DENSE, 45, SCREEN},
    {"band_39_heavy", 120, 360, 0, 3, 0, true, 0, 7200, 39, HEAVY, 45, SCREEN},
};

class ScorerTable : public testing::TestWithParam<ScoreCase> {};

TEST_P(ScorerTable, ScoresLabelsIntervalAndMessage) {
  const ScoreCase& c = GetParam();
  FakeClock clock;
  // The state takes its session start from the clock, so it has to exist before the clock is
  // advanced below.
  SituationalState s = new_situational_state(clock);
  s.continuous_screen_min = c.screen_min;
  s.cumulative_meeting_min_today = c.meeting_min;
  s.daily_event_count = c.daily_events;
  s.app_switches_30min = c.switches;
  s.pace_per_minute = c.pace;
  s.after_hours = c.after_hours;
  s.minutes_in_current_app = c.minutes_in_app;
  // The stretch is the distance between session start and now. 3600 seconds cost 2.5 points, and
  // 97.5 rounds up to 98.
  clock.advance(seconds(c.stretch_secs));

  recompute_situational_score(s, clock);

  EXPECT_EQ(s.score, c.score);
  EXPECT_EQ(s.label, c.label);
  EXPECT_EQ(s.interval_min, c.interval);
  EXPECT_EQ(s.contextual_message, c.message);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, ScorerTable, testing::ValuesIn(SCORE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Scorer, StretchSecondsAreWholeSeconds) {
  // 3599.9 s is still below an hour: the +15 stays.
  FakeClock clock;
  SituationalState s = new_situational_state(clock);
  // One millisecond short of an hour. Rounding to the nearest second would give 3600 and drop the
  // interval to 90.
  clock.advance(std::chrono::milliseconds(3599999));
  recompute_situational_score(s, clock);
  EXPECT_EQ(s.interval_min, 105u);
}

TEST(Snapshot, FreshStateScoredOnceIsTheStartupAnswer) {
  FakeClock clock;
  SituationalStateHandle handle(new_situational_state(clock));
  handle.update([&](SituationalState& s) { recompute_situational_score(s, clock); });

  // Comparing the dumped text also fixes the member order and the null for a state without a
  // current app, which a comparison of parsed values would not do for the order.
  EXPECT_EQ(to_json(get_situational_snapshot(handle)).dump(),
            R"({"score":100,"interval_min":105,"label":"calm",)"
            R"("contextual_message":"A clean start. Settle into the breath.","in_meeting":false,)"
            R"("current_app":null,"continuous_screen_min":0,"cumulative_meeting_min_today":0,)"
            R"("after_hours":false})");
}

TEST(Snapshot, CopiesTheNamedFields) {
  FakeClock clock;
  SituationalState s = new_situational_state(clock);
  // The values are set by hand and never scored, so the snapshot has to copy them instead of
  // working them out again.
  s.score = 45;
  s.label = StressLabel::Dense;
  s.interval_min = 40;
  s.current_app = "firefox-esr";
  s.continuous_screen_min = 200;
  s.after_hours = true;
  SituationalStateHandle handle(s);

  const auto j = to_json(get_situational_snapshot(handle));
  EXPECT_EQ(j["label"], "dense");
  EXPECT_EQ(j["current_app"], "firefox-esr");
  EXPECT_EQ(j["score"], 45);
  EXPECT_EQ(j["interval_min"], 40);
  EXPECT_EQ(j["continuous_screen_min"], 200);
  EXPECT_EQ(j["after_hours"], true);
}

TEST(NewState, StartsTodayAtNow) {
  FakeClock clock;
  clock.set_local(LocalTime{2026, 3, 2, 10, 0, 0, 1});
  const SituationalState s = new_situational_state(clock);
  EXPECT_EQ(s.today, (LocalDate{2026, 3, 2}));
  EXPECT_EQ(s.screen_session_start, clock.mono_now());
  EXPECT_EQ(s.contextual_message, DEFAULT_CONTEXT_MESSAGE);
  // A new state holds 90 until it is first scored; scoring it at once gives 105, as the fresh row
  // shows.
  EXPECT_EQ(s.interval_min, 90u);
  EXPECT_EQ(s.score, 100);
}

}  // namespace
}  // namespace pelune
