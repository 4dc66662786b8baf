// The --epsg option: a code that names a coordinate reference system.
#pragma once

#include <string>

#include "Stop.h"

namespace tarn::tool {

// 0 (none) or a code in the EPSG range (1024 .. 32767); anything else stops.
inline void check_epsg(int epsg) {
  if (epsg == 0 || (epsg >= 1024 && epsg <= 32767)) return;
  throw Stop(StopKind::Input, Channel::Messages,
             " --epsg " + std::to_string(epsg) + " is not an EPSG code (expected 1024 .. 32767, e.g. 32616)");
}

}  // namespace tarn::tool
