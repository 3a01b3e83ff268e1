#pragma once

#include <expected>
#include <string>
#include <vector>

#include "platform/shortcut.h"

// Xlib's Display, declared so that callers need not include Xlib.
typedef struct _XDisplay Display;

namespace pelune {

// The global shortcut service on X11: passive key grabs on the root window of GDK's display.
// Key events arrive through a GDK filter, so the handler runs on the GTK main loop.
class X11GlobalShortcuts final : public GlobalShortcuts {
 public:
  // Uses GDK's default display; GTK must be initialised.
  X11GlobalShortcuts();
  ~X11GlobalShortcuts() override;
  X11GlobalShortcuts(const X11GlobalShortcuts&) = delete;
  X11GlobalShortcuts& operator=(const X11GlobalShortcuts&) = delete;

  void set_handler(ShortcutHandler handler) override { handler_ = std::move(handler); }
  // Grabs the combination whatever the state of Caps Lock and Num Lock. The error text when the
  // X server refuses the grab (another client holds it) or the key has no key code.
  std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) override;

 private:
  struct Grab {
    Shortcut shortcut;
    unsigned keycode;
    unsigned mask;
    bool held = false;
  };
  // Answers whether the key event belonged to a grab.
  bool on_key(bool press, unsigned keycode, unsigned state);
  unsigned num_lock_mask() const;
  friend struct X11HotkeyFilter;

  Display* display_ = nullptr;
  unsigned long root_ = 0;
  ShortcutHandler handler_;
  std::vector<Grab> grabs_;
};

}  // namespace pelune
