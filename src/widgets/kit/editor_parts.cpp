/*
 * Builds small widgets for document editors, shows a progress card during an import, and opens a
 * template once it is written. The widget builders return at once with objects owned by their Qt
 * parent. openTemplate is a coroutine that waits for the caller's writer, then passes the file to
 * the desktop.
 */
#include "widgets/kit/editor_parts.h"

#include "widgets/app_dialog.h"
#include "widgets/spinner.h"

#include <QDate>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace EditorParts {

QDateEdit *dayBox(const QDate &day, QWidget *parent)
{
    auto *box = new QDateEdit(parent);
    box->setObjectName(QStringLiteral("DateField"));
    // Under right to left the box would write "yyyy-MM-dd" back to front.
    box->setLayoutDirection(Qt::LeftToRight);
    box->setLocale(QLocale(QLocale::Arabic, QLocale::Tunisia));
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setCalendarPopup(true);
    // The range is set before the day, so a day outside it is pulled to the nearest end:
    // 2019-05-04 becomes 2020-01-01.
    box->setDateRange(QDate(2020, 1, 1), QDate(2101, 1, 1));
    box->setDate(day);
    // The box's own size hint leaves out the style sheet's padding and arrow, which cut
    // the day's last digits off.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 64);
    return box;
}

QWidget *labelled(const QString &text, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *label = new QLabel(text, box);
    label->setObjectName(QStringLiteral("FieldLabel"));
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field);
    return box;
}

AppDialog *openImportProgress(QWidget *context)
{
    auto *progress = new AppDialog(context, false);
    progress->setObjectName(QStringLiteral("ImportProgress"));
    auto *row = new QHBoxLayout;
    row->addWidget(new Spinner(progress));
    row->addWidget(new QLabel(QStringLiteral("جاري استخراج البيانات..."), progress), 1);
    progress->contentLayout()->addLayout(row);
    // The card is still open on return; the caller keeps the pointer to close it.
    progress->open();
    return progress;
}

// `write` is taken by value so that it and its captures live in the coroutine's frame across the
// wait; a reference could dangle once the caller moves on.
QCoro::Task<void> openTemplate(std::function<QCoro::Task<std::optional<QString>>()> write)
{
    if (!write)
        co_return;
    try {
        // Called inside the try, so an exception thrown before the first suspension is caught as
        // well.
        auto writing = write();
        const std::optional<QString> path = co_await writing;
        // No path means there is nothing to open. fromLocalFile is needed because a bare path is
        // not a file URL.
        if (path)
            QDesktopServices::openUrl(QUrl::fromLocalFile(*path));
    } catch (...) {
        // A failed template download shows nothing.
    }
}

} // namespace EditorParts
