/*
 * Generates random UUID text with libuuid.
 */
#include "telemetry/uuid.h"

#include <uuid/uuid.h>

namespace pelune {

std::string random_uuid_v4() {
  uuid_t id;
  uuid_generate_random(id);
  // 36 characters and the terminating null.
  char text[37];
  uuid_unparse_lower(id, text);
  return text;
}

}  // namespace pelune
