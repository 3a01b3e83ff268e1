#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

namespace pelune {

// A set of modifier keys as bits.
// (Not MOD_*: the Windows headers define those as macros.)
enum ModifierBit : std::uint32_t {
  MODIFIER_SHIFT = 1u << 0,
  MODIFIER_CONTROL = 1u << 1,
  MODIFIER_ALT = 1u << 2,
  MODIFIER_SUPER = 1u << 3,
};

// A system-wide key combination. `key` is the key's upper-case letter or digit ('A'..'Z',
// '0'..'9'); the backend maps it to the keyboard's key. The id is derived from the other two, so
// equal combinations have equal ids.
struct Shortcut {
  std::uint32_t modifiers = 0;
  char key = 0;
  std::uint32_t id = 0;

  constexpr Shortcut() = default;
  constexpr Shortcut(std::uint32_t mods, char k)
      : modifiers(mods), key(k), id((mods << 8) | static_cast<unsigned char>(k)) {}
  bool operator==(const Shortcut&) const = default;
};

enum class ShortcutState { Pressed, Released };

// Called on the event-loop thread with the combination that fired. Holding the keys down gives
// one Pressed (no auto-repeat), letting go one Released.
using ShortcutHandler = std::function<void(const Shortcut&, ShortcutState)>;

// The global shortcut service. It starts with no combination registered.
class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;
  // Set once at start-up, before anything is registered.
  virtual void set_handler(ShortcutHandler handler) = 0;
  // An error text when the combination cannot be grabbed (for one, another client holds it).
  virtual std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) = 0;
  // A service that hears only later whether a registration took (a desktop portal answers
  // asynchronously) reports its failure here, at most once per registration, on the event-loop
  // thread. Set before register_shortcut; the others never call it.
  virtual void set_late_failure_handler(std::function<void(const std::string&)> handler) {
    (void)handler;
  }
};

}  // namespace pelune
