/*
 * Paints a table cell as a small cover. The style draws the cell without its text, then the
 * picture or a fallback icon goes on top, and a rounded outline closes both cases. Loaded pixmaps
 * are kept by file path, so later paints of the same file skip loading and scaling.
 */
#include "screens/catalogue/book_cover_delegate.h"

#include "domain/palette.h"
#include "screens/catalogue/catalogue_files.h"
#include "tables/record_table_model.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

void BookCoverDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    base.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
    const QRect frame(option.rect.center().x() - 18, option.rect.center().y() - 18, 36, 36);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(frame, 4, 4);
    const QString file = CatalogueFiles::CoverImage::existingPath(index.data(RecordRoles::SortKey).toString());
    const QPixmap image = file.isEmpty() ? QPixmap() : pixmapOf(file);
    if (!image.isNull()) {
        painter->setClipPath(path);
        painter->drawPixmap(frame, image);
        // Clipping ends before the outline is drawn, because the clip would cut off the outer half
        // of its line.
        painter->setClipping(false);
    } else {
        // Taking 8 from each side of 36 leaves 20 × 20, the size the icon is made at.
        painter->drawPixmap(frame.adjusted(8, 8, -8, -8),
                            Theme::iconPixmap(QStringLiteral("image"), QColor(Palette::faint), 20));
    }
    painter->setPen(QColor(Palette::divider));
    painter->drawPath(path);
    painter->restore();
}

QPixmap BookCoverDelegate::pixmapOf(const QString &file) const
{
    auto it = m_cache.find(file);
    if (it == m_cache.end()) {
        QPixmap p(file);
        // An unreadable image stays null and is cached too, so it is not loaded again at each
        // paint.
        if (!p.isNull()) p = p.scaled(36, 36, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        it = m_cache.insert(file, p);
    }
    return *it;
}
