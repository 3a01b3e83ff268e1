// Reads generated session and event logs of 10k, 100k and 1M lines through get_session_stats and
// pss4_history and prints the time, its ratio to `wc -l` on the same file, and the peak RSS of
// the process that did the reading. Run: build/tools/bench/records_bench [work-dir]
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "analytics/pss4.h"
#include "analytics/session_log.h"
#include "json/time_text.h"

extern char** environ;

namespace {

using namespace pelune;
using Clock = std::chrono::steady_clock;

void generate_sessions(const std::filesystem::path& path, long lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (long i = 0; i < lines; ++i)
    out << R"({"actual_duration_sec":)" << 55 + i % 10 << R"(,"completed":)"
        << (i % 4 ? "true" : "false") << R"(,"intended_duration_sec":60,"session_id":"s-)" << i
        << R"(-7f3a9c","started_at":"2026-03-01T08:15:30.250Z","technique_kind":"breathing",)"
        << R"("technique_name":"Belly Breath"})" << '\n';
}

// One event a minute, oldest first, as the log grows. Every `pss4_every`-th line is a
// check-in; the rest are reminders and snoozes.
void generate_events(const std::filesystem::path& path, long lines, long pss4_every) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const WallInstant start{std::chrono::sys_days{std::chrono::year{2024} / 1 / 1} +
                          std::chrono::nanoseconds(250123400)};
  // At one line a minute, a million lines cover about 694 days, from January 2024 into November
  // 2025.
  for (long i = 0; i < lines; ++i) {
    const std::string ts = utc_timestamp_text(start + std::chrono::minutes(i));
    // With pss4_every = 20, each 20 lines hold 1 check-in, 10 reminders on the odd lines and 9
    // snoozes. With 1, the remainder is always 0 and every line is a check-in.
    if (i % pss4_every == 0)
      out << R"({"meta":{"answers":[1,2,3,4],"score":)" << i % 17 << R"(},"ts":")" << ts
          << R"(","type":"pss4"})" << '\n';
    else if (i % 2)
      out << R"({"meta":{"interval_min":90,"label":"normal","score":42,"snoozed":false},"ts":")"
          << ts << R"(","type":"reminder_fired"})" << '\n';
    else
      out << R"({"meta":{"duration_minutes":60},"ts":")" << ts << R"(","type":"snooze_started"})"
          << '\n';
  }
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs `work` three times in a child process; answers the best time and the child's peak RSS.
std::pair<double, long> measure(const std::function<void()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, -1};
  // A fresh process for each measurement keeps the memory one reader used out of the next reader's
  // peak.
  const pid_t child = fork();
  if (child == 0) {
    double best = 1e9;
    for (int k = 0; k < 3; ++k) {
      const auto start = Clock::now();
      work();
      best = std::min(best, seconds_since(start));
    }
    (void)!write(fds[1], &best, sizeof best);
    // _exit skips the stdio flush, so report lines still buffered from the parent are not printed
    // a second time by the child.
    _exit(0);
  }
  // While the parent held its own write end open, the read below could never see end of file. With
  // it closed, a child that dies before writing ends the read, and best stays -1.
  close(fds[1]);
  double best = -1;
  (void)!read(fds[0], &best, sizeof best);
  close(fds[0]);
  int status = 0;
  rusage usage{};
  // wait4 returns the usage of this one child, where getrusage(RUSAGE_CHILDREN) would give the
  // largest of all children waited for so far.
  wait4(child, &status, 0, &usage);
  return {best, usage.ru_maxrss};
}

// The best of three runs, as for the readers, but each time includes starting the wc process,
// which weighs most on the small files.
double time_wc(const std::filesystem::path& file) {
  double best = 1e9;
  for (int k = 0; k < 3; ++k) {
    const std::string path = file.string();
    const char* argv[] = {"wc", "-l", path.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const auto start = Clock::now();
    const int spawned =
        posix_spawnp(&pid, "wc", &actions, nullptr, const_cast<char**>(argv), environ);
    // Destroyed before the result is checked, so the failure return does not leak the actions.
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    best = std::min(best, seconds_since(start));
  }
  return best;
}

void report(const char* what, long lines, const std::filesystem::path& file,
            const std::function<void()>& work) {
  // The readers go first, so their three passes have already read the file by the time wc is
  // timed.
  const auto [t, rss_kib] = measure(work);
  const double wc = time_wc(file);
  // File size is divided by 10^6, while ru_maxrss is in KiB on Linux, so dividing it by 1024 gives
  // MiB.
  std::printf("%-28s %9ld lines %7.1f MB  %8.3f s  wc -l %7.3f s  ratio %5.1f  peak RSS %6.1f MB\n",
              what, lines, std::filesystem::file_size(file) / 1e6, t, wc, t / wc, rss_kib / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path work =
      argc > 1 ? std::filesystem::path(argv[1])
               : std::filesystem::temp_directory_path() / "pelune-records-bench";
  std::filesystem::create_directories(work);
  // The readers are called without a path, so the environment has to lead them to the generated
  // logs. It is set before any fork, and the children inherit it.
  setenv("XDG_DATA_HOME", work.c_str(), 1);
  const auto dir = work / "com.pelune.breathing";
  std::filesystem::create_directories(dir);
  for (const long lines : {10'000L, 100'000L, 1'000'000L}) {
    generate_sessions(dir / "sessions.jsonl", lines);
    report("get_session_stats", lines, dir / "sessions.jsonl", [] { (void)get_session_stats(); });
    generate_events(dir / "events.jsonl", lines, 20);
    report("pss4_history (1 in 20)", lines, dir / "events.jsonl", [] { (void)pss4_history(); });
    // Overwrites the mixed log with one of check-ins only, so the two pss4_history rows compare
    // skipping most lines with using each one.
    generate_events(dir / "events.jsonl", lines, 1);
    report("pss4_history (every line)", lines, dir / "events.jsonl", [] { (void)pss4_history(); });
  }
  std::filesystem::remove_all(work);
  return 0;
}
