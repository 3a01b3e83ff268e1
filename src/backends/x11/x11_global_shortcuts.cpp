/*
 * Turns key grabs on the X root window into Pressed and Released calls to one handler. The
 * constructor takes the X connection of GDK's default display and installs an event filter;
 * registering a shortcut grabs its key in four lock-key variants and records it in grabs_. Key
 * events then go from the filter to on_key, which looks the key code up in grabs_ and keeps a held
 * flag for each grab. Without an X11 display, display_ stays null, registration returns an error
 * and the destructor does nothing.
 */
#include "backends/x11/x11_global_shortcuts.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace pelune {

namespace {

// Lock bits are left out so that they cannot spoil the comparison in on_key: Ctrl+Shift with Num
// Lock on Mod2 gives state 21, which masks down to 5, the grab's own mask.
constexpr unsigned RELEVANT_MASKS = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

unsigned mask_of(std::uint32_t modifiers) {
  return ((modifiers & MODIFIER_CONTROL) ? ControlMask : 0u) |
         ((modifiers & MODIFIER_ALT) ? Mod1Mask : 0u) |
         ((modifiers & MODIFIER_SHIFT) ? ShiftMask : 0u) |
         ((modifiers & MODIFIER_SUPER) ? Mod4Mask : 0u);
}

GdkWindow* root_window() { return gdk_get_default_root_window(); }

}  // namespace

struct X11HotkeyFilter {
  static GdkFilterReturn run(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    const XEvent* ev = static_cast<const XEvent*>(xevent);
    if (ev->type != KeyPress && ev->type != KeyRelease) return GDK_FILTER_CONTINUE;
    const bool ours = static_cast<X11GlobalShortcuts*>(self)->on_key(
        ev->type == KeyPress, ev->xkey.keycode, ev->xkey.state);
    return ours ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
  }
};

X11GlobalShortcuts::X11GlobalShortcuts() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  display_ = GDK_DISPLAY_XDISPLAY(display);
  root_ = DefaultRootWindow(display_);
  // Held keys then repeat as presses without releases in between, which a flag can swallow.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display_, True, &supported);
  gdk_window_add_filter(root_window(), &X11HotkeyFilter::run, this);
}

X11GlobalShortcuts::~X11GlobalShortcuts() {
  if (!display_) return;
  // The filter holds a bare this, so it must go before the object does; GDK finds it by the same
  // function and data pair.
  gdk_window_remove_filter(root_window(), &X11HotkeyFilter::run, this);
  const unsigned locks[] = {0, LockMask, num_lock_mask(), LockMask | num_lock_mask()};
  for (const Grab& g : grabs_) {
    for (unsigned lock : locks)
      XUngrabKey(display_, static_cast<int>(g.keycode), g.mask | lock, root_);
  }
}

unsigned X11GlobalShortcuts::num_lock_mask() const {
  unsigned mask = 0;
  const KeyCode num_lock = XKeysymToKeycode(display_, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display_);
  if (!map) return Mod2Mask;
  // Each of the eight rows stands for one modifier bit: Num Lock in row 4 gives 1 << 4, which is
  // Mod2Mask. Unused slots hold 0, so a key code of 0 must not be searched for.
  for (int mod = 0; mod < 8 && num_lock != 0; ++mod) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      if (map->modifiermap[mod * map->max_keypermod + k] == num_lock) mask = 1u << mod;
    }
  }
  XFreeModifiermap(map);
  return mask ? mask : Mod2Mask;
}

std::expected<void, std::string> X11GlobalShortcuts::register_shortcut(const Shortcut& shortcut) {
  if (!display_) return std::unexpected(std::string("no X11 display"));
  const std::string key(1, shortcut.key);
  const KeySym sym = XStringToKeysym(key.c_str());
  const KeyCode keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
  if (keycode == 0) return std::unexpected("no key code for the key " + key);
  const unsigned mask = mask_of(shortcut.modifiers);
  const unsigned num_lock = num_lock_mask();
  // A grab matches the modifier state exactly, so each combination of the two locks needs its own.
  const unsigned locks[] = {0, LockMask, num_lock, LockMask | num_lock};

  GdkDisplay* gdk_display = gdk_display_get_default();
  // Grab errors arrive asynchronously. The trap keeps them from ending the process, and popping it
  // syncs with the server, so a refusal is known before the grab is recorded.
  gdk_x11_display_error_trap_push(gdk_display);
  for (unsigned lock : locks) {
    XGrabKey(display_, keycode, mask | lock, root_, False, GrabModeAsync, GrabModeAsync);
  }
  const int error = gdk_x11_display_error_trap_pop(gdk_display);
  if (error != 0) {
    // Leave no half-made grab behind (the variants that did succeed).
    gdk_x11_display_error_trap_push(gdk_display);
    for (unsigned lock : locks) XUngrabKey(display_, keycode, mask | lock, root_);
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
    char text[256] = {};
    XGetErrorText(display_, error, text, sizeof text);
    if (error == BadAccess) {
      return std::unexpected("the key combination is already grabbed by another client (" +
                             std::string(text) + ")");
    }
    return std::unexpected("XGrabKey failed (" + std::string(text) + ")");
  }
  grabs_.push_back(Grab{shortcut, keycode, mask});
  return {};
}

bool X11GlobalShortcuts::on_key(bool press, unsigned keycode, unsigned state) {
  for (Grab& g : grabs_) {
    if (keycode != g.keycode) continue;
    if (press) {
      if ((state & RELEVANT_MASKS) != g.mask || g.held) return true;
      g.held = true;
      if (handler_) handler_(g.shortcut, ShortcutState::Pressed);
    } else if (g.held) {
      // Modifiers are not compared on release: letting go of Ctrl before the key must still end
      // the hold.
      g.held = false;
      if (handler_) handler_(g.shortcut, ShortcutState::Released);
    }
    return true;
  }
  return false;
}

}  // namespace pelune
