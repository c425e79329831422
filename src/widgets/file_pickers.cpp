/*
 * Asks a stored answer first and opens Qt's dialog only where that answer is empty. The three
 * pickers share one Override, each looking at its own function in it, so a partly filled one
 * leaves the others on the real dialogs.
 */
#include "widgets/file_pickers.h"

#include <QFileDialog>

namespace FilePickers {

namespace {
// Built at the first call, so its use does not depend on the order in which static objects are
// made.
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

QString saveFile(QWidget *parent, const QString &title, const QString &suggested, const QString &filter,
                 const QString &defaultSuffix)
{
    if (answers().saveFile) return answers().saveFile(title, suggested);
    QFileDialog dialog(parent, title, suggested, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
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
