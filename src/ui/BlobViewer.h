#pragma once

#include "database/Value.h"
#include "ui/Prompts.h"

#include <optional>

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QString>

class Dataset;
class HexLinesModel;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

// The value of one field at full length: its text, its hexadecimal dump and, where its bytes are
// a PNG, JPEG, GIF or BMP picture, the picture; saved to a file byte for byte and, where the field
// may change, loaded from one or (text) edited. The dialog returns the new value; the caller
// writes it.
class BlobViewer : public QDialog
{
    Q_OBJECT

public:
    struct Content
    {
        QString columnName;
        // Bytes without a character set (isBinaryType: binary blobs, OCTETS); otherwise text.
        bool binary = false;
        // Binary: the raw bytes. Text: UTF-8 as the dataset holds it; text of a NONE column is
        // passed the same way, already read as UTF-8 or Windows-1250 when it was fetched.
        QByteArray bytes;
        bool null = false;
        bool editable = false;
    };

    // Larger files are refused by "Načíst ze souboru…" (256 MB).
    static constexpr qint64 kMaxFileBytes = qint64(256) * 1024 * 1024;
    // The text tab of a binary value shows at most this many bytes of it (256 kB): laying out a
    // megabyte with no line end takes the text box most of a second.
    static constexpr qint64 kMaxTextPreviewBytes = qint64(256) * 1024;

    // The field at row and col of the dataset: binary by its type, text as UTF-8.
    static Content contentOf(const Dataset &dataset, int row, int col, bool editable);
    // Runs the dialog through prompts.execDialog: the new value after OK (Value::fromBytes for
    // binary, Value::fromUtf8 for text); nothing when cancelled, closed or unchanged.
    static std::optional<Value> run(Prompts &prompts, QWidget *parent, const Content &content);

    BlobViewer(Prompts &prompts, const Content &content, QWidget *parent = nullptr);
    ~BlobViewer() override;

    // The value the dialog holds now, when it differs from the one it was given.
    std::optional<Value> newValue() const;

    // The buttons' actions (the tests' way in).
    void saveToFile();
    void loadFromFile();

    QString status() const;
    QTabWidget *tabs() const { return m_tabs; }
    QPlainTextEdit *textView() const { return m_text; }
    QTableView *hexView() const { return m_hex; }
    HexLinesModel *hexModel() const { return m_hexModel; }
    // Null when the bytes are no picture.
    const QImage &picture() const { return m_image; }

private:
    QByteArray currentBytes() const;
    bool isNullNow() const;
    void showBytes(); // hex, picture and status after the bytes changed
    void showText();  // the text tab of a binary value, built when first shown
    void setEditorText(const QString &text);
    void onTabChanged();
    void updateStatus();
    QString textOfEditor() const;
    QString suggestedFileName() const;

    Prompts &m_prompts;
    Content m_content;
    std::optional<Value> m_loaded; // from "Načíst ze souboru…"
    bool m_textEdited = false;     // the user changed the text since it was set
    bool m_settingText = false;
    bool m_textShown = false; // the text tab of a binary value is filled
    bool m_hexStale = false;  // the text was edited since the dump was made
    bool m_crlf = false;      // the text's lines end with CR LF, kept so in the edited value
    bool m_ready = false;     // the constructor is done
    QString m_textNote;       // what the text tab leaves out
    QString m_note;           // the last event, after the summary in the status line
    QImage m_image;

    QTabWidget *m_tabs;
    QPlainTextEdit *m_text;
    QTableView *m_hex;
    HexLinesModel *m_hexModel;
    QWidget *m_picturePage;
    QWidget *m_pictureView;
    QLabel *m_pictureSize;
    QLabel *m_status;
    QPushButton *m_save;
    QPushButton *m_load = nullptr;
};
