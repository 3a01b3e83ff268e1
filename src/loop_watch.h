#pragma once

namespace pelune {

// Test builds only: reports on standard error every turn of the GTK main loop that kept it from
// waiting for longer than `threshold_ms`, as
//   "loop-watch: busy W ms, cpu C ms"
// (W the wall time from the loop's last wake-up to its next wait, C the main thread's CPU time
// over it: a turn the scheduler only delayed shows W well above C).
void watch_main_loop(double threshold_ms);

}  // namespace pelune
