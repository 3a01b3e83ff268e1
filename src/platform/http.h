#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace pelune {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Limit for the whole request, connection included.
  std::chrono::milliseconds timeout{10000};
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// A blocking HTTP(S) client that verifies servers against the system's certificate store.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // An error text when no HTTP answer arrived (connection, TLS, timeout).
  virtual std::expected<HttpResponse, std::string> send(const HttpRequest& request) = 0;
};

}  // namespace pelune
