#pragma once

#include "export/Sink.h"

#include <QByteArray>

// Collects the bytes in memory, for the functions that return them and for tests.
class MemorySink : public Sink
{
public:
    void write(const char *data, size_t size) override;
    QByteArray data;
};
