// The refusal dialog belongs to the screens; the login store only declares it.
#include "providers/user_provider.h"

#include "widgets/app_dialog.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Tells the user that a permission is missing. `what` is set in the middle of a sentence, straight
// before its full stop, so it has to be a phrase that reads on from the opening words and has no
// end mark of its own.
void UserProvider::showPermissionDeniedDialog(QWidget *context, const QString &what)
{
    auto *dialog = new AppDialog(context, true);
    dialog->setObjectName(QStringLiteral("PermissionDeniedDialog"));
    dialog->setHeading(QStringLiteral("صلاحية محدودة"), QStringLiteral("lock"), Theme::brandOrange);
    dialog->titleLabel()->setFont(Theme::font(18, true));
    auto *text =
        new QLabel(QStringLiteral("ليس لديك صلاحية ") + what + QStringLiteral(".\nيرجى التواصل مع مدير النظام."),
                   dialog);
    text->setObjectName(QStringLiteral("DialogText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setMinimumWidth(320);
    dialog->contentLayout()->addWidget(text);
    QPushButton *ok = dialog->addAction(QStringLiteral("فهمت"), QStringLiteral("accent"));
    ok->setFont(Theme::font(15, true));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // open() returns at once, so the caller goes on while the dialog is still showing.
    dialog->open();
}
