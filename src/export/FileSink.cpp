#include "export/FileSink.h"

#include "database/Error.h"

FileSink::FileSink(const QString &file) : m_file(file), m_out(file)
{
    if (!m_out.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Soubor \"%1\" nelze vytvořit: %2").arg(file, m_out.errorString()),
                        file);
}

// QSaveFile removes its temporary when destroyed uncommitted.
FileSink::~FileSink() = default;

void FileSink::write(const char *data, size_t size)
{
    if (m_buffer.empty() && size >= kBlockSize) {
        if (m_out.write(data, qint64(size)) != qint64(size)) {
            const QString why = m_out.errorString();
            m_out.cancelWriting();
            throw FileError(QStringLiteral("Do souboru \"%1\" nelze zapisovat: %2").arg(m_file, why), m_file);
        }
        return;
    }
    m_buffer.append(data, size);
    if (m_buffer.size() >= kBlockSize)
        flushBuffer();
}

void FileSink::flushBuffer()
{
    const qint64 size = qint64(m_buffer.size());
    if (size > 0 && m_out.write(m_buffer.data(), size) != size) {
        const QString why = m_out.errorString();
        m_out.cancelWriting();
        throw FileError(QStringLiteral("Do souboru \"%1\" nelze zapisovat: %2").arg(m_file, why), m_file);
    }
    m_buffer.clear();
}

void FileSink::commit()
{
    flushBuffer();
    if (!m_out.commit())
        throw FileError(QStringLiteral("Soubor \"%1\" nelze uložit: %2").arg(m_file, m_out.errorString()),
                        m_file);
}
