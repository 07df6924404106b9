#pragma once

#include "database/AtomicFile.h"
#include "export/Sink.h"

#include <QString>
#include <string>

// Writes into a temporary file beside the target; commit(), called after the writer's finish(),
// syncs it and renames it over the target. Destroyed without commit() (an error on the way), it
// removes the temporary and leaves the old file alone. Every failure throws FileError naming the
// file (see AtomicFile).
class FileSink : public Sink
{
public:
    explicit FileSink(const QString &file);
    ~FileSink() override;
    void write(const char *data, size_t size) override;
    void commit();

private:
    void flushBuffer();

    AtomicFile m_out;
    std::string m_buffer; // small writes gather here; big blocks go straight through
};
