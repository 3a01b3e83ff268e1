#include "backends/gtk/frame_watch.h"

#include <cmath>

namespace pelune {

void FrameWatch::shown() { frozen_verdicts_ = 0; }

void FrameWatch::process_started() {
  process_drew_ = false;
  frozen_verdicts_ = 0;
}

void FrameWatch::replaced(double now_s) {
  replacements_.push_back(now_s);
  process_started();
}

bool FrameWatch::gap_passed(double now_s) const {
  if (replacements_.empty()) return true;
  const auto done = static_cast<double>(replacements_.size());
  return now_s - replacements_.back() >= FIRST_GAP_S * std::pow(2.0, done - 1);
}

FrameWatch::Decision FrameWatch::cure(double now_s, Verdict verdict) {
  // Only a process that has drawn before is replaced, so a page that cannot draw at all here is
  // not reloaded over and over.
  if (given_up_ || !process_drew_) return {verdict, Step::check_later};
  while (!replacements_.empty() && now_s - replacements_.front() >= REPLACEMENT_WINDOW_S) {
    replacements_.pop_front();
  }
  if (static_cast<int>(replacements_.size()) >= MAX_REPLACEMENTS) {
    given_up_ = true;
    return {verdict, Step::give_up};
  }
  if (!gap_passed(now_s)) return {verdict, Step::check_later};
  frozen_verdicts_ = 0;
  return {verdict, Step::replace};
}

FrameWatch::Decision FrameWatch::judge(const Evidence& evidence) {
  const bool loop_live = evidence.loop_ticks >= LIVE_LOOP_TICKS;
  switch (evidence.answer) {
    case Answer::waiting:
      if (evidence.loop_ticks < NO_ANSWER_LOOP_TICKS) return {Verdict::pending, Step::wait};
      return cure(evidence.now_s, Verdict::scripts_stopped);
    case Answer::drew:
      process_drew_ = true;
      frozen_verdicts_ = 0;
      return {Verdict::live, Step::check_later};
    case Answer::hidden:
    case Answer::failed:
      return {Verdict::no_proof, Step::check_later};
    case Answer::no_frame:
      break;
  }
  // No frame: proof only if the page's timer and the program's loop both ran their course.
  if (evidence.page_ticks < PAGE_TICKS || !loop_live) return {Verdict::no_proof, Step::check_later};
  if (frozen_verdicts_++ == 0) frozen_since_s_ = evidence.now_s;
  if (evidence.now_s - frozen_since_s_ < FROZEN_FOR_S) {
    return {Verdict::frozen, Step::check_now};
  }
  return cure(evidence.now_s, Verdict::frozen);
}

}  // namespace pelune
