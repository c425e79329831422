#pragma once
// The system's file and folder pickers, behind one seam so that tests can answer them.
// An empty text means the picker was dismissed.
#include <QString>
#include <functional>

class QWidget;

namespace FilePickers {

// One existing file matching `filter` (such as "SQL (*.sql)").
QString openFile(QWidget *parent, const QString &title, const QString &filter);
// One existing folder.
QString folder(QWidget *parent, const QString &title);
// A file to write, starting at `suggested`; a name typed without an extension gets
// `defaultSuffix` before the dialog asks about replacing a file.
QString saveFile(QWidget *parent, const QString &title, const QString &suggested, const QString &filter,
                 const QString &defaultSuffix);

// Tests: answers in place of the system dialogs (empty functions: the dialogs again).
struct Override
{
    std::function<QString(const QString &title, const QString &filter)> openFile{};
    std::function<QString(const QString &title)> folder{};
    std::function<QString(const QString &title, const QString &suggested)> saveFile{};
};
void setOverride(Override answers);
void clearOverride();

} // namespace FilePickers
