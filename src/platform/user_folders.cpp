/*
 * Answers from an override held for the whole process when one is set, else from QStandardPaths.
 * An empty downloads folder falls back to documents(), which looks at the override again: after
 * setOverride("/tmp/a", "") both calls return "/tmp/a".
 */
#include "platform/user_folders.h"

#include <QStandardPaths>
#include <optional>

namespace {
struct Folders
{
    QString documents;
    QString downloads;
};

std::optional<Folders> &overridden()
{
    static std::optional<Folders> folders;
    return folders;
}
}

QString UserFolders::documents()
{
    if (overridden()) return overridden()->documents;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString UserFolders::downloads()
{
    const QString folder =
        overridden() ? overridden()->downloads : QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder.isEmpty() ? documents() : folder;
}

void UserFolders::setOverride(const QString &documents, const QString &downloads)
{
    overridden() = Folders{documents, downloads};
}

void UserFolders::clearOverride()
{
    overridden().reset();
}
