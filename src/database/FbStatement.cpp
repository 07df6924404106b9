/*
 * Wraps one prepared engine statement. The constructor prepares the text and builds the input and
 * output messages from their metadata. execute and openCursor then run it with the input buffer.
 * plan, affectedRecords and hasCursor ask the engine about the statement, which is freed in the
 * engine when the object goes.
 */
#include "database/FbStatement.h"

FbStatement::FbStatement(Firebird::IAttachment *attachment, Firebird::ITransaction *transaction,
                         const QByteArray &sql, const CharacterSet &charSet)
{
    FbStatus st;
    // Each step is checked before the next uses its result, so a failed prepare throws before any
    // message is built.
    m_statement.reset(attachment->prepare(&st, transaction, 0, sql.constData(), 3,
                                          Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    st.check();
    m_type = m_statement->getType(&st);
    st.check();
    Firebird::IMessageMetadata *input = m_statement->getInputMetadata(&st);
    st.check();
    // The metadata reference is handed to the message, which releases it.
    m_input = FbMessage(input, charSet);
    Firebird::IMessageMetadata *output = m_statement->getOutputMetadata(&st);
    st.check();
    m_output = FbMessage(output, charSet);
}

FbStatement::~FbStatement()
{
    if (!m_statement)
        return;
    try {
        FbStatus st;
        // On success free() drops the reference itself, so take() keeps FbRef from releasing it
        // again; on failure FbRef releases it. Any exception is swallowed.
        m_statement->free(&st);
        if (!st.failed())
            m_statement.take();
    } catch (...) {
    }
}

bool FbStatement::hasCursor() const
{
    // Asked once and cached; a failing call throws before anything is cached, so the next call
    // asks again.
    if (!m_flags) {
        FbStatus st;
        const unsigned flags = m_statement->getFlags(&st);
        st.check();
        m_flags = flags;
    }
    return (*m_flags & Firebird::IStatement::FLAG_HAS_CURSOR) != 0;
}

void FbStatement::execute(Firebird::ITransaction *transaction)
{
    FbStatus st;
    // For a message without items, null metadata and a null buffer go as the output.
    const bool output = m_output.count() > 0;
    m_statement->execute(&st, transaction, m_input.metadata(), m_input.buffer(),
                         output ? m_output.metadata() : nullptr, output ? m_output.buffer() : nullptr);
    st.check();
}

FbRef<Firebird::IResultSet> FbStatement::openCursor(Firebird::ITransaction *transaction)
{
    FbStatus st;
    FbRef<Firebird::IResultSet> cursor(m_statement->openCursor(&st, transaction, m_input.metadata(),
                                                               m_input.buffer(), m_output.metadata(), 0));
    st.check();
    return cursor;
}

QString FbStatement::plan(bool detailed) const
{
    FbStatus st;
    const char *text = m_statement->getPlan(&st, detailed);
    // A failed call or a missing text gives an empty plan.
    if (st.failed() || !text)
        return QString();
    QString plan = QString::fromUtf8(text);
    // The explained plan keeps the indentation of its first step; only the line breaks around it go.
    if (detailed) {
        // Example: a plan of "\n    Select Expression\n" comes back as "    Select Expression".
        while (plan.startsWith(QLatin1Char('\n')) || plan.startsWith(QLatin1Char('\r')))
            plan.remove(0, 1);
        while (!plan.isEmpty() && plan.back().isSpace())
            plan.chop(1);
        return plan;
    }
    return plan.trimmed();
}

qint64 FbStatement::affectedRecords() const
{
    FbStatus st;
    const ISC_UINT64 n = m_statement->getAffectedRecords(&st);
    return st.failed() ? -1 : qint64(n);
}
