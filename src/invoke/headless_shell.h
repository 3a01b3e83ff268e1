#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/notifier.h"
#include "platform/shell.h"

namespace pelune {

// A shell without windows or event loop: window requests find no window "main", events have no
// web view to go to and nothing can be posted.
class HeadlessShell final : public Shell {
 public:
  PanelWindow* window(std::string_view) override { return nullptr; }
  void emit(std::string_view, const nlohmann::json&) override {}
  bool post_to_main(std::function<void()>) override { return false; }
  void exit(int) override {}
};

// Used when there is no session bus to reach a notification server.
class DroppingNotifier final : public Notifier {
 public:
  void show(const std::string&, const std::string&) override {}
};

}  // namespace pelune
