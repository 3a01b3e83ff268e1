#pragma once

#include <functional>

namespace pelune {

// What happened to a window, as far as the core cares. Backends map every other native event
// they choose to forward to Other.
enum class WindowEventKind {
  FocusLost,
  FocusGained,
  CloseRequested,
  Moved,
  Resized,
  Other,
};

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::Other;
  bool operator==(const WindowEvent&) const = default;
};

// Called on the event-loop thread, once per event.
using WindowEventHandler = std::function<void(const WindowEvent&)>;

}  // namespace pelune
