#include "widgets/file_pickers.h"

#include <QFileDialog>

namespace FilePickers {

namespace {
Override &answers()
{
    static Override instance;
    return instance;
}
}

QString openFile(QWidget *parent, const QString &title, const QString &filter)
{
    if (answers().openFile) return answers().openFile(title, filter);
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

QString folder(QWidget *parent, const QString &title)
{
    if (answers().folder) return answers().folder(title);
    return QFileDialog::getExistingDirectory(parent, title);
}

void setOverride(Override answers_)
{
    answers() = std::move(answers_);
}

void clearOverride()
{
    answers() = {};
}

} // namespace FilePickers
