#pragma once

#include <functional>

#include "platform/tray.h"

namespace pelune {

// A tray icon backend that can tell when its host shows the icon.
class TrayBackend : public TrayHost {
 public:
  // Runs fn on the main loop once the host shows the icon (at once if it does). Only after
  // create_tray_icon; the host showing it again runs it again.
  virtual void when_shown(std::function<void()> fn) = 0;
};

}  // namespace pelune
