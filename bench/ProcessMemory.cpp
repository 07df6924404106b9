/*
 * Reads the process's own memory figures from Linux's /proc/self files and counts a column table's
 * value bytes. statusBytes finds a "Key:" line and turns its kB into bytes; resetPeak writes 5 to
 * clear_refs, restarting VmHWM.
 */
#include "ProcessMemory.h"

#include <fstream>
#include <string>

namespace ProcessMemory {

long long statusBytes(const char *key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ':';
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    return 0;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

long long valueBytes(const ColumnTable &t)
{
    long long total = 0;
    // Each column adds by storage kind.
    for (int c = 0; c < t.columnCount(); ++c) {
        const ColumnTable::Column &col = t.column(c);
        switch (col.kind()) {
        case StorageKind::Int16:
            total += 2LL * t.rowCount();
            break;
        case StorageKind::Int32:
            total += 4LL * t.rowCount();
            break;
        case StorageKind::Int64:
        case StorageKind::Double:
            total += 8LL * t.rowCount();
            break;
        case StorageKind::Bytes:
            for (int r = 0; r < t.rowCount(); ++r)
                total += (long long)col.bytesAt(r).size();
            break;
        }
    }
    return total;
}

} // namespace ProcessMemory
