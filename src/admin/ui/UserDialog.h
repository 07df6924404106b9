#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// A new user of the server (name, first and last name, password typed twice), or a new password
// for one. The password is never shown; the fields are emptied when the dialog goes.
class UserDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Purpose { NewUser, NewPassword };

    // user: whose password changes (NewPassword).
    UserDialog(Purpose purpose, const QString &user = {}, QWidget *parent = nullptr);
    ~UserDialog() override;

    QString userName() const;
    QString firstName() const;
    QString lastName() const;
    QString password() const;

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *firstNameEdit() const { return m_first; }
    QLineEdit *lastNameEdit() const { return m_last; }
    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *confirmationEdit() const { return m_confirmation; }
    QLabel *problemLabel() const { return m_problem; }

    // Refuses an empty name, an empty password and two passwords that differ, saying so.
    void accept() override;

private:
    Purpose m_purpose;
    QLineEdit *m_name;
    QLineEdit *m_first;
    QLineEdit *m_last;
    QLineEdit *m_password;
    QLineEdit *m_confirmation;
    QLabel *m_problem;
};
