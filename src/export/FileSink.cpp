/*
 * Gathers an export's small writes into blocks of about kBlockSize before passing them to the
 * atomic file.
 */
#include "export/FileSink.h"

FileSink::FileSink(const QString &file) : m_out(file) {}

FileSink::~FileSink() = default;

void FileSink::write(const char *data, size_t size)
{
    // A big block may bypass the buffer only when nothing is buffered, so the bytes keep their
    // order.
    if (m_buffer.empty() && size >= kBlockSize) {
        m_out.write(data, size);
        return;
    }
    m_buffer.append(data, size);
    if (m_buffer.size() >= kBlockSize)
        flushBuffer();
}

void FileSink::flushBuffer()
{
    if (!m_buffer.empty())
        m_out.write(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void FileSink::commit()
{
    flushBuffer();
    m_out.commit();
}
