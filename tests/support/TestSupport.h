#pragma once

#include "RegionalSettings.h"

#include <QString>

namespace TestSupport {
// Czech and English regional settings pinned for tests.
RegionalSettings czech();
RegionalSettings english();
} // namespace TestSupport
