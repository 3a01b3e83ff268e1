#include "telemetry/capture.h"

// Set by src/telemetry/CMakeLists.txt from the cache variables of the same names.
#ifndef PELUNE_ANALYTICS_ORIGIN
#define PELUNE_ANALYTICS_ORIGIN ""
#endif
#ifndef PELUNE_ANALYTICS_KEY
#define PELUNE_ANALYTICS_KEY ""
#endif

namespace pelune {

CaptureSettings build_capture_settings() {
  return CaptureSettings{PELUNE_ANALYTICS_ORIGIN, PELUNE_ANALYTICS_KEY};
}

}  // namespace pelune
