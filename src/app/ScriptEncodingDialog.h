#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QComboBox;
class QPlainTextEdit;

// Asks in which encoding to read a script file whose bytes are UTF-8 mixed with others, showing
// the lines around the first other byte as each choice reads them. Nothing is read until the user
// chooses.
class ScriptEncodingDialog : public QDialog
{
    Q_OBJECT

public:
    ScriptEncodingDialog(const QString &fileName, const QByteArray &bytes, qint64 badLine,
                         QWidget *parent = nullptr);

    // ScriptFile::utf8WithWindows1250() or one of the engine's sets.
    QString chosenCharSet() const;
    // Chooses as the user would (the tests' way in).
    bool choose(const QString &charSet);
    QString preview() const;

private:
    void showPreview();

    QByteArray m_bytes;
    qint64 m_line;
    QComboBox *m_sets;
    QPlainTextEdit *m_preview;
};
