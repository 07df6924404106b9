/*
 * Appends each write to the public data array, in order.
 */
#include "export/MemorySink.h"

void MemorySink::write(const char *data, size_t size)
{
    this->data.append(data, qsizetype(size));
}
