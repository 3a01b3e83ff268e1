#pragma once

#include <mutex>
#include <vector>

#include "platform/http.h"
#include "telemetry/capture.h"

namespace pelune::testing {

// An HttpClient that keeps every request and answers 200.
class RecordingHttpClient final : public HttpClient {
 public:
  std::expected<HttpResponse, std::string> send(const HttpRequest& request) override {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    return HttpResponse{200, "{}"};
  }
  std::vector<HttpRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<HttpRequest> requests_;
};

// Installs a transport whose senders run at once on the caller's thread, so a test sees every
// capture as soon as the gate returns; removes it again at the end of the scope.
class InlineCaptures {
 public:
  explicit InlineCaptures(const Clock& clock,
                          CaptureSettings settings = {"http://127.0.0.1:9", "phc_test_key"})
      : client_(std::make_shared<RecordingHttpClient>()) {
    install_capture_transport(CaptureTransport{client_, std::move(settings), &clock,
                                               [](std::function<void()> task) { task(); }});
  }
  ~InlineCaptures() { install_capture_transport(CaptureTransport{}); }
  std::vector<HttpRequest> requests() const { return client_->requests(); }

 private:
  std::shared_ptr<RecordingHttpClient> client_;
};

}  // namespace pelune::testing
