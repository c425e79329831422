#pragma once
// The catalogue's files: the cover image a book names.
#include <QString>
#include <QWidget>
#include <optional>

namespace CatalogueFiles {

// The image of a cover path, when it names an existing local file (not a share, an address
// or a device) that reads as an image; a null pixmap otherwise.
class CoverImage
{
public:
    static QString existingPath(const std::optional<QString> &coverPath);
};

} // namespace CatalogueFiles
