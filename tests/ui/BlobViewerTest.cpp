/*
 * Tests for BlobViewer, the dialog that shows a field's value as text, a hex dump and a picture.
 * Most tests build a Content and run the dialog through ScriptedPrompts with runWith. Its handler
 * acts as the user would and then ends the dialog. Each test then checks the returned optional
 * Value: empty when nothing should be written back, otherwise the new bytes and their kind. File
 * choices are queued before the dialog runs, and the recorded messages and file dialogs are
 * inspected afterwards.
 */
#include "ui/BlobViewer.h"

#include "database/BinaryValue.h"
#include "database/MemoryDataset.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"
#include "ui/HexLinesModel.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

namespace {
QByteArray pngBytes()
{
    // A 3 × 2 image gives a small valid PNG, used as picture content and later checked by its
    // size.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

using TestSupport::writeFile;

// Unlike the shared readFile, which returns a fallback, this reader fails the test when the file
// cannot be opened.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

BlobViewer::Content content(bool binary, const QByteArray &bytes, bool editable)
{
    BlobViewer::Content c;
    c.columnName = QStringLiteral("DATA");
    c.binary = binary;
    c.bytes = bytes;
    c.editable = editable;
    return c;
}

QPushButton *button(QDialog &dialog, const char *name)
{
    // Buttons are found by object name; the result is null when the dialog has no such button.
    return dialog.findChild<QPushButton *>(QLatin1String(name));
}

QStringList tabTexts(const BlobViewer &viewer)
{
    QStringList texts;
    for (int k = 0; k < viewer.tabs()->count(); ++k)
        texts << viewer.tabs()->tabText(k);
    return texts;
}

// Runs the dialog through the prompts; `act` does what the user would, then the dialog ends with
// `result` (Accepted for OK).
std::optional<Value> runWith(ScriptedPrompts &prompts, const BlobViewer::Content &c,
                             std::function<void(BlobViewer &)> act, int result)
{
    // The handler runs inside execDialog in place of showing the dialog. The captured references
    // stay valid because run() returns before runWith does.
    prompts.handleDialog([&](QDialog &dialog) {
        // A reference dynamic_cast throws if any other dialog is executed, so a wrong dialog fails
        // the test loudly.
        auto &viewer = dynamic_cast<BlobViewer &>(dialog);
        act(viewer);
        dialog.done(result);
        // Hands back the result set by done(), as executing the dialog would have.
        return dialog.result();
    });
    return BlobViewer::run(prompts, nullptr, c);
}

TEST(BlobViewer, LargeValueFormatsOnlyTheLinesShown)
{
    // 20 MiB of zeros with a changed byte every 4093 bytes, so lines differ and the last line is
    // worth comparing.
    QByteArray bytes(20 * 1024 * 1024, '\0');
    for (qsizetype k = 0; k < bytes.size(); k += 4093)
        bytes[k] = char(k);
    ScriptedPrompts prompts;
    const auto value = runWith(
        prompts, content(true, bytes, false),
        [&](BlobViewer &viewer) {
            EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Hodnota pole DATA"));
            EXPECT_EQ(tabTexts(viewer), (QStringList{QStringLiteral("Text"), QStringLiteral("Hex")}));
            EXPECT_EQ(viewer.tabs()->currentWidget(), viewer.hexView());
            HexLinesModel *model = viewer.hexModel();
            // 20 971 520 bytes at 16 bytes per line give 1 310 720 lines, and none is formatted
            // before the view is painted.
            EXPECT_EQ(model->rowCount(), 1310720);
            EXPECT_EQ(model->formattedLines(), 0);
            viewer.show();
            // grab() paints the shown dialog, so the view asks only for its visible rows; the
            // bounds show the formatting is lazy.
            viewer.grab();
            EXPECT_GT(model->formattedLines(), 0);
            EXPECT_LT(model->formattedLines(), 1000);
            // After scrolling to the end, fewer than 2000 lines have been formatted in total: the
            // first screen and the last, not the whole value.
            viewer.hexView()->scrollToBottom();
            viewer.grab();
            EXPECT_LT(model->formattedLines(), 2000);
            // Row 1310719 is the last line, and it must match what BinaryValue::hexLine makes from
            // the same offset.
            EXPECT_EQ(model->index(1310719).data().toString(), BinaryValue::hexLine(bytes, 1310719));
            // The text tab is made when first shown, and only from the first bytes.
            EXPECT_TRUE(viewer.textView()->toPlainText().isEmpty());
            // Switching to the text tab is what first fills it.
            viewer.tabs()->setCurrentWidget(viewer.textView());
            // The preview is cut at kMaxTextPreviewBytes, which the status reports as 262 144 B.
            EXPECT_EQ(viewer.textView()->toPlainText().size(), BlobViewer::kMaxTextPreviewBytes);
            EXPECT_TRUE(viewer.textView()->isReadOnly());
            // The status groups digits with no-break spaces: 20 971 520 B in all.
            EXPECT_EQ(viewer.status(),
                      QStringLiteral("binární, 20\u00A0971\u00A0520 B. Text ukazuje jen prvních "
                                     "262\u00A0144 B."));
            // Read only: nothing to load, and one button to close.
            EXPECT_EQ(button(viewer, "loadFromFile"), nullptr);
            EXPECT_EQ(button(viewer, "ok"), nullptr);
            ASSERT_NE(button(viewer, "close"), nullptr);
            EXPECT_EQ(button(viewer, "close")->text(), QStringLiteral("Zavřít"));
        },
        QDialog::Rejected);
    // Closing with Rejected gives no value.
    EXPECT_FALSE(value);
    // The dialog is recorded under its object name.
    EXPECT_EQ(prompts.dialogs, std::vector<QString>{QStringLiteral("BlobViewer")});
}

TEST(BlobViewer, EveryControlHasAName)
{
    ScriptedPrompts prompts;
    BlobViewer viewer(prompts, content(true, pngBytes(), true));
    // PNG content adds a third, picture tab.
    EXPECT_EQ(tabTexts(viewer),
              (QStringList{QStringLiteral("Text"), QStringLiteral("Hex"), QStringLiteral("Obrázek")}));
    // Checks every focusable control for an accessible name. Tab bars, scroll bars, Qt's internal
    // widgets, parentless widgets and the viewports of scroll areas are skipped.
    for (QWidget *w : viewer.findChildren<QWidget *>()) {
        if (w->focusPolicy() == Qt::NoFocus || w->inherits("QTabBar") || w->inherits("QScrollBar") ||
            w->objectName().startsWith(QLatin1String("qt_")) || !w->parentWidget() ||
            w->parentWidget()->inherits("QAbstractScrollArea"))
            continue;
        EXPECT_FALSE(w->accessibleName().isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
    for (const char *name : {"saveToFile", "loadFromFile", "ok", "cancel"})
        ASSERT_NE(button(viewer, name), nullptr) << name;
    EXPECT_EQ(button(viewer, "saveToFile")->text(), QStringLiteral("Uložit do souboru…"));
    EXPECT_EQ(button(viewer, "loadFromFile")->text(), QStringLiteral("Načíst ze souboru…"));
    EXPECT_EQ(button(viewer, "cancel")->text(), QStringLiteral("Zrušit"));
    // A binary value's text is only shown, even where the value may change.
    EXPECT_TRUE(viewer.textView()->isReadOnly());
    // The label states the picture's size in pixels.
    EXPECT_EQ(viewer.picture().size(), QSize(3, 2));
    EXPECT_EQ(viewer.findChild<QLabel *>(QStringLiteral("pictureSize"))->text(), QStringLiteral("3 × 2 px"));
}

TEST(BlobViewer, SaveWritesTheExactBytes)
{
    QByteArray binary;
    // k * 7 mod 256 runs through every byte value, zero and line-end bytes included, so any change
    // made while saving would show.
    for (int k = 0; k < 70000; ++k)
        binary += char(k * 7 % 256);
    const struct
    {
        const char *name;
        bool binary;
        QByteArray bytes;
        QString suggested;
    } cases[] = {
        {"binary", true, binary, QStringLiteral("DATA.bin")},
        {"picture", true, pngBytes(), QStringLiteral("DATA.png")},
        {"text", false, QByteArray("řádek 1\r\nřádek 2\u00A0\r\n"), QStringLiteral("DATA.txt")},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString original = dir.filePath(QStringLiteral("original"));
        const QString saved = dir.filePath(QStringLiteral("saved"));
        // The original is written so cmp can compare it with the saved copy byte for byte, apart
        // from Qt's reading.
        writeFile(original, c.bytes);
        ScriptedPrompts prompts;
        prompts.chooseFile(saved);
        const auto value = runWith(
            prompts, content(c.binary, c.bytes, true),
            [&](BlobViewer &viewer) {
                button(viewer, "saveToFile")->click();
                EXPECT_TRUE(viewer.status().contains(QStringLiteral("Uloženo do souboru"))) << c.name;
            },
            QDialog::Accepted);
        // Saving does not change the value, so OK still gives nothing.
        EXPECT_FALSE(value) << c.name; // nothing changed
        ASSERT_EQ(prompts.fileDialogs.size(), 1u);
        EXPECT_TRUE(prompts.fileDialogs[0].save);
        EXPECT_TRUE(prompts.fileDialogs[0].dialog.overwritePrompt);
        EXPECT_EQ(prompts.fileDialogs[0].dialog.fileName, c.suggested) << c.name;
        EXPECT_EQ(readFile(saved), c.bytes) << c.name;
        const QString cmp = QStandardPaths::findExecutable(QStringLiteral("cmp"));
        ASSERT_FALSE(cmp.isEmpty());
        // cmp exits with 0 only when the two files are identical.
        EXPECT_EQ(QProcess::execute(cmp, {original, saved}), 0) << c.name;
        EXPECT_TRUE(prompts.messages.empty()) << c.name;
    }
}

TEST(BlobViewer, SaveFailureIsReported)
{
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    // A path under folders that do not exist makes the write fail; one error message must name the
    // file.
    prompts.chooseFile(dir.filePath(QStringLiteral("no/such/folder/x.bin")));
    BlobViewer viewer(prompts, content(true, QByteArray("abc"), false));
    viewer.saveToFile();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].heading, QStringLiteral("Chyba"));
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("x.bin")))
        << prompts.messages[0].text.toStdString();
}

TEST(BlobViewer, LoadPictureGivesTheFileBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.png"));
    const QByteArray png = pngBytes();
    writeFile(path, png);
    ScriptedPrompts prompts;
    prompts.chooseFile(path);
    BlobViewer::Content c = content(true, QByteArray(), true);
    // With a null value there is nothing to save and no picture tab until a file is loaded.
    c.null = true;
    const auto value = runWith(
        prompts, c,
        [&](BlobViewer &viewer) {
            EXPECT_FALSE(button(viewer, "saveToFile")->isEnabled()); // nothing to save of a null
            EXPECT_EQ(tabTexts(viewer), (QStringList{QStringLiteral("Text"), QStringLiteral("Hex")}));
            button(viewer, "loadFromFile")->click();
            EXPECT_EQ(tabTexts(viewer), (QStringList{QStringLiteral("Text"), QStringLiteral("Hex"),
                                                     QStringLiteral("Obrázek")}));
            EXPECT_EQ(viewer.picture().size(), QSize(3, 2));
            // The hex model holds exactly the loaded file's bytes.
            EXPECT_EQ(viewer.hexModel()->bytes(), png);
            EXPECT_TRUE(viewer.status().contains(QStringLiteral("obrázek PNG")));
            EXPECT_TRUE(button(viewer, "saveToFile")->isEnabled());
        },
        QDialog::Accepted);
    ASSERT_TRUE(value);
    // A binary field gets the Bytes kind and the file's bytes unchanged.
    EXPECT_EQ(value->kind, Value::Kind::Bytes);
    EXPECT_EQ(value->bytes, readFile(path));
    EXPECT_TRUE(prompts.messages.empty());
}

TEST(BlobViewer, LoadTextReadsUtf8OrWindows1250)
{
    // Three files: plain UTF-8, UTF-8 starting with a byte order mark that must be dropped, and
    // Windows-1250 bytes that must be read with that encoding and noted as such in the status.
    const struct
    {
        const char *name;
        QByteArray file;
        QString text;
        QString note;
    } cases[] = {
        {"utf-8", QByteArray("Příliš žluťoučký"), QStringLiteral("Příliš žluťoučký"),
         QStringLiteral("(UTF-8)")},
        {"utf-8 with its mark", QByteArray("\xEF\xBB\xBFkůň"), QStringLiteral("kůň"),
         QStringLiteral("(UTF-8)")},
        {"windows-1250", QByteArray("P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD\r\nk\xF9\xF2"),
         QStringLiteral("Příliš žluťoučký\r\nkůň"), QStringLiteral("načten jako Windows-1250")},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        writeFile(path, c.file);
        ScriptedPrompts prompts;
        prompts.chooseFile(path);
        const auto value = runWith(
            prompts, content(false, QByteArray("staré"), true),
            [&](BlobViewer &viewer) {
                viewer.loadFromFile();
                // The editor holds line ends as \n, so the expected text is compared with its CRLF
                // replaced.
                EXPECT_EQ(viewer.textView()->toPlainText(),
                          QString(c.text).replace(QStringLiteral("\r\n"), "\n"))
                    << c.name;
                EXPECT_TRUE(viewer.status().contains(c.note)) << c.name << viewer.status().toStdString();
            },
            QDialog::Accepted);
        ASSERT_TRUE(value) << c.name;
        EXPECT_EQ(value->kind, Value::Kind::Text);
        // Whatever the file's encoding, the value comes back as UTF-8 with its CRLF kept.
        EXPECT_EQ(value->bytes, c.text.toUtf8()) << c.name;
    }
}

TEST(BlobViewer, LoadRefusesWhatItCannotTake)
{
    QTemporaryDir dir;
    // Sparse: no disk is taken.
    const QString large = dir.filePath(QStringLiteral("large.bin"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Resizing to one byte over kMaxFileBytes makes a file that is too large.
        ASSERT_TRUE(file.resize(BlobViewer::kMaxFileBytes + 1));
    }
    ScriptedPrompts prompts;
    prompts.chooseFile(large);
    // Three queued choices, taken one per loadFromFile: the file that is too large, a folder, then
    // a cancel.
    prompts.chooseFile(dir.path());
    prompts.cancelFile();
    const auto value = runWith(
        prompts, content(true, QByteArray("abc"), true),
        [&](BlobViewer &viewer) {
            viewer.loadFromFile();
            viewer.loadFromFile();
            viewer.loadFromFile();
            // None of the three loads changes the value.
            EXPECT_EQ(viewer.hexModel()->bytes(), QByteArray("abc"));
        },
        QDialog::Accepted);
    EXPECT_FALSE(value);
    // The cancel gives no message; the other two give one each.
    ASSERT_EQ(prompts.messages.size(), 2u);
    const QString nbsp(QChar(0x00A0));
    // The limit is 268 435 456 B, shown as 256 MB, and the file is one byte larger. No-break
    // spaces group the digits.
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Soubor ") + large +
                                            QStringLiteral(" je příliš velký (268") + nbsp + "435" + nbsp +
                                            QStringLiteral("457 B). Do pole lze načíst nejvýše 256 MB (268") +
                                            nbsp + "435" + nbsp + "456 B).");
    EXPECT_EQ(prompts.messages[1].text,
              QStringLiteral("Soubor %1 nelze otevřít: je to složka").arg(dir.path()));
    // The open dialog is asked to accept only existing files.
    EXPECT_TRUE(prompts.fileDialogs[0].dialog.mustExist);
}

TEST(BlobViewer, CancelOrNoChangeGivesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    writeFile(path, QByteArray("nový"));
    // Every case must give nothing: edits or loads followed by Cancel, OK without a change, and an
    // edit undone before OK. The result follows from the final text, not from whether anything was
    // edited.
    const struct
    {
        const char *name;
        int result;
        std::function<void(BlobViewer &)> act;
    } cases[] = {
        {"edited, cancelled", QDialog::Rejected,
         [](BlobViewer &v) { v.textView()->insertPlainText(QStringLiteral("x")); }},
        {"loaded, cancelled", QDialog::Rejected, [](BlobViewer &v) { v.loadFromFile(); }},
        {"OK without a change", QDialog::Accepted, [](BlobViewer &) {}},
        {"edited back", QDialog::Accepted,
         [](BlobViewer &v) {
             v.textView()->insertPlainText(QStringLiteral("x"));
             // The cursor copy returned by textCursor still edits the same document, so this
             // removes the x just typed.
             v.textView()->textCursor().deletePreviousChar();
         }},
    };
    for (const auto &c : cases) {
        ScriptedPrompts prompts;
        prompts.chooseFile(path);
        // The original uses CRLF, so giving nothing back requires line ends to survive the trip
        // through the editor unchanged.
        EXPECT_FALSE(runWith(prompts, content(false, QByteArray("a\r\nb"), true), c.act, c.result)) << c.name;
    }
}

TEST(BlobViewer, EditedTextGivesUtf8)
{
    ScriptedPrompts prompts;
    const auto value = runWith(
        prompts, content(false, QByteArray("řádek 1\r\nřádek 2"), true),
        [](BlobViewer &viewer) {
            QPlainTextEdit *text = viewer.textView();
            EXPECT_FALSE(text->isReadOnly());
            EXPECT_EQ(viewer.tabs()->currentWidget(), text);
            text->moveCursor(QTextCursor::End);
            // The \n typed here must become \r\n in the value, because the original used CRLF.
            text->insertPlainText(QStringLiteral("\nž\u00A0x"));
            // The dump follows the edit.
            viewer.tabs()->setCurrentWidget(viewer.hexView());
            // The hex model shows the edited text as UTF-8 once the hex tab is current.
            EXPECT_EQ(viewer.hexModel()->bytes(), QStringLiteral("řádek 1\r\nřádek 2\r\nž\u00A0x").toUtf8());
        },
        QDialog::Accepted);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->kind, Value::Kind::Text);
    // Line ends as the value had them, no-break spaces kept.
    EXPECT_EQ(value->bytes, QStringLiteral("řádek 1\r\nřádek 2\r\nž\u00A0x").toUtf8());
}

TEST(BlobViewer, ContentOfADatasetField)
{
    // The dataset has one blob and one memo column; the second row sets only its memo, so its blob
    // stays null.
    MemoryDataset dataset;
    FieldDef blob;
    blob.name = QStringLiteral("OBRAZEK");
    blob.type = FieldType::ftBlob;
    FieldDef memo;
    memo.name = QStringLiteral("POZNAMKA");
    memo.type = FieldType::ftMemo;
    dataset.open({blob, memo});
    const int row = dataset.append();
    dataset.setValue(row, 0, Value::fromBytes(pngBytes()));
    const int empty = dataset.append();
    dataset.setValue(empty, 1, Value::fromUtf8(QByteArray("čaj")));

    // contentOf takes the column name from the field, binary from the field type, and editable
    // from its last argument.
    const BlobViewer::Content picture = BlobViewer::contentOf(dataset, row, 0, true);
    EXPECT_EQ(picture.columnName, QStringLiteral("OBRAZEK"));
    EXPECT_TRUE(picture.binary);
    EXPECT_FALSE(picture.null);
    EXPECT_TRUE(picture.editable);
    EXPECT_EQ(picture.bytes, pngBytes());
    const BlobViewer::Content text = BlobViewer::contentOf(dataset, empty, 1, false);
    EXPECT_FALSE(text.binary);
    EXPECT_EQ(text.bytes, QByteArray("čaj"));
    // The untouched blob of the second row gives content marked null.
    EXPECT_TRUE(BlobViewer::contentOf(dataset, empty, 0, false).null);
}
} // namespace
