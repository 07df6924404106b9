// libFuzzer target for reading SQL text: the lexer's tokens cover the text exactly, a script read
// piece by piece splits as the whole text does, and the comment removal and the encodings' survey
// take any bytes.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

#include <QByteArray>
#include <QString>

#include "sql/SqlLexer.h"
#include "sql/SqlText.h"
#include "workbench/Komentare.h"
#include "workbench/ScriptEncoding.h"
#include "workbench/ScriptScanner.h"
#include "workbench/ScriptSplitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ScriptEncoding::Surveyor surveyor;
    surveyor.add(bytes);
    (void)surveyor.finish();
    const QString text = QString::fromUtf8(bytes);

    for (const bool more : {false, true}) {
        qsizetype pos = 0;
        while (pos < text.size()) {
            const SqlToken t = SqlLexer::tokenAt(text, pos, more);
            if (t.start != pos || t.end <= t.start || t.end > text.size())
                std::abort();
            pos = t.end;
        }
    }

    const QList<ScriptStatement> whole = ScriptSplitter::split(text);
    // The same text in pieces of a length the first byte gives.
    const qsizetype piece = size > 0 ? 1 + data[0] % 7 : 1;
    ScriptScanner scanner;
    scanner.setStatementLimit(std::numeric_limits<qint64>::max());
    QList<ScriptStatement> streamed;
    for (qsizetype i = 0; i <= text.size(); i += piece) {
        if (i < text.size())
            scanner.append(QStringView(text).sliced(i, qMin(piece, text.size() - i)));
        else
            scanner.finish();
        while (std::optional<ScriptStatement> s = scanner.next())
            streamed.append(*s);
    }
    if (!scanner.isFinished()) {
        scanner.finish();
        while (std::optional<ScriptStatement> s = scanner.next())
            streamed.append(*s);
    }
    if (streamed.size() != whole.size())
        std::abort();
    for (qsizetype k = 0; k < whole.size(); ++k) {
        if (streamed[k].text != whole[k].text || streamed[k].line != whole[k].line ||
            streamed[k].start != whole[k].start || streamed[k].kind != whole[k].kind)
            std::abort();
    }

    QString removed = text;
    OdstranitKomentare(removed);
    (void)SqlText::findEarlyEnd(text);
    return 0;
}
