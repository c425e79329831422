#pragma once
// The warehouse's cover column: the image of an existing local file in a rounded 36 × 36
// frame, or a grey image icon. The cell's sort key holds the cover path.
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

class BookCoverDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {52, 44}; }

private:
    // Scaled once per file.
    QPixmap pixmapOf(const QString &file) const;
    mutable QHash<QString, QPixmap> m_cache;
};
