#pragma once

// Placeholder until the situational state lands; its owner replaces this file.
#include "app/shared.h"

namespace pelune {

struct SituationalState {};

struct SituationalStateHandle : Shared<SituationalState> {
  using Shared::Shared;
};

}  // namespace pelune
