#pragma once
// The file picker of the catalogue screens (a cover image, a spreadsheet to import). Tests
// answer it without a dialog.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace CatalogueFiles {

using Picker = std::function<std::optional<QString>(QWidget *parent, const QString &caption, const QString &filter)>;

// The chosen file's path, or none when the picker was cancelled.
std::optional<QString> pickOpen(QWidget *parent, const QString &caption, const QString &filter);
// Replaces the picker (an empty function restores the system one).
void setPicker(Picker picker);

// The image of a cover path, when it names an existing local file (not a share, an address
// or a device) that reads as an image; a null pixmap otherwise.
class CoverImage
{
public:
    static QString existingPath(const std::optional<QString> &coverPath);
};

} // namespace CatalogueFiles
