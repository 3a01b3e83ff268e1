#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bridge_answer.h"

namespace pelune {

// Which events the page has subscribed to, and the events that wait for a subscription: the
// first showing usually comes before the page has loaded and run its subscriptions. Used on the
// main loop only.
class PageEvents {
 public:
  // Only the newest few wait.
  static constexpr std::size_t MAX_HELD = 16;

  // Whether the page takes `event` now; when it does not, the event is held for the
  // subscription to come.
  bool admit(std::string_view event, const nlohmann::json& payload);
  // The page subscribed to `event`: the events held for it, oldest first, now to be sent.
  std::vector<PageEvent> subscribe(std::string_view event);
  // A page starts loading: it has no subscriptions yet. Held events wait for its own.
  void page_started();

 private:
  std::set<std::string, std::less<>> subscribed_;
  std::deque<PageEvent> held_;
};

}  // namespace pelune
