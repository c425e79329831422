#include "widgets/print_progress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProgressDialog>

PrintProgress::PrintProgress(QWidget *over) : m_over(over) {}

PrintProgress::~PrintProgress()
{
    hide();
    delete m_notice;
}

QString PrintProgress::preparingText()
{
    return QStringLiteral("جاري تجهيز الطباعة...");
}

QString PrintProgress::printingText(int page, int pages)
{
    return QStringLiteral("جاري الطباعة: صفحة %1 من %2").arg(page).arg(pages);
}

void PrintProgress::preparing()
{
    show(preparingText(), 0, 0);
}

void PrintProgress::printing(int page, int pages)
{
    show(printingText(page, pages), page - 1, pages);
}

void PrintProgress::show(const QString &text, int value, int maximum)
{
    if (!m_notice) {
        m_notice = new QProgressDialog(m_over);
        m_notice->setObjectName(QStringLiteral("PrintProgress"));
        m_notice->setWindowTitle(QStringLiteral("طباعة"));
        m_notice->setCancelButton(nullptr);
        m_notice->setWindowModality(Qt::ApplicationModal);
        m_notice->setMinimumDuration(0);
        m_notice->setAutoReset(false);
        m_notice->setAutoClose(false);
        m_notice->setMinimumWidth(320);
    }
    m_notice->setLabelText(text);
    m_notice->setRange(0, maximum);
    m_notice->setValue(value);
    if (!m_notice->isVisible()) m_notice->show();
    if (!m_cursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursor = true;
    }
    // Paint it now: the work that follows holds the event loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void PrintProgress::hide()
{
    if (m_notice) m_notice->hide();
    if (m_cursor) {
        QApplication::restoreOverrideCursor();
        m_cursor = false;
    }
}
