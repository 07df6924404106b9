#pragma once

#include <QDialog>
#include <QVector>

#include "admin/UserAdmin.h"

class Connection;
class Prompts;
class QComboBox;
class QPushButton;
class QTableWidget;

// "Uživatelé a role" of a server: its users (SEC$USERS) with their roles in the open database;
// creating a user, changing a password, dropping a user (each asked about), granting and revoking a
// role. Works on an attachment of its own, given open; a password goes only into its statement.
class UsersDialog : public QDialog
{
    Q_OBJECT

public:
    UsersDialog(Connection &connection, Prompts &prompts, QWidget *parent = nullptr);

    void reload();
    void addUser();
    void changePassword();
    void dropUser();
    void grantRole();
    void revokeRole();

    QTableWidget *usersTable() const { return m_users; }
    QComboBox *rolesBox() const { return m_roles; }
    const QVector<UserAdmin::User> &users() const { return m_list; }
    // Selects the user's row; false when there is none.
    bool selectUser(const QString &name);

private:
    QString selectedUser() const;
    bool attempt(const std::function<void()> &action);
    void updateButtons();

    Connection &m_connection;
    Prompts &m_prompts;
    QVector<UserAdmin::User> m_list;
    QTableWidget *m_users;
    QComboBox *m_roles;
    QList<QPushButton *> m_userButtons;
};
