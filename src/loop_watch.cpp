#include "loop_watch.h"

#include <glib.h>

#include <cstdio>
#include <ctime>

namespace pelune {

namespace {

double threshold = 0;
bool woken = false;
double woke_wall = 0;
double woke_cpu = 0;

double ms_of(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Between one return from poll and the next call, the loop dispatches: that span is its busy time.
gint watched_poll(GPollFD* fds, guint count, gint timeout) {
  if (woken) {
    const double wall = ms_of(CLOCK_MONOTONIC) - woke_wall;
    if (wall > threshold) {
      const double cpu = ms_of(CLOCK_THREAD_CPUTIME_ID) - woke_cpu;
      std::fprintf(stderr, "loop-watch: busy %.1f ms, cpu %.1f ms\n", wall, cpu);
    }
  }
  const gint ready = g_poll(fds, count, timeout);
  woken = true;
  woke_wall = ms_of(CLOCK_MONOTONIC);
  woke_cpu = ms_of(CLOCK_THREAD_CPUTIME_ID);
  return ready;
}

}  // namespace

void watch_main_loop(double threshold_ms) {
  threshold = threshold_ms;
  g_main_context_set_poll_func(g_main_context_default(), watched_poll);
}

}  // namespace pelune
