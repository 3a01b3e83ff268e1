#pragma once

#include <string_view>

namespace pelune {

// The panel window. Only these values differ from a plain shell window; everything else keeps the
// toolkit's default (no position: the panel is placed before each showing).
struct WindowSettings {
  std::string_view label = "main";
  std::string_view page = "index.html";  // served as INDEX_KEY
  std::string_view title = "Pelune";
  double width = 460;   // logical pixels (PANEL_WIDTH)
  double height = 640;  // logical pixels (PANEL_HEIGHT)
  bool resizable = false;
  // Window and web view paint no background: an RGBA visual and a transparent view background.
  bool transparent = true;
  bool visible = false;
  bool decorations = false;
  bool always_on_top = true;
  bool skip_taskbar = false;  // keeps its taskbar entry while shown
  bool shadow = true;
};

}  // namespace pelune
