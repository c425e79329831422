#include "screens/catalogue/catalogue_files.h"

#include "domain/warehouse.h"

#include <QFileDialog>
#include <QFileInfo>

namespace CatalogueFiles {

namespace {
Picker &override()
{
    static Picker picker;
    return picker;
}
} // namespace

std::optional<QString> pickOpen(QWidget *parent, const QString &caption, const QString &filter)
{
    if (override()) return override()(parent, caption, filter);
    const QString path = QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

void setPicker(Picker picker)
{
    override() = std::move(picker);
}

QString CoverImage::existingPath(const std::optional<QString> &coverPath)
{
    if (!coverPath || !Warehouse::isLocalCoverPath(*coverPath)) return {};
    const QFileInfo info(*coverPath);
    return info.isFile() ? info.absoluteFilePath() : QString();
}

} // namespace CatalogueFiles
