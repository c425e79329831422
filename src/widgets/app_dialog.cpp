#include "widgets/app_dialog.h"

#include "app/theme.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <coroutine>
#include <memory>

AppDialog::AppDialog(QWidget *parent, bool dismissible)
    : QDialog(parent ? parent->window() : nullptr), m_dismissible(dismissible)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (dismissible)
        flags |= Qt::WindowCloseButtonHint;
    setWindowFlags(flags);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(16);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->hide();
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("DialogTitle"));
    m_title->setWordWrap(true);
    m_title->hide();
    heading->addWidget(m_icon);
    heading->addWidget(m_title, 1);
    outer->addLayout(heading);

    m_content = new QVBoxLayout;
    m_content->setSpacing(12);
    outer->addLayout(m_content, 1);

    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    m_actions->addStretch(1);
    outer->addLayout(m_actions);
}

void AppDialog::setHeading(const QString &title, const QString &iconName, const QColor &iconColor)
{
    setWindowTitle(title);
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    if (!iconName.isEmpty()) {
        m_icon->setPixmap(Theme::iconPixmap(iconName, iconColor.isValid() ? iconColor : Theme::primary, 28));
        m_icon->show();
    } else {
        m_icon->hide();
    }
}

QPushButton *AppDialog::addAction(const QString &text, const QString &kind)
{
    auto *button = new QPushButton(text, this);
    button->setAutoDefault(false);
    if (!kind.isEmpty())
        button->setProperty("kind", kind);
    button->setMinimumHeight(40);
    m_actions->addWidget(button);
    return button;
}

void AppDialog::reject()
{
    if (m_dismissible)
        QDialog::reject();
}

void AppDialog::closeEvent(QCloseEvent *event)
{
    if (!m_dismissible && result() != Accepted) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

namespace {
// Resumes the awaiting coroutine when the dialog finishes or is destroyed, whichever
// comes first, exactly once.
struct DialogAwaiter
{
    struct State
    {
        std::coroutine_handle<> handle;
        int result = QDialog::Rejected;
        bool done = false;
    };
    QPointer<QDialog> dialog;
    std::shared_ptr<State> state = std::make_shared<State>();

    bool await_ready() const { return dialog.isNull(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        state->handle = handle;
        auto finish = [s = state](int r) {
            if (s->done)
                return;
            s->done = true;
            s->result = r;
            // The connections stay (they only hold the state); the flag makes this run once.
            s->handle.resume();
        };
        QObject::connect(dialog, &QDialog::finished, finish);
        QObject::connect(dialog, &QObject::destroyed, [finish] { finish(QDialog::Rejected); });
    }
    int await_resume() const { return state->result; }
};
}

QCoro::Task<int> AppDialog::openAndWait(QDialog *dialog)
{
    // A named awaiter: GCC 12 mishandles temporaries with members in a co_await expression.
    DialogAwaiter awaiter;
    awaiter.dialog = dialog;
    dialog->open();
    const int result = co_await awaiter;
    co_return result;
}
