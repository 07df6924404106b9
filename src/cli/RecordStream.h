#pragma once

#include "database/ColumnTable.h"

#include <functional>

class Query;

// Fetches a query's records on a second thread while the caller's thread consumes them chunk by
// chunk, so the engine and the writer work at the same time. Errors of either side end both and
// are rethrown to the caller.
void streamRecords(Query &query, int rowsPerChunk, const std::function<void(const ColumnTable &)> &consume);
