#pragma once

#include <QDialog>

class Prompts;
class QCheckBox;
class QComboBox;
class QLineEdit;

// "Obnovit ze zálohy…": the backup file, the new database (a file here, or a path on the server of
// the open database), its page size and whether to restore without indexes or without checking
// the constraints. The dialog decides nothing else; the caller checks the target and asks.
class RestoreDialog : public QDialog
{
    Q_OBJECT

public:
    struct Choice
    {
        QString backupFile;
        QString target; // a file, or the path on the server
        int pageSize = 0;
        bool withoutIndexes = false;
        bool withoutValidity = false;
    };

    // server: "host/port" when the database is restored on that server, empty for a file here.
    RestoreDialog(Prompts &prompts, const QString &server, QWidget *parent = nullptr);

    void setChoice(const Choice &choice);
    Choice choice() const;

    QLineEdit *backupEdit() const { return m_backup; }
    QLineEdit *targetEdit() const { return m_target; }
    QComboBox *pageSizeBox() const { return m_pageSize; }
    QCheckBox *withoutIndexesBox() const { return m_withoutIndexes; }
    QCheckBox *withoutValidityBox() const { return m_withoutValidity; }

    void accept() override;

private:
    void browseBackup();
    void browseTarget();

    Prompts &m_prompts;
    QString m_server;
    QLineEdit *m_backup;
    QLineEdit *m_target;
    QComboBox *m_pageSize;
    QCheckBox *m_withoutIndexes;
    QCheckBox *m_withoutValidity;
};
