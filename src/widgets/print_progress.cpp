/*
 * Drives one modal progress card through the stages of a print job. The stage methods differ in
 * what they pass to show(), which builds the dialog on first use, refills it afterwards and sets
 * the cursor. hide() takes the card off the screen but keeps the dialog for the next stage. A
 * cancel is remembered for the life of the object, and printing() then does nothing.
 */
#include "widgets/print_progress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>

PrintProgress::PrintProgress(QWidget *over) : m_over(over) {}

PrintProgress::~PrintProgress()
{
    // The override cursor belongs to the application and would outlive this object if it were not
    // popped here.
    hide();
    delete m_notice;
}

QCoro::Task<QByteArray> PrintProgress::behindCard(std::function<QCoro::Task<QByteArray>()> make)
{
    // The card lives in the coroutine's frame, so its destructor also clears the screen if make()
    // throws.
    PrintProgress card(QApplication::activeWindow());
    card.preparing();
    QByteArray bytes = co_await make();
    card.hide();
    co_return bytes;
}

QString PrintProgress::preparingText()
{
    return QStringLiteral("جاري تجهيز الطباعة...");
}

QString PrintProgress::printingText(int page, int pages)
{
    return QStringLiteral("جاري الطباعة: صفحة %1 من %2").arg(page).arg(pages);
}

QString PrintProgress::sendingText()
{
    return QStringLiteral("جاري إرسال المستند إلى الطابعة...");
}

QString PrintProgress::cancelText()
{
    return QStringLiteral("إلغاء");
}

void PrintProgress::preparing()
{
    // A range of 0 to 0 makes the bar run without a percentage.
    show(preparingText(), 0, 0, false, Qt::WaitCursor);
    // Paint it now: building the print dialog holds the event loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void PrintProgress::printing(int page, int pages)
{
    if (m_cancelled) return;
    // The bar counts finished pages: page 3 of 10 sets 2 of 10, which is 20%.
    show(printingText(page, pages), page - 1, pages, true, Qt::BusyCursor);
}

void PrintProgress::sending()
{
    show(sendingText(), 0, 0, false, Qt::BusyCursor);
}

void PrintProgress::show(const QString &text, int value, int maximum, bool cancellable, Qt::CursorShape cursor)
{
    if (!m_notice) {
        m_notice = new QProgressDialog(m_over);
        m_notice->setObjectName(QStringLiteral("PrintProgress"));
        m_notice->setWindowTitle(QStringLiteral("طباعة"));
        // The bar's percentage in Western digits whatever the program's locale.
        m_bar = new QProgressBar(m_notice);
        m_bar->setLocale(QLocale::c());
        m_notice->setBar(m_bar);
        m_notice->setCancelButton(nullptr);
        m_notice->setWindowModality(Qt::ApplicationModal);
        m_notice->setMinimumDuration(0);
        m_notice->setAutoReset(false);
        m_notice->setAutoClose(false);
        m_notice->setMinimumWidth(320);
        // The flag is set before the callback runs, so a second canceled signal returns early.
        QObject::connect(m_notice, &QProgressDialog::canceled, m_notice, [this] {
            if (m_cancelled) return;
            m_cancelled = true;
            hide();
            if (m_cancel) m_cancel();
        });
    }
    if (cancellable && !m_cancelButton) {
        m_cancelButton = new QPushButton(cancelText(), m_notice);
        m_cancelButton->setObjectName(QStringLiteral("PrintCancelButton"));
        m_cancelButton->setAutoDefault(false);
        m_notice->setCancelButton(m_cancelButton);
    } else if (!cancellable && m_cancelButton) {
        // The dialog deletes its old button, which clears the QPointer, so a later cancellable
        // stage builds a new one.
        m_notice->setCancelButton(nullptr);
    }
    m_notice->setLabelText(text);
    // On the bar itself: the dialog's setValue runs the event loop of a modal card, and this is
    // called from within it.
    m_bar->setRange(0, maximum);
    m_bar->setValue(value);
    if (!m_notice->isVisible()) m_notice->show();
    // Override cursors form a stack: the first stage pushes one and later stages replace it, so
    // the single restore in hide() is enough.
    if (m_cursor)
        QApplication::changeOverrideCursor(cursor);
    else
        QApplication::setOverrideCursor(cursor);
    m_cursor = true;
}

void PrintProgress::hide()
{
    if (m_notice) m_notice->hide();
    if (m_cursor) {
        QApplication::restoreOverrideCursor();
        m_cursor = false;
    }
}
