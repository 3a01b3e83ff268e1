/*
 * Asks a release feed over HTTP for its release and offers it when it ranks above the running
 * version. The factory function checks the endpoint and parses the running version before an
 * updater exists. A check then judges the HTTP status first, the document second and the version
 * order last.
 */
#include <nlohmann/json.hpp>

#include "updater/semver.h"
#include "updater/updater.h"

namespace pelune {

namespace {

class FeedUpdater final : public Updater {
 public:
  FeedUpdater(HttpClient& http, std::string endpoint, SemVer running)
      : http_(http), endpoint_(std::move(endpoint)), running_(std::move(running)) {}

  UpdateCheckResult check() override {
    HttpRequest request;
    request.url = endpoint_;
    request.headers.emplace_back("Accept", "application/json");
    auto response = http_.send(request);
    if (!response) return std::unexpected(response.error());
    // 204 means there is no update; it has to be caught before the 2xx range, whose body is
    // parsed.
    if (response->status == 204) return std::nullopt;
    if (response->status < 200 || response->status > 299) {
      return std::unexpected("the update feed answered with HTTP status " +
                             std::to_string(response->status));
    }
    return read_release(response->body);
  }

 private:
  UpdateCheckResult read_release(const std::string& body) const {
    // With exceptions turned off, malformed JSON comes back as a discarded value instead of
    // throwing.
    const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
      return std::unexpected(std::string("the update feed's answer is not a release document"));
    }
    const auto version_field = doc.find("version");
    if (version_field == doc.end() || !version_field->is_string()) {
      return std::unexpected(std::string("the release document has no version"));
    }
    auto offered = parse_feed_version(version_field->get<std::string>());
    if (!offered)
      return std::unexpected("the release document's version is invalid: " + offered.error());

    std::optional<std::string> notes;
    if (const auto n = doc.find("notes"); n != doc.end() && !n->is_null()) {
      if (!n->is_string()) return std::unexpected(std::string("the release notes are not text"));
      notes = n->get<std::string>();
    }
    // Checked before the versions are compared, so a document without a download is an error even
    // when it offers nothing newer.
    if (!has_download(doc)) {
      return std::unexpected(
          std::string("the release document has neither platforms nor url and signature"));
    }
    // Equal precedence is no update: 1.2.0+5 against a running 1.2.0 gives nullopt, because build
    // metadata does not count.
    if (semver_precedence(*offered, running_) != std::strong_ordering::greater) return std::nullopt;
    return UpdateOffer{to_string(*offered), std::move(notes)};
  }

  static bool has_download(const nlohmann::json& doc) {
    // When "platforms" is present it alone decides, and url and signature are not consulted.
    if (const auto p = doc.find("platforms"); p != doc.end()) return p->is_object();
    const auto url = doc.find("url");
    const auto signature = doc.find("signature");
    return url != doc.end() && url->is_string() && signature != doc.end() && signature->is_string();
  }

  HttpClient& http_;
  std::string endpoint_;
  SemVer running_;
};

}  // namespace

std::expected<std::unique_ptr<Updater>, std::string> make_feed_updater(
    HttpClient& http, std::string endpoint, std::string running_version) {
  if (!endpoint.starts_with("https://") || endpoint.size() == 8) {
    return std::unexpected("the update endpoint is not an https address: \"" + endpoint + "\"");
  }
  auto running = parse_semver(running_version);
  if (!running) return std::unexpected("the running version is invalid: " + running.error());
  return std::make_unique<FeedUpdater>(http, std::move(endpoint), std::move(*running));
}

}  // namespace pelune
