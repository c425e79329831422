#pragma once
// The warehouse's typing shortcut: a digit typed anywhere in the screen's body outside the
// search box goes to the end of the search box (ASCII digits only; auto-repeat does not
// count). Installed on the application, as an event filter.
#include <QObject>
#include <QPointer>

class QLineEdit;
class QWidget;

class DigitsToSearch : public QObject
{
public:
    DigitsToSearch(QWidget *body, QLineEdit *search, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_body;
    QPointer<QLineEdit> m_search;
};
