#pragma once

#include "database/ColumnTable.h"

// The process's own memory, for the benchmarks that report what a step adds (Linux).
namespace ProcessMemory {

// A line of /proc/self/status in bytes: "VmRSS", "VmHWM".
long long statusBytes(const char *key);
// Starts a new peak (VmHWM) from the current resident size.
void resetPeak();
// Bytes of the values themselves: numbers at their width, strings at their real length.
long long valueBytes(const ColumnTable &table);

} // namespace ProcessMemory
