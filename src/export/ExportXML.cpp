/*
 * Writes the XML export: a byte-order mark, the declaration, a <data> root, one <zaznam> per
 * record and one element per field. Tags come from encodeXmlName and are built once in begin().
 * Null and blank values become empty elements. Fixed-size values are formatted in place between
 * their tags and kept when no trimming or escaping is needed. Otherwise they take the slower
 * putElementText path. PrvekXML and appendXmlText do the same work for a single piece of text.
 */
#include "export/ExportXML.h"

#include "database/Dataset.h"
#include "export/ExportWriter.h"
#include "export/TextWriters.h"
#include "export/WriterSupport.h"
#include "export/XmlNames.h"

#include <cstring>
#include <vector>

using namespace WriterSupport;

namespace {

void appendElement(std::string &out, const std::string &name, std::string_view value)
{
    const std::string_view t = trimmed(value);
    out += '<';
    out += name;
    // A value that is blank after trimming becomes a self-closing element such as <a/>.
    if (t.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    appendXmlText(out, t);
    out += "</";
    out += name;
    out += '>';
}

// What the text of an element cannot hold as it is: a reader would take CR LF for LF.
const ByteSet kEscapedBytes("&<>\"\r");

class XmlWriter : public ExportWriter
{
public:
    XmlWriter(Sink &sink, const RegionalSettings &rs) : ExportWriter(sink, rs, BlockWriter::Dates::Iso) {}

    void begin(const QVector<FieldDef> &fields) override
    {
        // The tags are indexed by column, so the tables given to write() must keep the column
        // order given here.
        for (const FieldDef &def : fields) {
            const std::string name = utf8(encodeXmlName(def.name));
            m_openTags.push_back("\r\n    <" + name + '>');
            m_closeTags.push_back("</" + name + '>');
        }
        m_block.put(kBom);
        m_block.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>");
    }

    void write(const ColumnTable &table, int from, int to) override
    {
        const std::vector<ValueKind> &kinds = m_block.kinds(table);
        const int cols = table.columnCount();
        for (int r = from; r < to; ++r) {
            ++m_record;
            m_block.put("\r\n  <zaznam>");
            for (int c = 0; c < cols; ++c) {
                const std::string &open = m_openTags[size_t(c)];
                const std::string &close = m_closeTags[size_t(c)];
                const ColumnTable::Column &column = table.column(c);
                const ValueKind kind = kinds[size_t(c)];
                if (column.isNull(r)) {
                    putEmpty(open);
                    continue;
                }
                if (!BlockWriter::isVariable(kind)) {
                    // One reservation covers the start tag, the longest fixed value and the end
                    // tag, so the end tag can follow the value without asking again.
                    char *p = m_block.room(open.size() + m_block.valueRoom() + close.size());
                    std::memcpy(p, open.data(), open.size());
                    char *const start = p + open.size();
                    char *const end = m_block.putValue(start, kind, column, r, table.def(c));
                    // Never blank at the ends nor holding an entity's character in the usual forms.
                    if (end > start && static_cast<unsigned char>(*start) > 32 &&
                        static_cast<unsigned char>(end[-1]) > 32 && !kEscapedBytes.any(start, end)) {
                        std::memcpy(end, close.data(), close.size());
                        m_block.setPos(end + close.size());
                        continue;
                    }
                    // The value is copied out because the block's position was never advanced, so
                    // putElementText's room() hands back the same bytes and writes over them.
                    m_value.assign(start, size_t(end - start));
                    putElementText(open, close, m_value, table, c);
                    continue;
                }
                // Variable-length kinds, such as text, take their text from the block writer
                // instead.
                putElementText(open, close, m_block.variableText(table, r, c, kind), table, c);
            }
            m_block.put("\r\n  </zaznam>");
            m_block.endRecord();
        }
    }

    void finish() override
    {
        m_block.put("\r\n</data>");
        m_block.finish();
    }

private:
    void putEmpty(const std::string &open)
    {
        char *p = m_block.room(open.size() + 1);
        // The start tag without its '>', then "/>". For example, "\r\n    <a>" gives "\r\n
        // <a/>", one byte longer, which is why open.size() + 1 is reserved.
        std::memcpy(p, open.data(), open.size() - 1);
        p += open.size() - 1;
        *p++ = '/';
        *p++ = '>';
        m_block.setPos(p);
    }

    // The element of a value: trimmed, checked where it is text, escaped.
    void putElementText(const std::string &open, const std::string &close, std::string_view value,
                        const ColumnTable &table, int c)
    {
        const std::string_view t = trimmed(value);
        if (t.empty()) {
            putEmpty(open);
            return;
        }
        // Only columns that hold text are checked, with the record number counted from 1.
        if (holdsText(table, c))
            checkText(t, true, m_record, table.def(c).name, m_format, table.column(c).knownUtf8());
        // Six bytes are reserved for each value byte, which covers the longest entity in case
        // every byte must be replaced.
        char *p = m_block.room(open.size() + 6 * t.size() + close.size());
        std::memcpy(p, open.data(), open.size());
        p += open.size();
        if (kEscapedBytes.any(t.data(), t.data() + t.size())) {
            p = putWithEntities(p, t, CarriageReturn);
        } else {
            std::memcpy(p, t.data(), t.size());
            p += t.size();
        }
        std::memcpy(p, close.data(), close.size());
        m_block.setPos(p + close.size());
    }

    const QString m_format = QStringLiteral("XML");
    long long m_record = 0;
    std::vector<std::string> m_openTags; // line break, indent and start tag of each field
    std::vector<std::string> m_closeTags;
    std::string m_value;
};

} // namespace

std::unique_ptr<ExportWriter> createXmlWriter(Sink &sink, const RegionalSettings &rs)
{
    return std::make_unique<XmlWriter>(sink, rs);
}

QString PrvekXML(const QString &name, const QString &value)
{
    std::string out;
    // The name is encoded as the export encodes field names, so the element matches the file's.
    appendElement(out, utf8(encodeXmlName(name)), utf8(value));
    return QString::fromStdString(out);
}

void appendXmlText(std::string &out, std::string_view text)
{
    appendWithEntities(out, text, CarriageReturn);
}

QByteArray VytvoritXML(Dataset &dataset)
{
    return writeDatasetToMemory(dataset,
                                [&](Sink &sink) { return createXmlWriter(sink, dataset.settings()); });
}

void UlozitXML(Dataset &dataset, const QString &file)
{
    writeDatasetToFile(dataset, file, [&](Sink &sink) { return createXmlWriter(sink, dataset.settings()); });
}
