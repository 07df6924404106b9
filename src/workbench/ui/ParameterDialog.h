#pragma once

#include <QDialog>
#include <QList>

#include "workbench/RunStatement.h"
#include "workbench/StatementSession.h"

class QCheckBox;
class QLineEdit;

// Asks for the values of a statement's :name parameters, one row per name: the name, the type
// the engine expects, the value (last session's value filled in) and NULL. The values are bound
// as parameters, never put into the statement's text.
class ParameterDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ParameterDialog(const QList<StatementSession::ParameterField> &fields,
                             QWidget *parent = nullptr);

    // What the user confirmed, in the order of the fields.
    ParameterValues values() const;

    // The editors of row i, for tests.
    QLineEdit *valueEdit(int i) const { return m_values.at(i); }
    QCheckBox *nullBox(int i) const { return m_nulls.at(i); }

private:
    QList<StatementSession::ParameterField> m_fields;
    QList<QLineEdit *> m_values;
    QList<QCheckBox *> m_nulls;
};
