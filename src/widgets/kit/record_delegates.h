#pragma once
// How list cells are drawn: the record table's colours and marks (RecordRoles; on a selected
// row the mark under a cell's text stands on a white patch), badges and chips, and the column
// of row actions (icon buttons drawn in the cell, not widgets, so that a list of thousands of
// rows stays quick).
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QStyledItemDelegate>
#include <functional>

class RecordItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The height the style gives a cell of `lines` lines of text in the option's font (what
    // sizeHint answers for a cell with a second line), without a cell to ask.
    static int linesHeight(const QStyleOptionViewItem &option, int lines);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    mutable QHash<QString, QIcon> m_icons;
};

class RowActionsDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct Look
    {
        QString icon;
        QColor color;
        QString toolTip;
    };
    static constexpr int buttonSize = 32;
    static constexpr int iconSize = 20;

    RowActionsDelegate(QList<Look> looks, std::function<bool(const QModelIndex &)> isBusy, QObject *parent = nullptr);

    // Whether a row offers an action (empty: every row offers all of them); an action a row
    // does not offer is neither drawn nor clickable there.
    void setShown(std::function<bool(const QModelIndex &, int action)> isShown) { m_isShown = std::move(isShown); }
    bool isShown(const QModelIndex &index, int action) const { return !m_isShown || m_isShown(index, action); }

    // Where action `action` is drawn in a cell (view coordinates, direction followed).
    QRect buttonRect(const QRect &cell, int action, Qt::LayoutDirection direction) const;
    int actionAt(const QRect &cell, const QPoint &pos, Qt::LayoutDirection direction) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Rows for which this answers true show a grey lock instead of their actions.
    void setLocked(std::function<bool(const QModelIndex &)> isLocked) { m_isLocked = std::move(isLocked); }
    bool isLocked(const QModelIndex &index) const { return m_isLocked && m_isLocked(index); }

signals:
    void triggered(const QModelIndex &index, int action);

private:
    QList<Look> m_looks;
    QList<QIcon> m_icons;
    QList<QIcon> m_disabledIcons;
    std::function<bool(const QModelIndex &)> m_isBusy;
    std::function<bool(const QModelIndex &, int)> m_isShown;
    std::function<bool(const QModelIndex &)> m_isLocked;
    mutable QIcon m_lockIcon;
};

// A cell drawn as a badge: a circle holding a short text (such as a code's first character;
// an empty circle when the text is empty) or a rounded chip around the text (nothing when it
// is empty). Tinted with the cell's colour (RecordRoles::TextColor, indigo when it has none),
// the text in that colour; on a selected row the tint lies on white, so that the badge reads
// on the selection. A chip may carry an icon before its text and shows the cell's own icon
// (RecordRoles::Icon) after it.
class BadgeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Shape { Circle, Chip };
    struct Look
    {
        Shape shape = Shape::Chip;
        int size = 26; // the circle's diameter, the chip's height
        QString leadingIcon{};
    };
    explicit BadgeDelegate(Look look, QObject *parent = nullptr);

    // Another size for some rows (the smaller badge of a sub-account); 0 keeps the look's.
    void setSize(std::function<int(const QModelIndex &)> size) { m_size = std::move(size); }
    // Where the badge stands in the cell (view coordinates); empty when the cell shows none.
    QRect badgeRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // The colour a cell's badge is tinted with.
    static QColor colourOf(const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int sizeOf(const QModelIndex &index) const;
    QIcon iconOf(const QString &name, const QColor &colour) const;

    Look m_look;
    std::function<int(const QModelIndex &)> m_size;
    mutable QHash<QString, QIcon> m_icons;
};
