/*
 * Checks a GInputStream laid over an AssetReader: its bytes, the thread that decodes, errors,
 * cancellation and pace. The stream takes ownership of a stub reader, and each test drops the
 * stream with g_object_unref(). AsyncDrain drives the asynchronous tests: start() requests a read,
 * on_read() collects the result and either starts the next read or quits the main loop, and run()
 * returns once the loop has quit. Only one read is pending at a time, which lets them all share
 * one buffer.
 */
#include "backends/gtk/asset_input_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace pelune {
namespace {

// Hands out the text a few bytes a read, notes whether any read ran on the main thread, and
// fails at `fail_at` reads when asked.
class ProbeReader final : public AssetReader {
 public:
  // on_main is held by reference, so the flag must outlive the stream that owns this reader. It is
  // atomic because reads may run on another thread. The default fail_at of -1 never matches, as
  // reads_ counts up from 0.
  ProbeReader(std::string text, std::thread::id main, std::atomic<bool>& on_main, int fail_at = -1)
      : text_(std::move(text)), main_(main), on_main_(on_main), fail_at_(fail_at) {}
  std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) override {
    if (std::this_thread::get_id() == main_) on_main_ = true;
    // Compares the count before raising it, so fail_at is a zero-based index: 2 lets two reads
    // through and fails the third.
    if (reads_++ == fail_at_) return std::unexpected(std::string("could not decompress asset /x"));
    // Caps a read at five bytes, fewer than AsyncDrain's eight, so the stream has to cope with
    // short reads. At the end of the text n is 0, which signals the end.
    const std::size_t n = std::min({out.size(), text_.size() - at_, std::size_t{5}});
    std::copy_n(text_.begin() + static_cast<std::ptrdiff_t>(at_), n, out.begin());
    at_ += n;
    return n;
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
  std::thread::id main_;
  std::atomic<bool>& on_main_;
  int fail_at_;
  int reads_ = 0;
};

// Reads a stream to its end the way the web view does: one asynchronous read at a time from the
// main loop, each started from the previous one's callback.
struct AsyncDrain {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(8);
  std::string got;
  std::string error;

  static void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<AsyncDrain*>(data);
    GError* err = nullptr;
    const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &err);
    if (n < 0) {
      self->error = err->message;
      g_error_free(err);
    } else if (n > 0) {
      // Takes only the n bytes of this read; the rest of the buffer may be left over from an
      // earlier one.
      self->got.append(self->buffer.begin(), self->buffer.begin() + n);
      self->start(G_INPUT_STREAM(source));
      return;
    }
    // Reached at the end of the stream (n is 0) and after an error, so run() returns in both
    // cases.
    g_main_loop_quit(self->loop);
  }
  void start(GInputStream* stream) {
    // The buffer and this object must stay in place until the callback has run; run() ensures it
    // by blocking in the loop.
    g_input_stream_read_async(stream, buffer.data(), buffer.size(), G_PRIORITY_DEFAULT, nullptr,
                              on_read, this);
  }
  void run(GInputStream* stream) {
    // Starting before the loop runs is fine: the callback is dispatched by the loop, so it cannot
    // quit it too early.
    start(stream);
    g_main_loop_run(loop);
  }
  ~AsyncDrain() { g_main_loop_unref(loop); }
};

TEST(AssetInputStream, AsynchronousReadsGiveTheBytesAndDecodeOffTheMainThread) {
  const std::string text = "RIFF....WAVEfmt a track of some length, read in pieces";
  std::atomic<bool> on_main = false;
  GInputStream* stream = asset_input_stream_new(
      std::make_unique<ProbeReader>(text, std::this_thread::get_id(), on_main));
  AsyncDrain drain;
  drain.run(stream);
  EXPECT_EQ(drain.error, "");
  EXPECT_EQ(drain.got, text);
  EXPECT_FALSE(on_main) << "a read decoded on the main loop's thread";
  g_object_unref(stream);
}

TEST(AssetInputStream, ADecodeErrorEndsTheReadWithItsText) {
  std::atomic<bool> on_main = false;
  GInputStream* stream = asset_input_stream_new(
      std::make_unique<ProbeReader>("0123456789abcdef", std::this_thread::get_id(), on_main, 2));
  AsyncDrain drain;
  drain.run(stream);
  // Two reads of five bytes succeed before the third fails, and what they delivered is kept.
  EXPECT_EQ(drain.got, "0123456789");
  EXPECT_EQ(drain.error, "could not decompress asset /x");
  g_object_unref(stream);
}

TEST(AssetInputStream, ACancelledReadFailsAsCancelled) {
  std::atomic<bool> on_main = false;
  GInputStream* stream = asset_input_stream_new(
      std::make_unique<ProbeReader>("0123456789", std::this_thread::get_id(), on_main));
  GCancellable* cancel = g_cancellable_new();
  // Cancelled before the read begins, so the outcome does not depend on timing.
  g_cancellable_cancel(cancel);
  char buffer[4];
  GError* err = nullptr;
  EXPECT_EQ(g_input_stream_read(stream, buffer, sizeof buffer, cancel, &err), -1);
  ASSERT_NE(err, nullptr);
  EXPECT_TRUE(g_error_matches(err, G_IO_ERROR, G_IO_ERROR_CANCELLED));
  g_error_free(err);
  g_object_unref(cancel);
  g_object_unref(stream);
}

// Fills every read whole, `size` bytes in all.
class FillReader final : public AssetReader {
 public:
  // Never returns a short read before its last bytes, so the number of reads follows from the
  // buffer size alone.
  explicit FillReader(std::size_t size) : left_(size) {}
  std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) override {
    const std::size_t n = std::min(out.size(), left_);
    std::fill_n(out.begin(), n, std::uint8_t{'x'});
    left_ -= n;
    return n;
  }

 private:
  std::size_t left_;
};

TEST(AssetInputStream, APacedStreamHandsOutNoFasterThanItsPace) {
  // 64 KiB in 8 KiB reads at 1 MB/s: the first read is due at once, the last 57 344 bytes later.
  constexpr std::size_t size = 64 * 1024;
  GInputStream* stream = asset_input_stream_new(std::make_unique<FillReader>(size), 1'000'000);
  AsyncDrain drain;
  // With 8 KiB buffers the text takes eight full reads. The last is due after 7 * 8192 = 57 344
  // bytes, which at 1 000 000 bytes a second is 57 344 microseconds.
  drain.buffer = std::vector<std::uint8_t>(8 * 1024);
  const gint64 start = g_get_monotonic_time();
  drain.run(stream);
  const gint64 took_us = g_get_monotonic_time() - start;
  EXPECT_EQ(drain.error, "");
  EXPECT_EQ(drain.got, std::string(size, 'x'));
  // Only a lower bound, so a slow machine cannot fail the test.
  EXPECT_GE(took_us, 57'344) << "the reads came faster than 1 MB/s";
  g_object_unref(stream);
}

}  // namespace
}  // namespace pelune
