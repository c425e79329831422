#pragma once
// Spreadsheet helpers of the tests: a throwaway Downloads folder, and the raw XML of a
// written workbook's members for what the grid reader does not show (styles, direction).
#include "platform/user_folders.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <unzip.h>

namespace XlsxTest {

// Points Downloads (and Documents) at a fresh temporary folder for one test.
class DownloadsSandbox
{
public:
    DownloadsSandbox() { UserFolders::setOverride(m_dir.path(), m_dir.path()); }
    ~DownloadsSandbox() { UserFolders::clearOverride(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// A member of the workbook at `path` ("xl/worksheets/sheet1.xml"); empty when absent.
inline QByteArray member(const QString &path, const QString &name)
{
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) return {};
    QByteArray out;
    if (unzLocateFile(zip, name.toUtf8().constData(), 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[16384];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            out.append(buffer, n);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return out;
}

inline QStringList members(const QString &path)
{
    QStringList names;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) return names;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[1024];
        if (unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
            names << QString::fromUtf8(name);
    }
    unzClose(zip);
    return names;
}

} // namespace XlsxTest
