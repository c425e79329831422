/*
 * Turns a book's cover path into an absolute one, or an empty string; the local-path test comes
 * before the disk lookup.
 */
#include "screens/catalogue/catalogue_files.h"

#include "domain/warehouse.h"

#include <QFileInfo>

namespace CatalogueFiles {

QString CoverImage::existingPath(const std::optional<QString> &coverPath)
{
    if (!coverPath || !Warehouse::isLocalCoverPath(*coverPath)) return {};
    const QFileInfo info(*coverPath);
    return info.isFile() ? info.absoluteFilePath() : QString();
}

} // namespace CatalogueFiles
