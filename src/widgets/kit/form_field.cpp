#include "widgets/kit/form_field.h"

#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QVBoxLayout>

FormField::FormField(const QString &label, QWidget *editor, QWidget *parent, QWidget *trailing)
    : QWidget(parent), m_editor(editor)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_label = new QLabel(label, this);
    m_label->setProperty("role", "fieldLabel");
    m_label->setBuddy(editor);
    // At the start of the line like every label, also one written in Latin letters
    // ("ISBN"), which a label would otherwise put on the left from its own text.
    m_label->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute
                          | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    layout->addWidget(m_label);
    if (trailing) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(editor, 1);
        line->addWidget(trailing);
        layout->addLayout(line);
        // Tab goes from the field to what stands beside it, even when that was made first.
        QWidget::setTabOrder(editor, trailing);
    } else {
        layout->addWidget(editor);
    }
    m_error = new QLabel(this);
    m_error->setProperty("role", "fieldError");
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);
    setFocusProxy(editor);
    editor->setAccessibleName(label);

    // The editor's user property (a text box's text, a box's choice, a check's state)
    // announces every edit: the error goes with it.
    const QMetaProperty user = editor->metaObject()->userProperty();
    if (user.isValid() && user.hasNotifySignal()) {
        const int slot = metaObject()->indexOfMethod("clearError()");
        connect(editor, user.notifySignal(), this, metaObject()->method(slot));
    }
}

FormField *FormField::line(const QString &label, QWidget *parent)
{
    return new FormField(label, new QLineEdit, parent);
}

QLineEdit *FormField::lineEdit() const
{
    return qobject_cast<QLineEdit *>(m_editor);
}

void FormField::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    m_editor->setProperty("invalid", !text.isEmpty());
    Theme::repolish(m_editor);
}

QString FormField::error() const
{
    return m_error->text();
}
