#pragma once

#include "database/FbMessage.h"
#include "database/FbStatus.h"

#include <optional>

#include <QByteArray>
#include <QString>

// A prepared statement with its input and output messages, their descriptors read once after
// the prepare; freed in the engine when it goes. Inside the library only.
class FbStatement
{
public:
    // Prepares SQL of dialect 3 in the connection's statement set (CharacterSet::ofStatements),
    // which the names of the items are read in too; throws DatabaseError with the engine's message.
    FbStatement(Firebird::IAttachment *attachment, Firebird::ITransaction *transaction, const QByteArray &sql,
                const CharacterSet &charSet = CharacterSet());
    ~FbStatement(); // never throws
    FbStatement(const FbStatement &) = delete;
    FbStatement &operator=(const FbStatement &) = delete;

    // isc_info_sql_stmt_select and its kin.
    unsigned type() const { return m_type; }
    // Asked of the engine when first wanted: a script of short statements asks it of none.
    bool hasCursor() const;
    FbMessage &input() { return m_input; }
    FbMessage &output() { return m_output; }
    // Replaces the input message, as when the parameters are coerced to other types.
    void setInput(FbMessage input) { m_input = std::move(input); }

    // Runs the statement with the input message; an output message with items receives the row.
    void execute(Firebird::ITransaction *transaction);
    FbRef<Firebird::IResultSet> openCursor(Firebird::ITransaction *transaction);

    // The engine's plan, empty when it has none; never throws. detailed: the explained plan (one
    // line per step, indented), else the legacy PLAN (…) line.
    QString plan(bool detailed = false) const;
    // Records the last run changed or fetched, -1 when the engine cannot tell; never throws.
    qint64 affectedRecords() const;

private:
    FbRef<Firebird::IStatement> m_statement;
    unsigned m_type = 0;
    mutable std::optional<unsigned> m_flags;
    FbMessage m_input;
    FbMessage m_output;
};
