/*
 * A dialog that shows one field value in Text and Hex tabs, plus a Picture tab when it is a
 * picture. It saves the value to a file and, when editable, loads it from one or lets its text be
 * edited. currentBytes picks what is current: edited text of a text value, else the loaded file,
 * else the original. showBytes rebuilds the dump, picture and status after the bytes change.
 * showText builds a binary value's text tab only when it is shown. An edit marks the dump stale,
 * and onTabChanged rebuilds it when Hex is shown.
 */
#include "ui/BlobViewer.h"

#include <string>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

#include "database/AtomicFile.h"
#include "database/BinaryValue.h"
#include "database/Dataset.h"
#include "database/Error.h"
#include "database/FieldType.h"
#include "database/LegacyText.h"
#include "ui/AccessibleLabel.h"
#include "ui/HexLinesModel.h"
#include "ui/MonospaceFont.h"
#include "ui/Zpravy.h"

namespace {
const QString kErrorCaption = QStringLiteral(" ");
const QString kErrorHeading = QStringLiteral("Chyba");

// The picture scaled down to fit, never up, centred.
class PictureView : public QWidget
{
public:
    // Holds the dialog's m_image by reference, so the view always paints the current image.
    // showBytes can replace it and call update() without telling the view; the dialog owns both.
    PictureView(const QImage &image, QWidget *parent) : QWidget(parent), m_image(image) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_image.isNull())
            return;
        QSize size = m_image.size();
        // Scales only when the image is larger: 800×600 in a 400×400 view becomes 400×300 at (0,
        // 50). A 100×50 image keeps its size and is centred.
        if (size.width() > width() || size.height() > height())
            size.scale(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
    }

private:
    const QImage &m_image;
};

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}
} // namespace

BlobViewer::Content BlobViewer::contentOf(const Dataset &dataset, int row, int col, bool editable)
{
    Content content;
    content.columnName = dataset.field(col).name;
    content.editable = editable;
    const Value value = dataset.value(row, col);
    content.null = value.isNull();
    // A value counts as binary either by its column type or because it arrives as bytes.
    content.binary = isBinaryType(dataset.field(col).type) || value.kind == Value::Kind::Bytes;
    // Bytes and Text values keep their bytes as they are. Any other non-null kind takes the
    // dataset's text for the cell in UTF-8. A null value leaves the bytes empty.
    if (value.kind == Value::Kind::Bytes || value.kind == Value::Kind::Text)
        content.bytes = value.bytes;
    else if (!content.null)
        content.bytes = dataset.text(row, col).toUtf8();
    return content;
}

std::optional<Value> BlobViewer::run(Prompts &prompts, QWidget *parent, const Content &content)
{
    // Centred over the main window even when the caller passes none.
    BlobViewer dialog(prompts, content, parent ? parent->window() : QApplication::activeWindow());
    // Anything but Accepted (Cancel, Close, Escape) gives nothing, so the caller writes nothing.
    if (prompts.execDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.newValue();
}

BlobViewer::BlobViewer(Prompts &prompts, const Content &content, QWidget *parent)
    : QDialog(parent), m_prompts(prompts), m_content(content), m_tabs(new QTabWidget(this)),
      m_text(new QPlainTextEdit(this)), m_hex(new QTableView(this)), m_hexModel(new HexLinesModel(this)),
      m_picturePage(new QWidget(this)), m_pictureView(new PictureView(m_image, m_picturePage)),
      m_pictureSize(new QLabel(m_picturePage)), m_status(new QLabel(this)),
      m_save(new QPushButton(QStringLiteral("Uložit do souboru…"), this))
{
    setObjectName(QStringLiteral("BlobViewer"));
    setWindowTitle(QStringLiteral("Hodnota pole %1").arg(content.columnName));
    // Only a text value that may change is typed into; a binary value changes only by loading a
    // file.
    const bool editsText = content.editable && !content.binary;

    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->setAccessibleName(QStringLiteral("Zobrazení hodnoty"));

    m_text->setObjectName(QStringLiteral("text"));
    m_text->setAccessibleName(QStringLiteral("Text"));
    m_text->setFont(MonospaceFont::courierNew(10));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Decoded bytes of a binary value are for looking at only: they never become the value.
    m_text->setReadOnly(!editsText);
    m_tabs->addTab(m_text, QStringLiteral("Text"));

    m_hex->setObjectName(QStringLiteral("hex"));
    m_hex->setAccessibleName(QStringLiteral("Hex"));
    m_hex->setModel(m_hexModel);
    m_hex->setFont(MonospaceFont::courierNew(10));
    m_hex->setShowGrid(false);
    m_hex->setWordWrap(false);
    m_hex->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_hex->horizontalHeader()->hide();
    m_hex->verticalHeader()->hide();
    // Fixed row heights and column width: nothing measures the lines, so only the shown ones are made.
    m_hex->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_hex->verticalHeader()->setDefaultSectionSize(m_hex->fontMetrics().height() + 2);
    m_hex->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_hex->horizontalHeader()->setDefaultSectionSize(
        m_hex->fontMetrics().horizontalAdvance(BinaryValue::hexLine(QByteArray(16, 'x'), 0)) + 16);
    m_tabs->addTab(m_hex, QStringLiteral("Hex"));

    m_picturePage->setObjectName(QStringLiteral("picturePage"));
    m_picturePage->setAccessibleName(QStringLiteral("Obrázek"));
    m_pictureView->setObjectName(QStringLiteral("picture"));
    m_pictureView->setAccessibleName(QStringLiteral("Náhled obrázku"));
    m_pictureView->setMinimumSize(64, 64);
    m_pictureSize->setObjectName(QStringLiteral("pictureSize"));
    m_pictureSize->setAccessibleName(QStringLiteral("Velikost obrázku"));
    // The size and status labels expose their shown text to screen readers, not only their names.
    AccessibleLabel::install(m_pictureSize);
    auto *pictureLayout = new QVBoxLayout(m_picturePage);
    pictureLayout->addWidget(m_pictureView, 1);
    pictureLayout->addWidget(m_pictureSize);
    // Hidden until showBytes finds a picture and adds the page as a tab.
    m_picturePage->hide();

    m_status->setObjectName(QStringLiteral("status"));
    m_status->setAccessibleName(QStringLiteral("Stav"));
    m_status->setWordWrap(true);
    AccessibleLabel::install(m_status);

    m_save->setObjectName(QStringLiteral("saveToFile"));
    m_save->setAccessibleName(QStringLiteral("Uložit do souboru"));
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &BlobViewer::saveToFile);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_save);
    if (content.editable) {
        m_load = new QPushButton(QStringLiteral("Načíst ze souboru…"), this);
        m_load->setObjectName(QStringLiteral("loadFromFile"));
        m_load->setAccessibleName(QStringLiteral("Načíst ze souboru"));
        m_load->setAutoDefault(false);
        connect(m_load, &QPushButton::clicked, this, &BlobViewer::loadFromFile);
        buttons->addWidget(m_load);
    }
    buttons->addStretch(1);
    auto *box = new QDialogButtonBox(this);
    if (content.editable) {
        QPushButton *ok = box->addButton(QDialogButtonBox::Ok);
        ok->setText(QStringLiteral("OK"));
        ok->setObjectName(QStringLiteral("ok"));
        ok->setAccessibleName(QStringLiteral("OK"));
        QPushButton *cancel = box->addButton(QDialogButtonBox::Cancel);
        cancel->setText(QStringLiteral("Zrušit"));
        cancel->setObjectName(QStringLiteral("cancel"));
        cancel->setAccessibleName(QStringLiteral("Zrušit"));
    } else {
        QPushButton *close = box->addButton(QDialogButtonBox::Close);
        close->setText(QStringLiteral("Zavřít"));
        close->setObjectName(QStringLiteral("close"));
        close->setAccessibleName(QStringLiteral("Zavřít"));
    }
    // Close has the reject role, so a read-only dialog never ends Accepted and run returns
    // nothing.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttons->addWidget(box);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
    resize(760, 480);

    if (!content.binary) {
        // Records whether the original uses CR LF, so textOfEditor can restore those line ends in
        // an edited value.
        m_crlf = content.bytes.contains("\r\n");
        // Filled before textChanged is connected and through setEditorText, so the first fill
        // never counts as an edit.
        setEditorText(QString::fromUtf8(content.bytes));
        m_textShown = true;
    }
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        // Fills made by setEditorText are skipped. A user edit makes the editor's text the current
        // bytes and marks the dump stale; the dump is rebuilt only when Hex is shown.
        if (m_settingText)
            return;
        m_textEdited = true;
        m_hexStale = true;
        updateStatus();
    });
    // m_ready is still false here, so showBytes does not build a binary value's text tab.
    // onTabChanged below does so only if Text is the current tab.
    showBytes();
    // A binary value opens where it reads best: its picture, else its dump.
    if (content.binary)
        m_tabs->setCurrentWidget(m_image.isNull() ? static_cast<QWidget *>(m_hex) : m_picturePage);
    m_ready = true;
    onTabChanged();
    // Connected after the first tab is chosen; onTabChanged was called directly once instead.
    connect(m_tabs, &QTabWidget::currentChanged, this, &BlobViewer::onTabChanged);
}

BlobViewer::~BlobViewer() = default;

QString BlobViewer::textOfEditor() const
{
    // toPlainText() would also turn no-break spaces into spaces.
    QString text = m_text->document()->toRawText();
    // toRawText separates blocks with U+2029; both separators become "\n".
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    // With m_crlf, "a\nb" in the editor becomes "a\r\nb".
    if (m_crlf)
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

QByteArray BlobViewer::currentBytes() const
{
    // Order: an edit beats a loaded file, and a loaded file beats the original. Edits count only
    // for text values, since a binary value's text tab is read-only.
    if (!m_content.binary && m_textEdited)
        return textOfEditor().toUtf8();
    return m_loaded ? m_loaded->bytes : m_content.bytes;
}

bool BlobViewer::isNullNow() const
{
    // The value stays NULL only until a file is loaded or the text is edited.
    return m_content.null && !m_loaded && !m_textEdited;
}

std::optional<Value> BlobViewer::newValue() const
{
    if (!m_content.editable || isNullNow())
        return std::nullopt;
    const QByteArray bytes = currentBytes();
    // For a non-null original, unchanged bytes mean nothing to write. A null original takes any
    // content, even an empty loaded file, which turns NULL into an empty value.
    if (!m_content.null && bytes == m_content.bytes)
        return std::nullopt;
    return m_content.binary ? Value::fromBytes(bytes) : Value::fromUtf8(bytes);
}

QString BlobViewer::status() const
{
    return m_status->text();
}

void BlobViewer::setEditorText(const QString &text)
{
    m_settingText = true;
    m_text->setPlainText(text);
    m_settingText = false;
}

void BlobViewer::showBytes()
{
    const QByteArray bytes = currentBytes();
    m_hexModel->setBytes(bytes);
    m_hexStale = false;

    m_image = QImage();
    // Only bytes that pictureKind recognises are decoded. A failed decode leaves m_image null, and
    // the tab is then removed.
    if (m_content.binary && BinaryValue::pictureKind(bytes) != BinaryValue::PictureKind::None)
        m_image.loadFromData(bytes);
    // Looked up each time, because the page is added and removed as the bytes change.
    const int pictureTab = m_tabs->indexOf(m_picturePage);
    if (m_image.isNull() && pictureTab >= 0) {
        m_tabs->removeTab(pictureTab);
    } else if (!m_image.isNull()) {
        if (pictureTab < 0)
            m_tabs->addTab(m_picturePage, QStringLiteral("Obrázek"));
        m_pictureSize->setText(QStringLiteral("%1 × %2 px").arg(m_image.width()).arg(m_image.height()));
        m_pictureView->update();
    }

    if (m_content.binary) {
        // After new bytes the binary text tab is out of date. It is rebuilt now only if it is on
        // screen, otherwise on the next switch to it.
        m_textShown = false;
        m_textNote.clear();
        if (m_ready && m_tabs->currentWidget() == m_text)
            showText();
    }
    // There is nothing to save while the value is still NULL.
    m_save->setEnabled(!isNullNow());
    updateStatus();
}

void BlobViewer::showText()
{
    // Text values are filled by the constructor or loadFromFile and keep m_textShown true. This
    // method therefore builds only a binary value's tab, once for each set of bytes.
    if (m_textShown)
        return;
    m_textShown = true;
    const QByteArray bytes = currentBytes();
    const QByteArrayView shown = BinaryValue::utf8Prefix(bytes, kMaxTextPreviewBytes);
    setEditorText(BinaryValue::displayText(shown));
    // The note appears only when the prefix is shorter than the value, such as a 1 MB value cut to
    // its first kMaxTextPreviewBytes.
    if (shown.size() < bytes.size())
        m_textNote =
            QStringLiteral("Text ukazuje jen prvních %1 B.").arg(BinaryValue::groupedNumber(shown.size()));
    updateStatus();
}

void BlobViewer::onTabChanged()
{
    if (m_tabs->currentWidget() == m_text)
        showText();
    else if (m_hexStale && m_tabs->currentWidget() == m_hex)
        showBytes();
}

void BlobViewer::updateStatus()
{
    QString summary;
    if (isNullNow())
        summary = QStringLiteral("Pole nemá hodnotu (NULL).");
    else if (m_content.binary)
        summary = BinaryValue::describe(currentBytes()) + QLatin1Char('.');
    else
        summary =
            QStringLiteral("text, %1 B v UTF-8.").arg(BinaryValue::groupedNumber(currentBytes().size()));
    // The text tab's note comes before the last event's note.
    for (const QString &note : {m_textNote, m_note}) {
        if (!note.isEmpty())
            summary += QLatin1Char(' ') + note;
    }
    m_status->setText(summary);
}

QString BlobViewer::suggestedFileName() const
{
    QString suffix = QStringLiteral("txt");
    if (m_content.binary) {
        suffix = BinaryValue::pictureSuffix(BinaryValue::pictureKind(currentBytes()));
        if (suffix.isEmpty())
            suffix = QStringLiteral("bin");
    }
    QString name = m_content.columnName;
    // A column's name may hold what no file name may.
    static const QString kNotInNames = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : name) {
        if (kNotInNames.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    if (name.isEmpty())
        name = QStringLiteral("hodnota");
    return name + QLatin1Char('.') + suffix;
}

void BlobViewer::saveToFile()
{
    if (isNullNow())
        return;
    const QByteArray bytes = currentBytes();
    Prompts::FileDialog d;
    d.title = QStringLiteral("Uložit hodnotu do souboru");
    d.fileName = suggestedFileName();
    const BinaryValue::PictureKind kind =
        m_content.binary ? BinaryValue::pictureKind(bytes) : BinaryValue::PictureKind::None;
    // The suffix comes from the suggested name, so the first filter matches the name the dialog
    // proposes.
    const QString suffix = QFileInfo(d.fileName).suffix();
    if (kind != BinaryValue::PictureKind::None) {
        const QString name = BinaryValue::pictureName(kind);
        // The filter pairs captions and patterns with "|". The picture kind's name gets an
        // upper-case first letter.
        d.filter = QStringLiteral("%1 (*.%2)|*.%2|Všechny soubory|*")
                       .arg(name.at(0).toUpper() + name.mid(1), suffix);
    } else if (!m_content.binary) {
        d.filter = QStringLiteral("Text (*.txt)|*.txt|Všechny soubory|*");
    } else {
        d.filter = QStringLiteral("Všechny soubory|*");
    }
    d.overwritePrompt = true;
    const Prompts::FileChoice choice = m_prompts.saveFile(this, d);
    if (!choice.accepted || choice.fileName.isEmpty())
        return;
    try {
        // The file is committed only after the whole write. Any exception shows
        // currentErrorMessage, returns early and leaves the status note unchanged.
        AtomicFile file(choice.fileName);
        file.write(bytes);
        file.commit();
    } catch (...) {
        ZobrazitVarovani(m_prompts, kErrorCaption, kErrorHeading, currentErrorMessage(), QString(), this);
        return;
    }
    m_note = QStringLiteral("Uloženo do souboru %1.").arg(nativePath(choice.fileName));
    updateStatus();
}

void BlobViewer::loadFromFile()
{
    if (!m_content.editable)
        return;
    Prompts::FileDialog d;
    d.title = QStringLiteral("Načíst hodnotu ze souboru");
    d.filter = m_content.binary ? QStringLiteral("Všechny soubory|*")
                                : QStringLiteral("Text (*.txt)|*.txt|Všechny soubory|*");
    d.mustExist = true;
    const Prompts::FileChoice choice = m_prompts.openFile(this, d);
    if (!choice.accepted || choice.fileName.isEmpty())
        return;
    const QString path = nativePath(choice.fileName);
    const auto fail = [&](const QString &text) {
        ZobrazitVarovani(m_prompts, kErrorCaption, kErrorHeading, text, QString(), this);
    };
    const auto tooLarge = [&](qint64 size) {
        fail(QStringLiteral("Soubor %1 je příliš velký (%2 B). Do pole lze načíst nejvýše 256 MB (%3 B).")
                 .arg(path, BinaryValue::groupedNumber(size), BinaryValue::groupedNumber(kMaxFileBytes)));
    };
    QFile file(choice.fileName);
    // The folder check comes first, so its message says "je to složka" instead of the device's
    // error string.
    if (QFileInfo(file).isDir() || !file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Soubor %1 nelze otevřít: %2")
                 .arg(path, QFileInfo(file).isDir() ? QStringLiteral("je to složka") : file.errorString()));
        return;
    }
    // A file is refused by its reported size before any memory is taken for it.
    if (file.size() > kMaxFileBytes) {
        tooLarge(file.size());
        return;
    }
    QByteArray bytes;
    try {
        // resize may throw bad_alloc, which is caught below.
        bytes.resize(qsizetype(file.size()));
        qint64 got = 0;
        while (got < bytes.size()) {
            const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
            // A read returning 0 or -1 ends the loop. truncate keeps only the bytes read, so a
            // file that shrank gives the shorter content.
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(qsizetype(got));
        // A file that grew since its size was taken (or tells none, as a pipe does): the rest.
        while (file.error() == QFileDevice::NoError && bytes.size() <= kMaxFileBytes) {
            const QByteArray more = file.read(qint64(64) * 1024);
            if (more.isEmpty())
                break;
            bytes += more;
        }
    } catch (const std::bad_alloc &) {
        fail(QStringLiteral("Soubor %1 se nevejde do paměti.").arg(path));
        return;
    }
    if (file.error() != QFileDevice::NoError) {
        fail(QStringLiteral("Soubor %1 nelze přečíst: %2").arg(path, file.errorString()));
        return;
    }
    if (bytes.size() > kMaxFileBytes) {
        tooLarge(bytes.size());
        return;
    }

    if (m_content.binary) {
        m_loaded = Value::fromBytes(bytes);
        m_note = QStringLiteral("Načteno ze souboru %1.").arg(path);
    } else {
        const std::string_view raw(bytes.constData(), size_t(bytes.size()));
        // The whole file is checked as UTF-8. If that fails, each byte is taken as Windows-1250
        // and converted to UTF-8.
        if (LegacyText::isUtf8(raw)) {
            // The mark of the encoding is no part of the text.
            if (bytes.startsWith("\xEF\xBB\xBF"))
                bytes.remove(0, 3);
            m_loaded = Value::fromUtf8(bytes);
            m_note = QStringLiteral("Načteno ze souboru %1 (UTF-8).").arg(path);
        } else {
            std::string utf8;
            LegacyText::appendWindows1250(utf8, raw);
            m_loaded = Value::fromUtf8(QByteArray(utf8.data(), qsizetype(utf8.size())));
            m_note = QStringLiteral("Soubor %1 není v kódování UTF-8; načten jako Windows-1250.").arg(path);
        }
        // Loaded text replaces any edit. With m_textEdited false, currentBytes returns m_loaded.
        // m_crlf follows the file's line ends, and setEditorText fills the editor without marking
        // an edit.
        m_textEdited = false;
        m_crlf = m_loaded->bytes.contains("\r\n");
        setEditorText(QString::fromUtf8(m_loaded->bytes));
    }
    // Refreshes the dump, picture, text tab of a binary value, Save button and status for the new
    // bytes.
    showBytes();
}
