#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "platform/http.h"

namespace pelune {

// A newer version the feed offers. `version` is written without the leading "v".
struct UpdateOffer {
  std::string version;
  std::optional<std::string> notes;
  bool operator==(const UpdateOffer&) const = default;
};

// nullopt: no update; an offer; or the error's display text.
using UpdateCheckResult = std::expected<std::optional<UpdateOffer>, std::string>;

// Asks the release feed once whether it offers a version newer than the running one.
class Updater {
 public:
  virtual ~Updater() = default;
  // Blocks until the feed has answered; called off the event loop.
  virtual UpdateCheckResult check() = 0;
};

// Makes one updater per check. Creating can fail (a bad setting); the text says why.
class UpdaterFactory {
 public:
  virtual ~UpdaterFactory() = default;
  virtual std::expected<std::unique_ptr<Updater>, std::string> create() = 0;
};

// The real updater: a GET of `endpoint` (an https URL of latest.json) through `http`, compared
// with `running_version`. Fails when the endpoint is not https or the version is no semantic
// version. `http` must outlive the updater and allow sends from several threads at once.
std::expected<std::unique_ptr<Updater>, std::string> make_feed_updater(HttpClient& http,
                                                                       std::string endpoint,
                                                                       std::string running_version);

// Creates a feed updater for every check from fixed settings.
class FeedUpdaterFactory final : public UpdaterFactory {
 public:
  FeedUpdaterFactory(HttpClient& http, std::string endpoint, std::string running_version)
      : http_(http), endpoint_(std::move(endpoint)), running_version_(std::move(running_version)) {}
  std::expected<std::unique_ptr<Updater>, std::string> create() override {
    return make_feed_updater(http_, endpoint_, running_version_);
  }

 private:
  HttpClient& http_;
  std::string endpoint_;
  std::string running_version_;
};

}  // namespace pelune
