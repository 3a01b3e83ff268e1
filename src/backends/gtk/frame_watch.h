#pragma once

#include <deque>

namespace pelune {

// WebKitGTK 2.50 can lose a page's frame clock for good, at a showing or at any moment after: the
// page goes on running its scripts and timers but draws no more frames, and the panel stays
// frozen. While the view is mapped the page is asked, again and again, for one animation frame;
// this decides from what each ask found whether the page is live, frozen or has stopped, and
// whether to replace its web process. It holds no toolkit: the web view feeds it and acts.
class FrameWatch {
 public:
  // What a check has found so far.
  enum class Answer {
    waiting,   // no answer yet; judged at each tick of the program's loop
    drew,      // a frame came
    no_frame,  // the page's timer ran out first
    hidden,    // the page was hidden: no frames by design
    failed,    // the check could not run (a page between loads)
  };
  struct Evidence {
    Answer answer = Answer::waiting;
    int page_ticks = 0;  // ticks of the page's own timer while it waited for the frame
    int loop_ticks = 0;  // ticks of the program's loop since the check was sent
    double now_s = 0;    // a monotonic clock
  };

  enum class Verdict {
    pending,          // still waiting for the answer
    live,             // a frame came
    no_proof,         // nothing can be told from this check
    frozen,           // no frame while the page's timer and the program's loop both ran
    scripts_stopped,  // no answer at all while the program's loop ran
  };
  enum class Step {
    wait,         // go on waiting for this check's answer
    check_later,  // the next check after CHECK_GAP_MS
    check_now,    // the next check at once
    replace,      // end the web process, so that a fresh one loads the page
    give_up,      // would replace, but the page has been replaced too often: say so once
  };
  struct Decision {
    Verdict verdict;
    Step step;
  };

  static constexpr int LOOP_TICK_MS = 100;
  static constexpr int CHECK_GAP_MS = 500;
  // The page waits this many ticks of its own 100 ms timer for a frame.
  static constexpr int PAGE_TICKS = 10;
  // The program's loop ticks at the page's pace while a check runs, and a frame needs both: a
  // verdict reached while this loop was held up most of the time is no proof.
  static constexpr int LIVE_LOOP_TICKS = 7;
  // A page is frozen only when every check for this long found no frame: a late page catches up
  // well within it.
  static constexpr double FROZEN_FOR_S = 5.0;
  // A check that a live page answers in about a second has had no answer for this many ticks of
  // a running loop: the page's scripts have stopped.
  static constexpr int NO_ANSWER_LOOP_TICKS = 50;
  // The cure is bounded: at most this many replacements in the window, each one at least
  // FIRST_GAP_S after the one before, that gap doubling each time; then none at all.
  static constexpr int MAX_REPLACEMENTS = 3;
  static constexpr double REPLACEMENT_WINDOW_S = 600.0;
  static constexpr double FIRST_GAP_S = 30.0;

  // The view was mapped: what was seen before a hiding says nothing of this showing.
  void shown();
  // A fresh web process: it has not drawn yet.
  void process_started();
  // The web process was ended on a replace step.
  void replaced(double now_s);
  Decision judge(const Evidence& evidence);
  bool given_up() const { return given_up_; }

 private:
  bool gap_passed(double now_s) const;
  Decision cure(double now_s, Verdict verdict);

  bool process_drew_ = false;  // only a process that has drawn is replaced
  int frozen_verdicts_ = 0;    // in a row: every proof since frozen_since_s_ found no frame
  double frozen_since_s_ = 0;
  std::deque<double> replacements_;  // when, inside the window
  bool given_up_ = false;
};

}  // namespace pelune
