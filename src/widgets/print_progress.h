#pragma once
// Shows that printing is under way, since the system print dialog takes seconds to appear
// (it asks the print system for its printers) and a page rendered for the printer takes
// about a second: a wait cursor and a small modal notice over the window, first "جاري تجهيز
// الطباعة..." with a running bar, then "جاري الطباعة: صفحة n من m". The notice paints before
// the slow step starts; user input waits until it is gone.
#include <QPointer>
#include <QProgressDialog>
#include <QString>

class QWidget;

class PrintProgress
{
public:
    explicit PrintProgress(QWidget *over);
    ~PrintProgress();
    PrintProgress(const PrintProgress &) = delete;
    PrintProgress &operator=(const PrintProgress &) = delete;

    // The notice with a running bar, while the print dialog is being prepared.
    void preparing();
    // The notice counting pages: `page` (from 1) of `pages` is being rendered.
    void printing(int page, int pages);
    // Hides the notice and gives the cursor back (the print dialog is about to show).
    void hide();

    // The notice, or nullptr before it first showed.
    QProgressDialog *notice() const { return m_notice; }

    static QString preparingText();              // "جاري تجهيز الطباعة..."
    static QString printingText(int page, int pages); // "جاري الطباعة: صفحة n من m"

private:
    void show(const QString &text, int value, int maximum);

    QPointer<QWidget> m_over;
    QPointer<QProgressDialog> m_notice;
    bool m_cursor = false;
};
