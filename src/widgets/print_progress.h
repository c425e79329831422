#pragma once
// Shows that printing is under way, since the system print dialog takes seconds to appear
// (it asks the print system for its printers) and a page drawn for a printer that does not
// take PDF files about a second: a small modal card over the window, first "جاري تجهيز
// الطباعة..." with a running bar and a wait cursor (the dialog is being built and input
// waits), then, while pages are drawn off the interface thread, "جاري الطباعة: صفحة n من m"
// with a cancel button, or "جاري إرسال المستند إلى الطابعة..." while the print queue takes
// the file. Its figures are Western digits, as everywhere in the program.
#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QString>

#include <functional>

class QWidget;

class PrintProgress
{
public:
    explicit PrintProgress(QWidget *over);
    ~PrintProgress();
    PrintProgress(const PrintProgress &) = delete;
    PrintProgress &operator=(const PrintProgress &) = delete;

    // The card with a running bar and a wait cursor, while the print dialog is being prepared;
    // it paints before the caller goes on.
    void preparing();
    // The card counting pages, with its cancel button: `page` (from 1) of `pages` is being
    // drawn. Nothing once the user has cancelled.
    void printing(int page, int pages);
    // The card with a running bar while the print queue takes the document.
    void sending();
    // Hides the card and gives the cursor back (the print dialog is about to show).
    void hide();

    // Makes a document behind the card ("جاري تجهيز الطباعة...") over the active window: the
    // reports draw their pages off the interface thread, the window answering meanwhile.
    static QCoro::Task<QByteArray> behindCard(std::function<QCoro::Task<QByteArray>()> make);

    // Called once when the user presses the card's cancel button.
    void onCancel(std::function<void()> cancel) { m_cancel = std::move(cancel); }
    bool cancelled() const { return m_cancelled; }

    // The card, or nullptr before it first showed.
    QProgressDialog *notice() const { return m_notice; }

    static QString preparingText(); // "جاري تجهيز الطباعة..."
    static QString printingText(int page, int pages); // "جاري الطباعة: صفحة n من m"
    static QString sendingText(); // "جاري إرسال المستند إلى الطابعة..."
    static QString cancelText(); // "إلغاء"

private:
    void show(const QString &text, int value, int maximum, bool cancellable, Qt::CursorShape cursor);

    QPointer<QWidget> m_over;
    QPointer<QProgressDialog> m_notice;
    QPointer<QProgressBar> m_bar;
    QPointer<QPushButton> m_cancelButton;
    std::function<void()> m_cancel;
    bool m_cancelled = false;
    bool m_cursor = false;
};
