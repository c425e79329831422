#pragma once
// The user's Documents and Downloads folders. Tests point them at a temporary folder.
#include <QString>

class UserFolders
{
public:
    UserFolders() = delete;

    // The Documents folder (empty when the platform names none).
    static QString documents();
    // The Downloads folder, or the Documents folder when the platform names none.
    static QString downloads();

    // Replaces both folders for this run (tests); an empty downloads means "none".
    static void setOverride(const QString &documents, const QString &downloads);
    static void clearOverride();
};
