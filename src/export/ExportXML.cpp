#include "export/ExportXML.h"

#include "database/Dataset.h"
#include "export/ExportWriter.h"
#include "export/TextWriters.h"
#include "export/WriterSupport.h"
#include "export/XmlNames.h"

#include <vector>

using namespace WriterSupport;

namespace {

void appendElement(std::string &out, const std::string &name, std::string_view value)
{
    const std::string_view t = trimmed(value);
    out += '<';
    out += name;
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
    XmlWriter(Sink &sink, const RegionalSettings &rs)
        : ExportWriter(sink, rs), m_timeSeparator(utf8(QString(rs.timeSeparator())))
    {
    }

    void begin(const QVector<FieldDef> &fields) override
    {
        for (const FieldDef &def : fields) {
            const std::string name = utf8(encodeXmlName(def.name));
            m_openTags.push_back("\r\n    <" + name + '>');
            m_closeTags.push_back("</" + name + '>');
        }
        m_out += kBom;
        m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>";
    }

    void write(const ColumnTable &table, int from, int to) override
    {
        const int cols = table.columnCount();
        for (int r = from; r < to; ++r) {
            ++m_record;
            m_out += "\r\n  <zaznam>";
            for (int c = 0; c < cols; ++c) {
                m_out += m_openTags[size_t(c)];
                const size_t p = m_out.size();
                if (!table.column(c).isNull(r))
                    appendIsoFieldText(m_out, table, r, c, m_rs, m_timeSeparator);
                if (!trimFrom(m_out, p)) {
                    m_out.back() = '/';
                    m_out += '>';
                    continue;
                }
                if (holdsText(table, c))
                    checkText(std::string_view(m_out).substr(p), true, m_record, table.def(c).name, m_format,
                              table.column(c).knownUtf8());
                const size_t i = kEscapedBytes.find(m_out, p);
                if (i != std::string::npos)
                    rewriteFrom(i, appendXmlText);
                m_out += m_closeTags[size_t(c)];
            }
            m_out += "\r\n  </zaznam>";
            flushIfFull();
        }
    }

    void finish() override
    {
        m_out += "\r\n</data>";
        flush();
    }

private:
    const std::string m_timeSeparator;
    const QString m_format = QStringLiteral("XML");
    long long m_record = 0;
    std::vector<std::string> m_openTags; // line break, indent and start tag of each field
    std::vector<std::string> m_closeTags;
};

} // namespace

std::unique_ptr<ExportWriter> createXmlWriter(Sink &sink, const RegionalSettings &rs)
{
    return std::make_unique<XmlWriter>(sink, rs);
}

QString PrvekXML(const QString &name, const QString &value)
{
    std::string out;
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
