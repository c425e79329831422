#pragma once
// Helpers for the screen tests: a fresh root view per test, and finding the dialogs and
// notices that screens open.
#include "app/my_app.h"
#include "app/navigator.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTest>
#include <functional>
#include <memory>

namespace ShellTest {

// The visible top-level dialog of type T opened last, or null.
template <typename T>
T *openDialog()
{
    T *found = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible() && !d->property("dismissedByTest").toBool())
            found = d;
    }
    return found;
}

// Waits until a dialog of type T is open.
template <typename T>
T *waitForDialog(int timeoutMs = 5000)
{
    T *dialog = nullptr;
    (void)QTest::qWaitFor([&] { return (dialog = openDialog<T>()) != nullptr; }, timeoutMs);
    return dialog;
}

// Closes every dialog still open (a failed test must not leave one for the next).
inline void closeAllDialogs()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) {
            d->done(QDialog::Accepted);
            d->deleteLater();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The current screen of the window, as type T (null when it is another type).
template <typename T>
T *currentScreen(MyApp &app)
{
    return app.navigator() ? qobject_cast<T *>(app.navigator()->current()) : nullptr;
}

// Runs posted deletions so that screens removed from the stack are really gone.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace ShellTest
