/*
 * Sorts the program's events into those the page takes at once and those queued until subscribe
 * claims them by name.
 */
#include "bridge/page_events.h"

#include <utility>

namespace pelune {

bool PageEvents::admit(std::string_view event, const nlohmann::json& payload) {
  if (subscribed_.contains(event)) return true;
  held_.push_back(PageEvent{std::string(event), payload});
  // The new event is already in, so a 17th pushes out the oldest, whatever its name.
  if (held_.size() > MAX_HELD) held_.pop_front();
  return false;
}

std::vector<PageEvent> PageEvents::subscribe(std::string_view event) {
  subscribed_.emplace(event);
  std::vector<PageEvent> released;
  std::deque<PageEvent> waiting;
  // One pass splits the queue, so both parts keep their order.
  for (PageEvent& held : std::exchange(held_, {})) {
    if (held.event == event)
      released.push_back(std::move(held));
    else
      waiting.push_back(std::move(held));
  }
  held_ = std::move(waiting);
  return released;
}

void PageEvents::page_started() { subscribed_.clear(); }

}  // namespace pelune
