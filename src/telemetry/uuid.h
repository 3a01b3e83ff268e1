#pragma once

#include <string>

namespace pelune {

// A random (version 4) UUID in hyphenated lower-case text, 36 characters.
std::string random_uuid_v4();

}  // namespace pelune
