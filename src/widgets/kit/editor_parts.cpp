#include "widgets/kit/editor_parts.h"

#include "widgets/app_dialog.h"
#include "widgets/spinner.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace EditorParts {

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
    progress->open();
    return progress;
}

QCoro::Task<void> openTemplate(std::function<QCoro::Task<std::optional<QString>>()> write)
{
    if (!write)
        co_return;
    try {
        auto writing = write();
        const std::optional<QString> path = co_await writing;
        if (path)
            QDesktopServices::openUrl(QUrl::fromLocalFile(*path));
    } catch (...) {
        // A failed template download shows nothing.
    }
}

} // namespace EditorParts
