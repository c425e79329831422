#pragma once
// One field of a form: its label above, the editor, and a red error text under it that
// clears as soon as the user edits the field again.
//
//   auto *name = new FormField("اسم الشركة", new QLineEdit);
//   name->setError("اسم الشركة مطلوب");
#include <QWidget>

class QLabel;
class QLineEdit;

class FormField : public QWidget
{
    Q_OBJECT
public:
    // Takes `editor` (made a child of the field); `trailing`, if given, stands beside it
    // (such as a check box).
    FormField(const QString &label, QWidget *editor, QWidget *parent = nullptr, QWidget *trailing = nullptr);
    // A field with a one-line text box.
    static FormField *line(const QString &label, QWidget *parent = nullptr);

    QWidget *editor() const { return m_editor; }
    // The editor as a text box (null when it is another kind).
    QLineEdit *lineEdit() const;
    QLabel *label() const { return m_label; }
    QLabel *errorLabel() const { return m_error; }

    // Shows the error under the field and marks the editor; an empty text clears it.
    void setError(const QString &text);
    QString error() const;

private slots:
    void clearError() { setError({}); }

private:
    QWidget *m_editor;
    QLabel *m_label;
    QLabel *m_error;
};
