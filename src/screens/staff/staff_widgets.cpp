/*
 * Turns a screen frame's menu button into a back arrow, giving it a new icon, texts and click
 * handler.
 */
#include "screens/staff/staff_widgets.h"

#include "app/theme.h"
#include "widgets/screen_frame.h"

#include <QDateEdit>
#include <QLocale>
#include <QToolButton>

namespace StaffWidgets {

void useBackButton(ScreenFrame *frame, std::function<void()> back)
{
    QToolButton *button = frame->menuButton();
    // Drops each click connection received by the frame, an earlier `back` included; otherwise the
    // old handler would run as well.
    QObject::disconnect(button, &QToolButton::clicked, frame, nullptr);
    button->setIcon(Theme::icon(QStringLiteral("arrow-left"), Theme::white));
    button->setToolTip(QStringLiteral("رجوع"));
    button->setAccessibleName(QStringLiteral("رجوع"));
    button->setObjectName(QStringLiteral("BackButton"));
    QObject::connect(button, &QToolButton::clicked, frame, [back = std::move(back)] { back(); });
}

} // namespace StaffWidgets
