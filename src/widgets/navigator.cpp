/*
 * Shows one screen at a time and keeps their order in m_screens, whose last entry is the current
 * one. The methods that change the stack update that list first, then call show(), and only then
 * discard() what left, because discard() spares whichever screen is current by then. So
 * screenChanged goes out while the old screen is still in the widget.
 */
#include "widgets/navigator.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>

namespace {
QPointer<Navigator> mainNavigator;
}

Navigator::Navigator(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("Navigator"));
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *nav = qobject_cast<Navigator *>(const_cast<QWidget *>(w))) return nav;
        // A dialog whose parent is the window itself has no navigator among its ancestors, so the
        // topmost window is searched downwards. A window that has a parent is passed by and the
        // climb goes on.
        if (w->isWindow() && w->parentWidget() == nullptr) {
            if (auto *nav = w->findChild<Navigator *>()) return nav;
        }
    }
    return mainNavigator.data();
}

void Navigator::setMain(Navigator *navigator)
{
    mainNavigator = navigator;
}

void Navigator::push(QWidget *screen)
{
    m_screens.append(screen);
    show(screen);
}

void Navigator::replace(QWidget *screen)
{
    QWidget *old = m_screens.isEmpty() ? nullptr : m_screens.takeLast();
    m_screens.append(screen);
    show(screen);
    discard(old);
}

void Navigator::clearAndShow(QWidget *screen)
{
    const QList<QWidget *> old = m_screens;
    m_screens = {screen};
    show(screen);
    for (QWidget *w : old)
        discard(w);
}

bool Navigator::pop()
{
    if (m_screens.size() < 2) return false;
    QWidget *old = m_screens.takeLast();
    show(m_screens.last());
    discard(old);
    return true;
}

bool Navigator::isMounted(const QWidget *widget)
{
    if (!widget) return false;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property("navigatorDiscarded").toBool()) return false;
    }
    return true;
}

QWidget *Navigator::current() const
{
    return m_screens.isEmpty() ? nullptr : m_screens.last();
}

void Navigator::show(QWidget *screen)
{
    if (indexOf(screen) < 0) addWidget(screen);
    setCurrentWidget(screen);
    // The window's least size follows the screen shown.
    updateGeometry();
    emit screenChanged(screen);
}

QSize Navigator::minimumSizeHint() const
{
    QWidget *shown = currentWidget();
    if (!shown) return {0, 0};
    // A widget without a layout hints -1 by -1, which is raised to 0 here. A minimum size set on
    // the screen then overrides the hint.
    QSize least = shown->minimumSizeHint().expandedTo({0, 0});
    if (shown->minimumWidth() > 0) least.setWidth(shown->minimumWidth());
    if (shown->minimumHeight() > 0) least.setHeight(shown->minimumHeight());
    const QWidget *window = this->window();
    if (QScreen *screen = window->screen()) {
        // The window's frame and whatever it shows besides the stack take their share.
        const QSize frame = window->frameGeometry().size() - window->size();
        const QSize besides = isVisible() ? window->size() - size() : QSize(0, 0);
        // With 1366 available, no frame width and 200 taken beside the stack, 1166 is left, so a
        // screen asking for 1300 is held to 1166.
        const QSize room = screen->availableGeometry().size() - frame - besides;
        least = least.boundedTo(room.expandedTo({0, 0}));
    }
    return least;
}

void Navigator::discard(QWidget *screen)
{
    if (!screen || screen == current()) return;
    // The mark is what isMounted() looks for in the time before the deletion happens.
    screen->setProperty("navigatorDiscarded", true);
    removeWidget(screen);
    screen->hide();
    screen->deleteLater();
}
