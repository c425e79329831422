/*
 * Gives a screen its common surroundings: an app bar, a failure notice, a body that a spinner can
 * stand in for, and a side menu laid over them all. A screen sets its body and either drives
 * setLoading() and setLoadFailure() itself or binds a store, whose state refreshStoreBinding()
 * copies into both. The side menu is created on first opening and positioned by hand, outside the
 * layout. Refresh, print and retry leave the frame as signals; retry also runs the bound action.
 */
#include "widgets/screen_frame.h"

#include "providers/publishing_provider.h"
#include "widgets/app_shell.h"
#include "widgets/publishing_drawer.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Gives the value of the variant property set in the constructor. A value outside the enum also
// ends up as "standard".
const char *variantName(ScreenFrame::Variant v)
{
    switch (v) {
    case ScreenFrame::Variant::Dark: return "dark";
    case ScreenFrame::Variant::Statistics: return "statistics";
    case ScreenFrame::Variant::Home: return "home";
    case ScreenFrame::Variant::Plain: return "plain";
    case ScreenFrame::Variant::Standard: break;
    }
    return "standard";
}

// The dimmed layer behind the open side menu; a click on it closes the menu.
class Scrim : public QWidget
{
public:
    // The callback must not be empty, since a press calls it unchecked.
    Scrim(QWidget *parent, std::function<void()> onClick) : QWidget(parent), m_onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("Scrim"));
        setAttribute(Qt::WA_StyledBackground);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepting the press keeps it from travelling on to the frame, the scrim's parent.
        event->accept();
        m_onClick();
    }

private:
    std::function<void()> m_onClick;
};
}

// m_variant is set before the build steps because the bar icons and the spinner take their colour
// from it. buildAppBar() must precede addHomeButton(), which adds to the m_actions layout created
// there.
ScreenFrame::ScreenFrame(const QString &title, Variant variant, QWidget *parent) : QWidget(parent), m_variant(variant)
{
    setAttribute(Qt::WA_StyledBackground);
    setProperty("variant", variantName(variant));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildAppBar(title);
    outer->addWidget(m_appBar);
    if (variant != Variant::Home) addHomeButton();

    // Content: the failure notice above the body or the spinner.
    auto *content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(buildFailureNotice(content));
    contentLayout->addWidget(buildBodyStack(content), 1);
    outer->addWidget(content, 1);
}

void ScreenFrame::buildAppBar(const QString &title)
{
    m_appBar = new QWidget(this);
    m_appBar->setObjectName(QStringLiteral("AppBar"));
    m_appBar->setAttribute(Qt::WA_StyledBackground);
    // Three columns: the menu button at the start, the title centred over the whole bar,
    // the actions at the end.
    auto *bar = new QGridLayout(m_appBar);
    bar->setContentsMargins(8, 0, 8, 0);
    // The title spans the whole bar under the buttons: it lets every click through, and
    // the buttons are stacked above it.
    m_title = new QLabel(title, m_appBar);
    m_title->setObjectName(QStringLiteral("AppBarTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_menu = makeBarButton(QStringLiteral("menu"), QStringLiteral("القائمة"));
    m_menu->setObjectName(QStringLiteral("MenuButton"));
    m_menu->setAccessibleName(QStringLiteral("القائمة"));
    connect(m_menu, &QToolButton::clicked, this, &ScreenFrame::openDrawer);
    auto *actions = new QWidget(m_appBar);
    m_actions = new QHBoxLayout(actions);
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(2);
    bar->addWidget(m_title, 0, 0, 1, 3);
    bar->addWidget(m_menu, 0, 0, Qt::AlignLeading | Qt::AlignVCenter);
    bar->addWidget(actions, 0, 2, Qt::AlignTrailing | Qt::AlignVCenter);
    // The middle column takes the spare width, which holds the menu button and the actions at
    // opposite edges.
    bar->setColumnStretch(1, 1);
    m_menu->raise();
    actions->raise();
}

// Not called for Variant::Home, so code that adds actions has to allow for a missing m_home.
void ScreenFrame::addHomeButton()
{
    m_home = makeBarButton(QStringLiteral("house"), QStringLiteral("الشاشة الرئيسية"));
    m_home->setObjectName(QStringLiteral("HomeButton"));
    m_actions->addWidget(m_home);
    connect(m_home, &QToolButton::clicked, this, [this] { goHome(this); });
}

// The load-failure notice with its retry button, hidden until a load fails.
QWidget *ScreenFrame::buildFailureNotice(QWidget *content)
{
    // The notice's margins live on a holder hidden with it: a layout whose widgets are all
    // hidden still keeps its margins, which left a strip of the frame above every body.
    auto *noticeHolder = new QWidget(content);
    m_notice = new QFrame(noticeHolder);
    m_notice->setObjectName(QStringLiteral("LoadFailureNotice"));
    m_notice->setAttribute(Qt::WA_StyledBackground);
    auto *noticeLayout = new QHBoxLayout(m_notice);
    noticeLayout->setContentsMargins(12, 8, 12, 8);
    auto *noticeIcon = new QLabel(m_notice);
    noticeIcon->setPixmap(Theme::iconPixmap(QStringLiteral("circle-alert"), Theme::error, 22));
    m_noticeText = new QLabel(m_notice);
    m_noticeText->setWordWrap(true);
    m_noticeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_retry = new QPushButton(Theme::icon(QStringLiteral("refresh-cw"), Theme::error, 18),
                              QStringLiteral("إعادة المحاولة"), m_notice);
    m_retry->setObjectName(QStringLiteral("RetryButton"));
    noticeLayout->addWidget(noticeIcon);
    noticeLayout->addWidget(m_noticeText, 1);
    noticeLayout->addWidget(m_retry);
    // Both ways of retrying fire: the action given to setStoreBinding(), if there is one, and then
    // the signal.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_retryAction) m_retryAction();
        emit retryRequested();
    });
    m_notice->hide();
    auto *noticeWrap = new QVBoxLayout(noticeHolder);
    noticeWrap->setContentsMargins(12, 12, 12, 0);
    noticeWrap->addWidget(m_notice);
    noticeHolder->hide();
    return noticeHolder;
}

// The body and the spinner that stands in for it, one at a time.
QWidget *ScreenFrame::buildBodyStack(QWidget *content)
{
    auto *stackHolder = new QWidget(content);
    m_stack = new QStackedLayout(stackHolder);
    m_bodyHolder = new QWidget(stackHolder);
    m_bodyLayout = new QVBoxLayout(m_bodyHolder);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_spinnerPage = new QWidget(stackHolder);
    auto *spinLayout = new QVBoxLayout(m_spinnerPage);
    auto *spinner = new Spinner(m_spinnerPage, 40, m_variant == Variant::Dark ? Theme::white : Theme::brandOrange);
    spinLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_bodyHolder);
    m_stack->addWidget(m_spinnerPage);
    return stackHolder;
}

QString ScreenFrame::title() const
{
    return m_title->text();
}

void ScreenFrame::setTitle(const QString &title)
{
    m_title->setText(title);
}

// The button has no text, so the tooltip doubles as its accessible name.
QToolButton *ScreenFrame::makeBarButton(const QString &iconName, const QString &tooltip)
{
    auto *button = new QToolButton(m_appBar);
    button->setIcon(Theme::icon(iconName, m_variant == Variant::Plain ? Theme::primary : Theme::white));
    button->setIconSize({24, 24});
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}

// Inserts just before the home button, so home stays last: adding refresh and then print gives
// refresh, print, home. Without a home button the new one is appended.
QToolButton *ScreenFrame::addActionButton(const QString &iconName, const QString &tooltip)
{
    QToolButton *button = makeBarButton(iconName, tooltip);
    m_actions->insertWidget(m_home ? m_actions->indexOf(m_home) : m_actions->count(), button);
    return button;
}

// The bar takes ownership of the widget by becoming its ancestor; the placement rule is that of
// addActionButton().
void ScreenFrame::addActionWidget(QWidget *widget)
{
    widget->setParent(m_appBar);
    m_actions->insertWidget(m_home ? m_actions->indexOf(m_home) : m_actions->count(), widget);
}

QToolButton *ScreenFrame::addRefreshButton(const QString &tooltip)
{
    QToolButton *button = addActionButton(QStringLiteral("refresh-cw"), tooltip);
    button->setObjectName(QStringLiteral("RefreshButton"));
    connect(button, &QToolButton::clicked, this, &ScreenFrame::refreshRequested);
    return button;
}

QToolButton *ScreenFrame::addPrintButton(const QString &tooltip)
{
    QToolButton *button = addActionButton(QStringLiteral("printer"), tooltip);
    button->setObjectName(QStringLiteral("PrintButton"));
    connect(button, &QToolButton::clicked, this, &ScreenFrame::printRequested);
    return button;
}

// Takes ownership of the body and disposes of the one before. Without the early return, setting
// the same body again would schedule it for deletion while still in use. nullptr leaves the body
// area empty.
void ScreenFrame::setBody(QWidget *body)
{
    if (m_body == body) return;
    if (m_body) {
        m_bodyLayout->removeWidget(m_body);
        // The deletion waits for the event loop, so the old body may itself be running the handler
        // that led here.
        m_body->deleteLater();
    }
    m_body = body;
    if (body) {
        body->setParent(m_bodyHolder);
        m_bodyLayout->addWidget(body);
    }
}

// Swaps the visible page only; the body stays alive behind the spinner and keeps its state.
void ScreenFrame::setLoading(bool loading)
{
    m_stack->setCurrentWidget(loading ? m_spinnerPage : m_bodyHolder);
}

bool ScreenFrame::isLoading() const
{
    return m_stack->currentWidget() == m_spinnerPage;
}

// An empty text means no failure and hides the notice. The holder has to be switched too: a notice
// inside a hidden holder would not appear.
void ScreenFrame::setLoadFailure(const QString &text)
{
    m_noticeText->setText(text);
    m_notice->setVisible(!text.isEmpty());
    m_notice->parentWidget()->setVisible(!text.isEmpty());
}

QString ScreenFrame::loadFailure() const
{
    // isHidden() looks at the notice's own flag, so the text is reported even when the frame is
    // not on screen.
    return m_notice->isHidden() ? QString() : m_noticeText->text();
}

// The state is applied at once, so a store that is already loading shows the spinner right away.
// An empty callback leaves its part of the frame untouched.
void ScreenFrame::setStoreBinding(std::function<bool()> isLoading, std::function<QString()> failure,
                                  std::function<void()> retry)
{
    m_isLoading = std::move(isLoading);
    m_failure = std::move(failure);
    m_retryAction = std::move(retry);
    refreshStoreBinding();
}

// The callbacks hold the store through a QPointer: once it is destroyed they report no loading and
// no failure, and retry does nothing. A null store binds nothing.
void ScreenFrame::bindPublishingProvider(PublishingProvider *business)
{
    QPointer<PublishingProvider> store(business);
    if (!store) return;
    bindStore(
        store.data(), [store] { return store && store->isLoading(); },
        [store] { return store ? store->lastLoadError() : QString(); },
        [store] {
            if (store) store->init();
        });
}

// Reads the state at the moment of the call, so it has to run again after the store changes for
// the frame to follow.
void ScreenFrame::refreshStoreBinding()
{
    if (m_isLoading) setLoading(m_isLoading());
    if (m_failure) setLoadFailure(m_failure());
}

// The scrim and the menu are created together and reused, so m_scrim can be relied on once
// m_drawer is set. Raising the scrim first and the menu second puts the scrim over the screen and
// the menu over the scrim.
void ScreenFrame::openDrawer()
{
    if (!m_drawer) {
        m_scrim = new Scrim(this, [this] { closeDrawer(); });
        m_drawer = new PublishingDrawer(this);
        connect(m_drawer, &PublishingDrawer::entryChosen, this, &ScreenFrame::closeDrawer);
        connect(m_drawer, &PublishingDrawer::closeRequested, this, &ScreenFrame::closeDrawer);
    }
    // Resizes before the first opening had no menu to place, so its geometry is set here before it
    // shows.
    placeDrawer();
    m_scrim->show();
    m_scrim->raise();
    m_drawer->show();
    m_drawer->raise();
    // The keyboard works in the menu as soon as it is open.
    m_drawer->focusEntry(0);
}

// Reached from a click on the scrim, a chosen entry or Escape; with the menu already closed it
// does nothing.
void ScreenFrame::closeDrawer()
{
    if (!isDrawerOpen()) return;
    // The focus goes back to where the menu was opened from (before the menu hides, so
    // that it does not pass through the widgets behind).
    QWidget *focused = window()->focusWidget();
    // A focus that is already elsewhere on the screen is left alone.
    if ((!focused || m_drawer->isAncestorOf(focused)) && m_menu->isVisible()) m_menu->setFocus(Qt::OtherFocusReason);
    m_drawer->hide();
    if (m_scrim) m_scrim->hide();
}

// Asks for the menu's own flag, so an open menu counts as open even while the frame is not on
// screen.
bool ScreenFrame::isDrawerOpen() const
{
    return m_drawer && !m_drawer->isHidden();
}

// The stack is found from the context widget. Without a shell or a stack nothing happens, and no
// home screen is made.
void ScreenFrame::goHome(QWidget *context)
{
    AppShell *shell = AppShell::instance();
    if (QWidget *stack = shell ? shell->screenStack(context) : nullptr) shell->showAlone(stack, shell->homeScreen());
}

// Keys arrive here when the focused child does not handle them; a focused menu entry reports
// Escape through closeRequested() instead.
void ScreenFrame::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the open menu wherever the focus is.
    if (event->key() == Qt::Key_Escape && isDrawerOpen()) {
        closeDrawer();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The menu and the scrim are in no layout, so they have to follow the frame's size by hand.
void ScreenFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeDrawer();
}

void ScreenFrame::placeDrawer()
{
    if (!m_drawer) return;
    m_scrim->setGeometry(rect());
    // At most 304 wide, and leaving 56 of the scrim free to click on. Under right to left, a frame
    // 800 wide gives a menu of 304 at x = 496, and one 320 wide gives 264 at x = 56.
    const int width = qMin(304, this->width() - 56);
    // The menu opens from the start side: the right edge under right to left.
    const int x = layoutDirection() == Qt::RightToLeft ? this->width() - width : 0;
    m_drawer->setGeometry(x, 0, width, height());
}
