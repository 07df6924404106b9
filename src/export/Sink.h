#pragma once

#include <cstddef>

// Receives the bytes of an export, in the order they are written.
class Sink
{
public:
    // Writers hand their buffer over in blocks of about this size.
    static constexpr size_t kBlockSize = size_t(1) << 20;

    virtual ~Sink() = default;
    virtual void write(const char *data, size_t size) = 0;
};
