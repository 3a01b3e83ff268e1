#pragma once

#include <optional>
#include <string>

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

// A claim of the day's first open that answered true: the day claimed, and the last opened date
// the configuration held before it.
struct FirstOpenClaim {
  std::string date;
  std::optional<std::string> previous_date;

  bool operator==(const FirstOpenClaim&) const = default;
};
// The claim of the showing on screen, until its greeting counts as seen: a page thrown away
// before then hands it back.
struct PendingFirstOpen : Shared<std::optional<FirstOpenClaim>> {
  using Shared::Shared;
};
// The onboarding's consent choice was made and its last step, mark_onboarded, has not run yet. A
// page thrown away in between must not leave the user to answer again.
struct OnboardingChoiceMade : Shared<bool> {
  using Shared::Shared;
};

struct SituationalState;  // situational/situational_state.h, which its readers include
struct SituationalStateHandle : Shared<SituationalState> {
  using Shared::Shared;
};

}  // namespace pelune
