/*
 * Streams a dataset's records into one self-contained HTML page through a BlockWriter. begin
 * writes the byte-order mark, the head with the embedded style sheet and the optional header row.
 * Each write call then appends one table row per record, and finish closes the page with the
 * record count and a time stamp. Values of a fixed-size kind are written straight into reserved
 * room in the block, and only values that need entities are copied out and rewritten. The free
 * functions escape text, format the stamp, and produce the page in memory (VytvoritHTML) or as a
 * file (UlozitHTML).
 */
#include "export/ExportHTML.h"

#include "database/DigitText.h"
#include "database/Dataset.h"
#include "database/FieldText.h"
#include "export/ExportWriter.h"
#include "export/TextWriters.h"
#include "export/WriterSupport.h"

#include <cstring>
#include <string_view>

using namespace WriterSupport;

namespace {

const char kStyle[] = "<style type=\"text/css\">\r\n"
                      "body {\r\n"
                      "  font-family:  Arial, sans-serif;\r\n"
                      "  font-size: 10pt;\r\n"
                      "  font-style: normal;\r\n"
                      "  padding: 10px;\r\n"
                      "  margin: 0;\r\n"
                      "}\r\n"
                      "h1 {\r\n"
                      "  text-align: left;\r\n"
                      "  font-weight: normal;\r\n"
                      "  font-size: 18pt;\r\n"
                      "  color: rgb(40,80,160);\r\n"
                      "}\r\n"
                      "h2 {\r\n"
                      "  font-size: 11pt;\r\n"
                      "  color: rgb(40,80,160);\r\n"
                      "}\r\n"
                      "caption {\r\n"
                      "  text-align: left;\r\n"
                      "  font-size: 10pt;\r\n"
                      "  font-weight: bold;\r\n"
                      "  color: rgb(40,80,160);\r\n"
                      "  margin-bottom: 6px;\r\n"
                      "}\r\n"
                      "p {\r\n"
                      "  font-size: 10pt;\r\n"
                      "  color: rgb(40, 40, 40);\r\n"
                      "}\r\n"
                      "table, th, td {\r\n"
                      "  border: 1px solid rgb(210, 210, 225);\r\n"
                      "  border-collapse: collapse;\r\n"
                      "}\r\n"
                      "table {\r\n"
                      "  margin-top: 15px;\r\n"
                      "  margin-bottom: 10px;\r\n"
                      "}\r\n"
                      "th {\r\n"
                      "  background: rgb(170, 170, 180);\r\n"
                      "  color: rgb(245, 245, 245)\r\n"
                      "}\r\n"
                      "td {\r\n"
                      "  vertical-align: top;\r\n"
                      "  color: rgb(40, 40, 40);\r\n"
                      "}\r\n"
                      "th, td {\r\n"
                      "  padding: 3px 5px;\r\n"
                      "}\r\n"
                      "  th.doprava, td.doprava {\r\n"
                      "  text-align: right;\r\n"
                      "}\r\n"
                      "@media print {\r\n"
                      "  @page {\r\n"
                      "    margin: 7mm 7mm 10mm 7mm;\r\n"
                      "  }\r\n"
                      "  table thead th {\r\n"
                      "    background: #ffffff !important;\r\n"
                      "    font-weight: normal !important;\r\n"
                      "    color: #000000 !important;\r\n"
                      "  }\r\n"
                      "  table, th, td {\r\n"
                      "    border: 1px solid #000000 !important;\r\n"
                      "  }\r\n"
                      "  thead {\r\n"
                      "    display: table-header-group;\r\n"
                      "  }\r\n"
                      "  body {\r\n"
                      "    background: #ffffff !important;\r\n"
                      "  }\r\n"
                      "  .no-print {\r\n"
                      "    display: none !important;\r\n"
                      "  }\r\n"
                      "}\r\n"
                      "</style>\r\n";

// Cells of these numeric field types open with the "doprava" class, which the style sheet aligns
// right; every other type is left-aligned.
bool alignsRight(FieldType type)
{
    return type == FieldType::ftInteger || type == FieldType::ftAutoInc || type == FieldType::ftFloat ||
           type == FieldType::ftCurrency || type == FieldType::ftBCD;
}

// The bytes that the cell writers replace with entities.
const ByteSet kEntityBytes("&<>\"'");

class HtmlWriter : public ExportWriter
{
public:
    // The title is escaped once here and reused at three places in begin.
    HtmlWriter(Sink &sink, const RegionalSettings &rs, const QString &title, bool header,
               const QDateTime &stamp)
        : ExportWriter(sink, rs, BlockWriter::Dates::Regional), m_title(utf8(htmlText(title))),
          m_header(header), m_stamp(stamp)
    {
    }

    // The title appears in the page title, the h1 heading and the table caption.
    void begin(const QVector<FieldDef> &fields) override
    {
        std::string out = kBom;
        out += "<!DOCTYPE HTML>\r\n<html lang=\"cs-CZ\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>";
        out += m_title;
        out += "</title>\r\n";
        out += kStyle;
        out += "</head>\r\n<body>\r\n<h1>";
        out += m_title;
        out += "</h1>\r\n<table>\r\n<caption>";
        out += m_title;
        out += "</caption>\r\n<thead>\r\n  <tr>\r\n";
        // Without a header, the thead still holds one empty row, so the page structure is the same
        // either way.
        if (m_header) {
            for (const FieldDef &def : fields) {
                out += "    <th>";
                appendHtmlText(out, utf8(def.name));
                out += "</th>\r\n";
            }
        }
        out += "  </tr>\r\n</thead>\r\n  <tbody>\r\n";
        m_block.put(out);
    }

    void write(const ColumnTable &table, int from, int to) override
    {
        // The kind of each column decides between the in-place path and the text path below.
        const std::vector<ValueKind> &kinds = m_block.kinds(table);
        const int cols = table.columnCount();
        for (int r = from; r < to; ++r) {
            m_block.put(kRowStart);
            for (int c = 0; c < cols; ++c) {
                const ColumnTable::Column &column = table.column(c);
                const std::string_view open = alignsRight(table.def(c).type) ? kRightCell : kCell;
                // A null value becomes the unaligned non-breaking-space cell, even in a
                // right-aligned column.
                if (column.isNull(r)) {
                    m_block.put(kEmptyCell);
                    continue;
                }
                const ValueKind kind = kinds[size_t(c)];
                if (!BlockWriter::isVariable(kind)) {
                    // Reserves room for the opening tag, the longest fixed-size value and the
                    // closing tag. putValue writes into that room, and setPos later claims only
                    // the bytes actually used.
                    char *p = m_block.room(open.size() + m_block.valueRoom() + kCellEnd.size());
                    std::memcpy(p, open.data(), open.size());
                    char *const start = p + open.size();
                    char *const end = m_block.putValue(start, kind, column, r, table.def(c));
                    // A value that is empty or holds an entity byte cannot be finished in place.
                    // It lies in room not yet claimed by setPos, which putCell's own room call
                    // reuses, so it is first copied to m_value.
                    if (end > start && !kEntityBytes.any(start, end)) {
                        std::memcpy(end, kCellEnd.data(), kCellEnd.size());
                        m_block.setPos(end + kCellEnd.size());
                        continue;
                    }
                    m_value.assign(start, size_t(end - start));
                    putCell(open, m_value);
                    continue;
                }
                // Text, binary and other variable-length values arrive as text from the block and
                // always go through putCell.
                const std::string_view text = m_block.variableText(table, r, c, kind);
                // The row number passed is 1-based, because m_rows is incremented only after the
                // row is finished.
                if (holdsText(table, c))
                    checkText(text, true, m_rows + 1, table.def(c).name, m_format, column.knownUtf8());
                putCell(open, text);
            }
            m_block.put(kRowEnd);
            ++m_rows;
            // The block is told about each finished record, so it sees record boundaries and not
            // only bytes.
            m_block.endRecord();
        }
    }

    void finish() override
    {
        // m_rows counts the records written by every write call, so the total covers all chunks.
        std::string out = "  </tbody>\r\n</table>\r\n<p><b>Celkem záznamů:</b> ";
        FieldText::appendInt(out, m_rows);
        out += "</p>\r\n<p>";
        // An invalid stamp falls back to the time of finishing.
        out += utf8(htmlStamp(m_stamp.isValid() ? m_stamp : QDateTime::currentDateTime(), m_rs));
        out += "</p>\r\n</body>\r\n</html>";
        m_block.put(out);
        m_block.finish();
    }

private:
    static constexpr std::string_view kRowStart = "  <tr>\r\n";
    static constexpr std::string_view kRowEnd = "  </tr>\r\n";
    static constexpr std::string_view kCell = "    <td>";
    static constexpr std::string_view kRightCell = "    <td class=\"doprava\">";
    static constexpr std::string_view kCellEnd = "</td>\r\n";
    // A null or empty value, whatever the column's alignment.
    static constexpr std::string_view kEmptyCell = "    <td>&nbsp;</td>\r\n";

    void putCell(std::string_view open, std::string_view text)
    {
        if (text.empty()) {
            m_block.put(kEmptyCell);
            return;
        }
        // Room allows for each byte of text to grow into a six-byte entity.
        char *p = m_block.room(open.size() + 6 * text.size() + kCellEnd.size());
        std::memcpy(p, open.data(), open.size());
        p += open.size();
        // Text without entity bytes is copied unchanged, which avoids the escaping pass.
        if (kEntityBytes.any(text.data(), text.data() + text.size())) {
            p = putWithEntities(p, text, Apostrophe);
        } else {
            std::memcpy(p, text.data(), text.size());
            p += text.size();
        }
        std::memcpy(p, kCellEnd.data(), kCellEnd.size());
        m_block.setPos(p + kCellEnd.size());
    }

    // The format name passed to checkText.
    const QString m_format = QStringLiteral("HTML");
    const std::string m_title;
    const bool m_header;
    const QDateTime m_stamp;
    // The 0-based count of finished records, used for checkText's row numbers and the closing
    // total.
    long long m_rows = 0;
    // Reused across cells so that the out-of-place path does not allocate for each value.
    std::string m_value;
};

} // namespace

std::unique_ptr<ExportWriter> createHtmlWriter(Sink &sink, const RegionalSettings &rs, const QString &title,
                                               bool header, const QDateTime &stamp)
{
    return std::make_unique<HtmlWriter>(sink, rs, title, header, stamp);
}

void appendHtmlText(std::string &out, std::string_view text)
{
    appendWithEntities(out, text, Apostrophe);
}

QString htmlText(const QString &text)
{
    std::string out;
    // Converts to UTF-8, escapes the bytes and decodes the result again, so the result holds
    // entities in place of &, <, >, " and '.
    appendHtmlText(out, utf8(text));
    return QString::fromStdString(out);
}

QString htmlStamp(const QDateTime &stamp, const RegionalSettings &rs)
{
    const QDate d = stamp.date();
    const QTime t = stamp.time();
    // The separator is one QChar, which may take several bytes in UTF-8.
    const std::string sep = utf8(QString(rs.timeSeparator()));
    std::string out;
    // Day and month are unpadded, the year has four digits and the time fields have two, so day 5,
    // month 3 and hour 9 give "5. 3. " and "09".
    appendPadded(out, d.day(), 1);
    out += ". ";
    appendPadded(out, d.month(), 1);
    out += ". ";
    appendPadded(out, d.year(), 4);
    out += ' ';
    appendPadded(out, t.hour(), 2);
    out += sep;
    appendPadded(out, t.minute(), 2);
    out += sep;
    appendPadded(out, t.second(), 2);
    return QString::fromStdString(out);
}

QByteArray VytvoritHTML(Dataset &dataset, const QString &title, bool header, const QDateTime &stamp)
{
    // The whole page is collected in memory and returned as bytes, byte-order mark included.
    return writeDatasetToMemory(dataset, [&](Sink &sink) {
        return createHtmlWriter(sink, dataset.settings(), title, header, stamp);
    });
}

void UlozitHTML(Dataset &dataset, const QString &file, const QString &title, bool header,
                const QDateTime &stamp)
{
    // Writes the same page through writeDatasetToFile.
    writeDatasetToFile(dataset, file, [&](Sink &sink) {
        return createHtmlWriter(sink, dataset.settings(), title, header, stamp);
    });
}
