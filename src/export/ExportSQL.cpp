/*
 * Writes the SQL insert script. SqlWriter opens the transaction in begin(), builds a single
 * multi-row INSERT across every write() call and closes it in finish(). It formats each literal
 * straight into the block writer's buffer from the stored values. The file name is turned into the
 * table name. appendSqlValue and HodnotaSQL build one literal from a field's text instead of its
 * stored value. VytvoritSQL and UlozitSQL pass the writer's factory to the memory or file path.
 */
#include "export/ExportSQL.h"

#include "database/Dataset.h"
#include "database/FieldText.h"
#include "export/ExportWriter.h"
#include "export/SqlText.h"
#include "export/TextWriters.h"
#include "export/WriterSupport.h"

#include <cstring>

using namespace WriterSupport;

namespace {

bool isNumeric(FieldType type)
{
    return isIntegerType(type) || isDecimalType(type) || isFloatType(type);
}

class SqlWriter : public ExportWriter
{
public:
    SqlWriter(Sink &sink, const RegionalSettings &rs, const std::string &sqlTable)
        : ExportWriter(sink, rs, BlockWriter::Dates::Iso), m_table(sqlTable)
    {
    }

    void begin(const QVector<FieldDef> &fields) override
    {
        // The head is built once and written with the first row, so a result with no rows gives
        // only BEGIN and COMMIT.
        m_block.put("BEGIN TRANSACTION;\r\n\r\n-- Table: tabulka\r\n");
        // The statement starts with the first record: an empty result inserts nothing.
        m_head = SqlText::insertHead(m_table, fields) + " VALUES \r\n(";
    }

    void write(const ColumnTable &table, int from, int to) override
    {
        const int cols = table.columnCount();
        for (int r = from; r < to; ++r) {
            // The row before ends only now: the last one ends the statement.
            if (m_rows++ == 0)
                m_block.put(m_head);
            else
                m_block.put("),\r\n(");
            for (int c = 0; c < cols; ++c) {
                // Each column reserves enough room for the separator and any literal that is not
                // text or bytes. Text and bytes reserve their own room inside putLiteral.
                char *p = m_block.room(kLiteralRoom);
                if (c > 0) {
                    *p++ = ',';
                    *p++ = ' ';
                }
                m_block.setPos(putLiteral(p, table, r, c));
            }
            m_block.endRecord();
        }
    }

    void finish() override
    {
        if (m_rows > 0)
            m_block.put(");\r\n");
        m_block.put("\r\nCOMMIT TRANSACTION;\r\n");
        m_block.finish();
    }

private:
    // The separator and the longest literal but text and bytes.
    static constexpr size_t kLiteralRoom = 2 + FieldText::kMaxNumberBytes + 8;

    // No bound is checked: the caller must already hold room for the text.
    static char *put(char *p, std::string_view text)
    {
        std::memcpy(p, text.data(), text.size());
        return p + text.size();
    }

    // Literals that read the same in every engine and every locale: numbers with a point, dates
    // and times in ISO form, bytes in hexadecimal; text trimmed, as the script always was. Written at
    // p, which has kLiteralRoom; text and bytes make their own room.
    char *putLiteral(char *p, const ColumnTable &table, int r, int c)
    {
        const FieldDef &def = table.def(c);
        const ColumnTable::Column &column = table.column(c);
        // Auto-increment columns are written as null whatever they hold. Null is checked before
        // the type.
        if (def.type == FieldType::ftAutoInc || column.isNull(r))
            return put(p, "null");
        switch (storageKind(def.type)) {
        case StorageKind::Double:
            // m_rows has already been counted for this row, so the record number given here starts
            // from 1.
            refuseIfNotFinite(column.doubleAt(r), m_rows, def.name);
            if (def.singlePrecision)
                return FieldText::putSingle(p, column.doubleAt(r), m_point);
            return FieldText::putFloat(p, column.doubleAt(r), m_point);
        case StorageKind::Int16:
        case StorageKind::Int32:
        case StorageKind::Int64:
            // Integer storage also carries decimals scaled by def.scale, dates, times, timestamps
            // and booleans, so the field type, not the storage, chooses the form.
            if (isIntegerType(def.type))
                return FieldText::putInt(p, column.intAt(r));
            if (isDecimalType(def.type))
                return FieldText::putDecimal(p, column.intAt(r), def.scale, m_point);
            *p++ = '\'';
            if (def.type == FieldType::ftDate)
                p = putSqlDate(p, std::int32_t(column.intAt(r)));
            else if (def.type == FieldType::ftTime)
                p = putSqlTime(p, std::int32_t(column.intAt(r)));
            else if (isDateTimeType(def.type))
                p = putSqlTimestamp(p, column.intAt(r));
            else // booleans, the rest of what is stored as a number
                p = column.intAt(r) ? put(p, "True") : put(p, "False");
            *p++ = '\'';
            return p;
        case StorageKind::Bytes:
            break;
        }
        // The position is set before room() is called again, because p lies inside the earlier
        // reservation.
        m_block.setPos(p);
        if (isBinaryType(def.type)) {
            const std::string_view bytes = column.bytesAt(r);
            // Reserves two hex digits per byte, plus the x and the two quotes.
            p = m_block.room(2 * bytes.size() + 3);
            *p++ = 'x';
            *p++ = '\'';
            p = putHex(p, bytes);
            *p++ = '\'';
            return p;
        }
        const std::string_view text = trimmed(column.bytesAt(r));
        checkText(text, false, m_rows, def.name, QString(), column.knownUtf8());
        if (text.find('\0') != std::string_view::npos)
            refuseValue(m_rows, def.name,
                        QStringLiteral("obsahuje znak U+0000, který skript SQL nepřenese."));
        // Reserves room for every byte doubled plus the two quotes.
        return SqlText::putString(m_block.room(2 * text.size() + 2), text);
    }

    const std::string m_table;
    // Passed to FieldText so decimals always use a point, whatever the regional settings say.
    const std::string m_point = ".";
    std::string m_head;
    long long m_rows = 0;
};

} // namespace

std::unique_ptr<ExportWriter> createSqlWriter(Sink &sink, const RegionalSettings &rs,
                                              const std::string &sqlTable)
{
    return std::make_unique<SqlWriter>(sink, rs, sqlTable);
}

std::string scriptTableName(const QString &file)
{
    return SqlText::tableName(sqlTableName(file));
}

QString sqlTableName(const QString &file)
{
    // lastIndexOf gives -1 when there is no separator, so mid(0) keeps the whole string. For
    // example, "C:\out\my data.v2.sql" gives "my data.v2" and then "my_data_v2".
    const int slash = int(qMax(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\'))));
    QString name = file.mid(slash + 1);
    // A dot that starts the name (".sql") begins no extension, as in the save dialog's rule.
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot > 0)
        name.truncate(dot);
    for (QChar &c : name) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char(','))
            c = QLatin1Char('_');
    }
    // An empty name, as from "folder/", falls back to the default.
    return name.isEmpty() ? QStringLiteral("tabulka") : name;
}

void appendSqlValue(std::string &out, std::string_view text, FieldType type, bool isNull)
{
    if (type == FieldType::ftAutoInc) {
        out += "null";
        return;
    }
    const std::string_view v = trimmed(text);
    // For numbers, commas become points and spaces, such as thousands separators, are dropped, so
    // " 1 234,5 " gives 1234.5. The null flag is not consulted here: empty text alone gives null.
    if (isNumeric(type)) {
        const size_t start = out.size();
        for (const char ch : v) {
            if (ch == ',')
                out += '.';
            else if (ch != ' ')
                out += ch;
        }
        if (out.size() == start)
            out += "null";
        return;
    }
    if (isNull) {
        out += "null";
        return;
    }
    SqlText::appendString(out, v);
}

QString HodnotaSQL(const QString &text, FieldType type, bool isNull)
{
    std::string out;
    appendSqlValue(out, utf8(text), type, isNull);
    // fromStdString reads the bytes as UTF-8, the encoding utf8() produced.
    return QString::fromStdString(out);
}

QByteArray VytvoritSQL(Dataset &dataset, const QString &file)
{
    return writeDatasetToMemory(dataset, [&](Sink &sink) {
        return createSqlWriter(sink, dataset.settings(), scriptTableName(file));
    });
}

void UlozitSQL(Dataset &dataset, const QString &file)
{
    writeDatasetToFile(dataset, file, [&](Sink &sink) {
        return createSqlWriter(sink, dataset.settings(), scriptTableName(file));
    });
}
