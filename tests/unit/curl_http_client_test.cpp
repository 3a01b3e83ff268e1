/*
 * Runs the curl client against an HTTP server in the same process, so requests cross a real
 * loopback socket. The server's handler stores each request under a mutex and the test thread
 * collects it with wait_for(); hold() keeps answers back to provoke a timeout. The last test
 * follows an event from append_event through the installed capture transport to the bytes the
 * server receives.
 */
#include "backends/curl/curl_http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "analytics/event_log.h"
#include "config/config.h"
#include "platform/fake/fake_clock.h"
#include "records_fixture.h"
#include "telemetry/capture.h"

namespace pelune {
namespace {

using namespace std::chrono_literals;

struct Received {
  std::string method, path, content_type, body;
};

// A loopback HTTP server on a free port that keeps what it receives.
class LoopbackServer {
 public:
  LoopbackServer() {
    auto keep = [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::unique_lock lock(mutex_);
        // The request is stored and announced before the handler waits, so wait_for() can see it
        // even while answers are held back.
        received_.push_back({req.method, req.path, req.get_header_value("Content-Type"), req.body});
        arrived_.notify_all();
        // Waiting gives up the mutex, which lets release() and wait_for() take it meanwhile.
        released_.wait(lock, [this] { return !hold_; });
      }
      res.status = req.path == "/missing" ? 404 : 200;
      res.set_content("answer", "text/plain");
    };
    server_.Post(".*", keep);
    server_.Get(".*", keep);
    // Binding comes before the thread starts, so port_ is final before origin() or the listener
    // uses it.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~LoopbackServer() {
    // A handler still held back would never finish, and stopping the server and joining its thread
    // would hang.
    release();
    server_.stop();
    thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void hold() {
    std::lock_guard lock(mutex_);
    hold_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    hold_ = false;
    released_.notify_all();
  }
  // Waits for the n-th request to arrive; the sender runs on a thread of its own.
  std::optional<Received> wait_for(std::size_t n) {
    // n counts from 1 over all requests since the server started. After 30 seconds without the
    // n-th, the answer is absent instead of the test hanging.
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, 30s, [&] { return received_.size() >= n; })) return std::nullopt;
    // The copy is made under the lock, because a later request may reallocate the vector.
    return received_[n - 1];
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_, released_;
  std::vector<Received> received_;
  bool hold_ = false;
};

HttpRequest request(std::string method, std::string url, std::string body = {}) {
  HttpRequest r;
  r.method = std::move(method);
  r.url = std::move(url);
  r.body = std::move(body);
  return r;
}

TEST(CurlHttpClient, PostsAndReadsTheAnswer) {
  LoopbackServer server;
  CurlHttpClient client;
  HttpRequest post = request("POST", server.origin() + "/x", "{\"a\":1}");
  post.headers = {{"Content-Type", "application/json"}};
  const auto answer = client.send(post);
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "answer");
  const auto got = server.wait_for(1);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->method, "POST");
  EXPECT_EQ(got->content_type, "application/json");
  EXPECT_EQ(got->body, "{\"a\":1}");
  // An HTTP error status is still an answer; only transport failures become errors.
  EXPECT_EQ(client.send(request("GET", server.origin() + "/missing"))->status, 404);
}

TEST(CurlHttpClient, TransportFailuresAreErrors) {
  CurlHttpClient client;
  LoopbackServer server;
  server.hold();  // answers nothing until released
  HttpRequest slow = request("GET", server.origin() + "/slow");
  // The handler is held without limit, so only the client's own timeout can end this request.
  slow.timeout = 300ms;
  const auto timed_out = client.send(slow);
  ASSERT_FALSE(timed_out.has_value());
  EXPECT_NE(timed_out.error().find("timed out"), std::string::npos) << timed_out.error();
  server.release();
  // libcurl itself can read file URLs, so the client has to refuse them.
  EXPECT_FALSE(client.send(request("GET", "file:///etc/passwd")).has_value());
  EXPECT_FALSE(client.send(request("GET", "http://127.0.0.1:1/")).has_value());
}

class CaptureOverLoopback : public testing::RecordsTest {};

TEST_F(CaptureOverLoopback, ServerReceivesTheExactCapture) {
  LoopbackServer server;
  PeluneConfig c;
  c.analytics_consent = true;
  c.analytics_id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  ASSERT_TRUE(save_config(c).has_value());
  FakeClock clock;
  // Consent and identifier are saved and the transport is installed before the event is appended,
  // because appending is what triggers the capture.
  install_capture_transport(CaptureTransport{
      std::make_shared<CurlHttpClient>(), {server.origin(), "phc_test"}, &clock, {}});
  ASSERT_TRUE(append_event(EVENT_REMINDER_FIRED, reminder_fired_meta(90, "calm", 12), clock));
  const auto got = server.wait_for(1);
  // The transport points to the local clock, so it is replaced before the clock goes out of scope.
  install_capture_transport(CaptureTransport{});
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->method, "POST");
  EXPECT_EQ(got->path, "/i/v0/e/");
  EXPECT_EQ(got->content_type, "application/json");
  // The label "calm" and the score 12 were given to the event but must not appear here; of its
  // meta only interval_min and snoozed are sent.
  EXPECT_EQ(got->body,
            R"({"api_key":"phc_test","distinct_id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
            R"("event":"reminder_fired","properties":{"$lib":"pelune","app_version":"0.3.0",)"
            R"("interval_min":90,"os":"linux","snoozed":false},)"
            R"("timestamp":"2026-03-02T10:00:00+00:00"})");
}

}  // namespace
}  // namespace pelune
