/*
 * Checks the X11 activity probe against a running X server, and the process image lookup against
 * real processes. The idle tests press a key through xdotool and compare readings taken over real
 * time. The foreground tests write the properties that lead the probe from active window to pid to
 * executable, then break that chain one link at a time. The image tests run copies of sleep whose
 * paths sit at the edge of the buffer.
 */
#include <gtest/gtest.h>
// After gtest: Xlib defines None as a macro.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "backends/x11/process_image.h"
#include "backends/x11/x11_activity_probe.h"

extern char** environ;

namespace pelune {
namespace {

namespace fs = std::filesystem;

// The real server's idle clock runs on real time; there is nothing to fake here.
void wait_real(std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }

TEST(X11Idle, GrowsWithoutInputAndDropsAfterAKeyPress) {
  X11ActivityProbe probe;
  ASSERT_EQ(std::system("xdotool key shift"), 0);
  const auto first = probe.idle_milliseconds();
  ASSERT_TRUE(first.has_value());
  wait_real(std::chrono::milliseconds(1500));
  const auto later = probe.idle_milliseconds();
  ASSERT_TRUE(later.has_value());
  // The wait lasts at least 1500 ms; asking for only 1000 leaves slack for timer granularity.
  EXPECT_GE(*later, *first + 1000);

  ASSERT_EQ(std::system("xdotool key shift"), 0);
  const auto after_key = probe.idle_milliseconds();
  ASSERT_TRUE(after_key.has_value());
  EXPECT_LT(*after_key, *later);
  EXPECT_LT(*after_key, 1000u);

  // The tick pair carries the same idle time through the samplers' 32-bit difference.
  wait_real(std::chrono::milliseconds(1200));
  const auto ticks = probe.input_ticks();
  ASSERT_TRUE(ticks.has_value());
  // Unsigned subtraction stays right when the tick counter wraps: now = 5 and last_input =
  // 4294967290 give 11.
  const std::uint32_t idle = ticks->now - ticks->last_input;
  EXPECT_GE(idle, 1000u);
  // A swapped pair would wrap to a value near 2^32, which this upper bound catches.
  EXPECT_LT(idle, 60'000u);
}

// A connection that cannot be opened shows up as empty answers from the queries, not as a failure
// to construct the probe.
TEST(X11Idle, NoDisplayIsAFailedQuery) {
  X11ActivityProbe probe(":65000");
  EXPECT_FALSE(probe.input_ticks().has_value());
  EXPECT_FALSE(probe.foreground_image_path().has_value());
}

// A client that plays window manager: it owns a window and publishes _NET_ACTIVE_WINDOW.
class ForegroundChain : public testing::Test {
 protected:
  void SetUp() override {
    d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    root = DefaultRootWindow(d);
    active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    wm_pid = XInternAtom(d, "_NET_WM_PID", False);
    window = XCreateSimpleWindow(d, root, 0, 0, 100, 100, 0, 0, 0);
  }
  void TearDown() override {
    // gtest runs TearDown even after a fatal failure in SetUp, so the display may still be null
    // here.
    if (d) XCloseDisplay(d);
  }
  void set_active(unsigned long w) {
    // Xlib takes format 32 data as an array of longs, even where long has 64 bits, hence the
    // unsigned long parameter.
    XChangeProperty(d, root, active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&w), 1);
    // Xlib buffers requests; XSync waits until the server has handled them, so the probe's next
    // query sees the new value.
    XSync(d, False);
  }
  void set_pid(unsigned long pid) {
    XChangeProperty(d, window, wm_pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XSync(d, False);
  }

  Display* d = nullptr;
  Window root = 0, window = 0;
  Atom active = 0, wm_pid = 0;
  X11ActivityProbe probe;
};

TEST_F(ForegroundChain, ActiveWindowPidGivesTheExecutable) {
  set_pid(static_cast<unsigned long>(getpid()));
  set_active(window);
  const auto path = probe.foreground_image_path();
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(fs::path(*path), fs::canonical("/proc/self/exe"));
}

TEST_F(ForegroundChain, AnyMissingLinkGivesNoName) {
  // A root window property outlives the client that set it, so an earlier test may have left one
  // behind.
  XDeleteProperty(d, root, active);
  XSync(d, False);
  EXPECT_FALSE(probe.foreground_image_path().has_value()) << "no active window";

  set_active(window);
  EXPECT_FALSE(probe.foreground_image_path().has_value()) << "window without a pid";

  set_pid(0);
  EXPECT_FALSE(probe.foreground_image_path().has_value()) << "pid 0";

  // This fits the property's 32 unsigned bits but lies above Linux's pid limit; read as a signed
  // 32-bit number it would be -294967296.
  set_pid(4'000'000'000UL);
  EXPECT_FALSE(probe.foreground_image_path().has_value()) << "no such process";

  // A destroyed window must not take the process down through Xlib's error handler.
  set_pid(static_cast<unsigned long>(getpid()));
  XDestroyWindow(d, window);
  XSync(d, False);
  EXPECT_FALSE(probe.foreground_image_path().has_value()) << "destroyed window";
  EXPECT_TRUE(probe.input_ticks().has_value()) << "the connection survives the error";
}

// Starts a copy of sleep(1) under the given path and answers its image path.
std::optional<std::string> image_path_of_copy(const fs::path& exe) {
  fs::copy_file("/bin/sleep", exe, fs::copy_options::overwrite_existing);
  fs::permissions(exe, fs::perms::owner_all);
  pid_t pid = 0;
  std::string exe_text = exe.string();
  char arg[] = "30";
  char* argv[] = {exe_text.data(), arg, nullptr};
  // This text matches no expected path, so a failed spawn fails either caller; nullopt would pass
  // as the too-long result.
  if (posix_spawn(&pid, exe_text.c_str(), nullptr, nullptr, argv, environ) != 0) return "spawn";
  // The link points at the new image only once exec has happened.
  std::optional<std::string> path;
  // Until exec, the child still shows this test's own binary. The loop polls for at most about a
  // second and also stops on an empty answer.
  for (int i = 0; i < 200; ++i) {
    path = process_image_path(pid);
    if (!path || *path != fs::canonical("/proc/self/exe").string()) break;
    wait_real(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // The file must stay until the path is read, since Linux appends " (deleted)" to the link of an
  // unlinked image.
  fs::remove(exe);
  return path;
}

TEST(ProcessImage, PathMustFitTheBuffer) {
  char base_template[] = "/tmp/pelune-image-XXXXXX";
  ASSERT_NE(mkdtemp(base_template), nullptr);
  const fs::path base = fs::canonical(base_template);
  // Leaves out the terminating NUL and the slash. With a 24-character base, room is
  // IMAGE_PATH_BUFFER - 26, and the full path has 24 + 1 + room = IMAGE_PATH_BUFFER - 1
  // characters.
  const std::size_t room = IMAGE_PATH_BUFFER - 1 - base.string().size() - 1;

  const fs::path fits = base / std::string(room, 'a');
  ASSERT_EQ(fits.string().size(), IMAGE_PATH_BUFFER - 1);
  EXPECT_EQ(image_path_of_copy(fits), fits.string());

  // One character more makes the path exactly IMAGE_PATH_BUFFER long, leaving no place for the
  // NUL; the lookup must answer nothing rather than a cut path.
  const fs::path too_long = base / std::string(room + 1, 'b');
  EXPECT_EQ(image_path_of_copy(too_long), std::nullopt);
  fs::remove_all(base);
}

TEST(ProcessImage, NoSuchProcess) {
  EXPECT_EQ(process_image_path(0), std::nullopt);
  EXPECT_EQ(process_image_path(-5), std::nullopt);
  EXPECT_EQ(process_image_path(4'000'000'000L), std::nullopt);
}

}  // namespace
}  // namespace pelune
