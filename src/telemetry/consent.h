#pragma once

#include <expected>
#include <optional>
#include <string>

namespace pelune {

// Stores the user's analytics choice; the first opt-in also makes the installation's
// analytics_id, which later opt-outs and opt-ins keep.
std::expected<void, std::string> set_analytics_consent(bool granted);

// The stored choice; absent when never made or the configuration is unreadable.
std::optional<bool> analytics_consent_status();

}  // namespace pelune
