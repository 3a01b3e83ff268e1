#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

// Plain X11 types only through forward declarations: callers need not include Xlib.
typedef struct _XDisplay Display;

namespace pelune {

// Modifier set of a hot key, independent of X11's masks.
struct HotkeyModifiers {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
};

// System-wide hot keys as passive key grabs on the root window of GDK's display. Key events
// arrive through a GDK filter, so handlers run on the GTK main loop.
class X11HotkeyService {
 public:
  // pressed: true for the first press, false for the release; a held key repeats nothing.
  using Handler = std::function<void(bool pressed)>;

  // Uses GDK's default display; GTK must be initialised.
  X11HotkeyService();
  ~X11HotkeyService();
  X11HotkeyService(const X11HotkeyService&) = delete;
  X11HotkeyService& operator=(const X11HotkeyService&) = delete;

  // Grabs the key (an X keysym name such as "N") with exactly these modifiers, whatever the
  // state of Caps Lock and Num Lock. The error text when the grab is refused (another client
  // holds the combination) or the key is unknown.
  std::expected<void, std::string> grab(HotkeyModifiers modifiers, const std::string& key,
                                        Handler handler);

 private:
  struct Grab {
    unsigned keycode;
    unsigned mask;
    Handler handler;
    bool held = false;
  };
  // Answers whether the key event belonged to a grab.
  bool on_key(bool press, unsigned keycode, unsigned state);
  friend struct X11HotkeyFilter;
  unsigned num_lock_mask() const;

  Display* display_ = nullptr;
  unsigned long root_ = 0;
  std::vector<Grab> grabs_;
};

}  // namespace pelune
