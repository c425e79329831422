#pragma once
// Helpers of the editor tests: clicking and typing as a user does, the snack bar's text,
// a book's stock in the store, and waiting for a dialog by its object name.
#include "providers/publishing_provider.h"
#include "screens/screen_session.h"
#include "support/typing.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QUuid>

namespace EditorTest {

inline QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Clicks a widget where the user would: through the window at the widget's centre.
inline void clickThrough(QWidget *w)
{
    QVERIFY(w && w->isVisible());
    QWidget *window = w->window();
    const QPoint at = w->mapTo(window, w->rect().center());
    QWidget *target = window->childAt(at);
    QVERIFY2(target == w || w->isAncestorOf(target), "another widget covers the one clicked");
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
}

inline void enter(QWidget *w)
{
    QTest::keyClick(w, Qt::Key_Return);
}

// Replaces a field's text by typing.
inline void type(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    TestSupport::typeText(field, text);
}

using ScreenTest::snackText;

inline int stockOf(const PublishingProvider &store, const QString &bookId)
{
    for (const PublishingBook &book : store.books())
        if (book.id == bookId) return book.quantity;
    return -1;
}

// Waits for the dialog of that object name (an editor is a dialog too).
inline QDialog *waitForNamedDialog(const QString &name)
{
    QDialog *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->objectName() == name) found = d;
            return found != nullptr;
        },
        5000);
    return found;
}

} // namespace EditorTest
