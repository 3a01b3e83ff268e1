#pragma once

#include "platform/http.h"

namespace pelune {

// HttpClient over libcurl: http and https only, servers verified against the system's
// certificate store, the request's timeout covering the whole transfer, no signals (safe on any
// thread). Every send uses a handle of its own, so one client serves many threads at once and
// no connection is reused between requests.
class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient();
  std::expected<HttpResponse, std::string> send(const HttpRequest& request) override;
};

}  // namespace pelune
