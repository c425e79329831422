/*
 * Redirects a digit key press to the search box when the focus is on some other widget inside the
 * body. The filter only sees such presses once the class is installed on the application. Both
 * widgets are held as QPointers, so the filter goes quiet when either is destroyed.
 */
#include "screens/catalogue/digits_to_search.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

DigitsToSearch::DigitsToSearch(QWidget *body, QLineEdit *search, QObject *parent)
    : QObject(parent), m_body(body), m_search(search)
{}

bool DigitsToSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_body || !m_search) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    QWidget *focus = QApplication::focusWidget();
    // One key press can pass an application-wide filter several times, for the window and then for
    // widgets up the parent chain. Acting only when the watched object is the focus widget adds
    // the digit once.
    if (key->isAutoRepeat() || !focus || focus == m_search || !m_body->isAncestorOf(focus) || watched != focus)
        return false;
    const QString text = key->text();
    if (text.size() != 1 || text.at(0) < QLatin1Char('0') || text.at(0) > QLatin1Char('9')) return false;
    m_search->setFocus(Qt::OtherFocusReason);
    QPointer<QLineEdit> search(m_search);
    // The digit is added on the next turn of the event loop, after the focus has moved. With "12"
    // in the box, pressing 7 gives "127" with the cursor at the end.
    QTimer::singleShot(0, search, [search, text] {
        if (!search) return;
        search->setText(search->text() + text);
        search->setCursorPosition(int(search->text().size()));
    });
    return true;
}
