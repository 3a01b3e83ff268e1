#pragma once

#include "platform/clock.h"
#include "situational/situational_state.h"

namespace pelune {

// Derives the four scored fields from the activity fields. The caller holds the record's lock.
void recompute_situational_score(SituationalState& state, const Clock& clock = system_clock());

}  // namespace pelune
