#pragma once

#include <optional>

#include "base/shared.h"
#include "platform/clock.h"
#include "platform/geometry.h"

namespace pelune {

// The shell's shared values, each a distinct handle type over its own lock.
struct LastSessionTime : Shared<MonoInstant> {
  using Shared::Shared;
};
struct SnoozedUntil : Shared<std::optional<MonoInstant>> {
  using Shared::Shared;
};
struct TrayRect : Shared<std::optional<Rect>> {
  using Shared::Shared;
};
struct SessionActive : Shared<bool> {
  using Shared::Shared;
};
struct LastTrayToggle : Shared<std::optional<MonoInstant>> {
  using Shared::Shared;
};

struct SituationalState;  // situational/situational_state.h, which its readers include
struct SituationalStateHandle : Shared<SituationalState> {
  using Shared::Shared;
};

}  // namespace pelune
