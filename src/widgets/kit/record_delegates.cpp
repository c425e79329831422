/*
 * Draws list cells from the roles their model answers. The record delegate puts colour, weight and
 * icon into the style option, and takes over the text only where a cell has a chip or second-line
 * colour. The actions delegate uses one geometry for painting, clicks and tooltips, so that a
 * click lands on the icon seen there. The badge delegate likewise measures and paints from one
 * rectangle. In the hand-drawn cells the style's background comes first, then any white ground,
 * then the mark. Icons are kept in mutable members, since painting is const.
 */
#include "widgets/kit/record_delegates.h"

#include "tables/record_table_model.h"
#include "widgets/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

void RecordItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Only the palette's Text entry changes. HighlightedText, which the second-line painter uses
    // on a selected row, stays as it was.
    const QVariant colour = index.data(RecordRoles::TextColor);
    if (colour.isValid()) option->palette.setColor(QPalette::Text, QColor::fromRgba(colour.value<Rgb>()));
    if (index.data(RecordRoles::Bold).toBool()) option->font.setBold(true);
    const QString icon = index.data(RecordRoles::Icon).toString();
    if (!icon.isEmpty()) {
        const Rgb iconColour = index.data(RecordRoles::IconColor).value<Rgb>();
        // Name and colour together make the key, so one icon in two colours has two entries:
        // "lock" in 0x112233 is kept as "lock#112233". Theme::icon is called only the first time a
        // pair is met.
        const QString key = icon + QLatin1Char('#') + QString::number(iconColour, 16);
        auto it = m_icons.find(key);
        if (it == m_icons.end()) it = m_icons.insert(key, Theme::icon(icon, QColor::fromRgba(iconColour), 16));
        option->icon = *it;
        // The base sets this flag only for a cell with a decoration of its own; without it the
        // style would neither leave room for the icon nor draw it.
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(16, 16);
        option->decorationPosition = QStyleOptionViewItem::Right; // after the text
    }
}

namespace {
constexpr int kMarkPadding = 6; // beside the text of a mark on its patch

// A cell's text as the style lays it out, drawn by hand.
struct MarkedCell
{
    // A reference, so a MarkedCell must not outlive the option it was built from; paint keeps both
    // on its stack.
    const QStyleOptionViewItem &opt;
    QRect area;
    Qt::Alignment horizontal;
    QString text;
    QColor textColour;
};

// The whole text, bold, on a rounded patch of the chip's colour.
void paintChipCell(QPainter *painter, const MarkedCell &cell, Rgb chip)
{
    QFont bold = cell.opt.font;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // Ten pixels at each side and four above and below: an advance of 41.3 in a font 18 high gives
    // 42 + 20 = 62 by 26. The corner radius is half the height, which makes the ends round.
    const QSize size(int(std::ceil(QFontMetricsF(bold).horizontalAdvance(cell.text))) + 20, metrics.height() + 8);
    QRect patch(QPoint(0, 0), size);
    // Centred both ways first; a left or right alignment then moves it sideways only, so it stays
    // in the middle of the cell's height.
    patch.moveCenter(cell.area.center());
    if (cell.horizontal & Qt::AlignLeft) patch.moveLeft(cell.area.left());
    if (cell.horizontal & Qt::AlignRight) patch.moveRight(cell.area.right());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgba(chip));
    painter->drawRoundedRect(patch, size.height() / 2.0, size.height() / 2.0);
    painter->setFont(bold);
    painter->setPen(cell.textColour);
    painter->drawText(patch, Qt::AlignCenter, cell.text);
}

// On the selection the mark stands on a white patch: a mark in a colour near the selection's
// (green, blue, indigo) would not read on it.
void paintMarkBacking(QPainter *painter, const QFont &small, const QString &rest, const QRect &restArea,
                      Qt::Alignment horizontal)
{
    const int restHeight = restArea.height();
    int wide = 0;
    for (const QString &line : rest.split(QLatin1Char('\n')))
        wide = qMax(wide, int(std::ceil(QFontMetricsF(small).horizontalAdvance(line))));
    // The widest line decides: 50 pixels of text give a patch of 62, cut to the area's width where
    // that is smaller.
    QRect patch(0, restArea.top(), qMin(wide + 2 * kMarkPadding, restArea.width()), restHeight);
    if (horizontal & Qt::AlignLeft)
        patch.moveLeft(restArea.left());
    else if (horizontal & Qt::AlignRight)
        patch.moveRight(restArea.right());
    else
        patch.moveLeft(restArea.center().x() - patch.width() / 2 + 1);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(patch, restHeight / 2.0, restHeight / 2.0);
}

// The first line in the cell's colour, what follows its first break smaller, bold, in the
// second line's colour.
void paintSecondLineCell(QPainter *painter, const MarkedCell &cell, Rgb secondLine)
{
    const QStyleOptionViewItem &opt = cell.opt;
    const QRect &area = cell.area;
    // Only the first break divides the cell: "a\nb\nc" gives "a" and then "b\nc" as two small
    // lines. Without a break the whole text is the first line.
    const qsizetype cut = cell.text.indexOf(QLatin1Char('\n'));
    const QString first = cut < 0 ? cell.text : cell.text.left(cut);
    const QString rest = cut < 0 ? QString() : cell.text.mid(cut + 1);
    QFont small = opt.font;
    small.setBold(true);
    // The style sheet sizes fonts in pixels or points; scale whichever is set.
    if (opt.font.pointSizeF() > 0)
        small.setPointSizeF(opt.font.pointSizeF() * 0.85);
    else
        small.setPixelSize(qMax(1, qRound(opt.font.pixelSize() * 0.85)));
    const QFontMetrics firstMetrics(opt.font), restMetrics(small);
    const int restHeight = rest.isEmpty() ? 0 : restMetrics.height() * int(rest.count(QLatin1Char('\n')) + 1);
    // Both parts are centred as one block: a first line of 20 and 34 of small lines around a
    // centre of 50 start at 50 - 27 = 23. With nothing after the break the first line is centred
    // alone.
    const int top = area.center().y() - (firstMetrics.height() + restHeight) / 2;
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setFont(opt.font);
    painter->setPen(selected ? opt.palette.color(QPalette::HighlightedText) : cell.textColour);
    painter->drawText(QRect(area.left(), top, area.width(), firstMetrics.height()),
                      int(cell.horizontal | Qt::AlignVCenter), first);
    if (rest.isEmpty()) return;
    const QRect restArea(area.left(), top + firstMetrics.height(), area.width(), restHeight);
    // The patch has to come before the text it lies under. It also leaves the painter without a
    // pen, so the font and pen of the small lines are set after it.
    if (selected) paintMarkBacking(painter, small, rest, restArea, cell.horizontal);
    painter->setFont(small);
    painter->setPen(QColor::fromRgba(secondLine));
    painter->drawText(restArea, int(cell.horizontal | Qt::AlignTop), rest);
}
} // namespace

void RecordItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant secondLine = index.data(RecordRoles::SecondLineColor);
    const QVariant chip = index.data(RecordRoles::ChipColor);
    if (!secondLine.isValid() && !chip.isValid()) {
        // The base calls initStyleOption itself, so a plain cell still gets its colour, weight and
        // icon.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // The style option holds the display text with its line breaks made line separators.
    QString text = opt.text;
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    // The text was copied above and is emptied before the style draws, or it would appear twice:
    // once from the style and once by hand.
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget); // background and selection
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).adjusted(4, 2, -4, -2);
    // In a right-to-left cell AlignLeft becomes AlignRight here. The result also carries
    // AlignAbsolute, which keeps drawText from mirroring it a second time under the direction set
    // on the painter below.
    const Qt::Alignment horizontal =
        QStyle::visualAlignment(opt.direction, opt.displayAlignment) & Qt::AlignHorizontal_Mask;
    const MarkedCell cell{opt, area, horizontal, text, opt.palette.color(QPalette::Text)};
    // The view uses the same painter for the cells that follow, so the font, pen, brush and
    // direction set here must not leak out.
    painter->save();
    painter->setLayoutDirection(opt.direction);
    // A cell with both colours is drawn as a chip, and its second-line colour is not used.
    if (chip.isValid())
        paintChipCell(painter, cell, chip.value<Rgb>());
    else
        paintSecondLineCell(painter, cell, secondLine.value<Rgb>());
    painter->restore();
}

QSize RecordItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Room for the patch and for what paint trims from the text area: 20 + 4 + 4 across, 8 + 2 + 2
    // down.
    if (index.data(RecordRoles::ChipColor).isValid()) size += QSize(28, 12);
    return size;
}

int RecordItemDelegate::linesHeight(const QStyleOptionViewItem &option, int lines)
{
    QStyleOptionViewItem opt(option);
    // No index passes through initStyleOption here, so the flag that tells the style there is text
    // to measure is set by hand.
    opt.features |= QStyleOptionViewItem::HasDisplay;
    opt.displayAlignment = Qt::AlignCenter;
    // Digits and Arabic letters on each line, as the lists' cells hold them.
    QStringList text;
    // Two lines give two samples with a line separator between them, the form in which
    // initStyleOption hands real line breaks to the style.
    for (int i = 0; i < lines; ++i)
        text << QStringLiteral("#0 نقدي");
    opt.text = text.join(QChar::LineSeparator);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    return style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget).height();
}

RowActionsDelegate::RowActionsDelegate(QList<Look> looks, std::function<bool(const QModelIndex &)> isBusy,
                                       QObject *parent)
    : QStyledItemDelegate(parent), m_looks(std::move(looks)), m_isBusy(std::move(isBusy))
{
    // Both icon lists follow the order of m_looks, so one action number indexes all three.
    // Rendering them here leaves none of the action icons to be made while painting.
    for (const Look &look : std::as_const(m_looks)) {
        m_icons.append(Theme::icon(look.icon, look.color, iconSize));
        m_disabledIcons.append(Theme::icon(look.icon, QColor(Palette::border), iconSize));
    }
}

QRect RowActionsDelegate::buttonRect(const QRect &cell, int action, Qt::LayoutDirection direction) const
{
    const int count = int(m_looks.size());
    const int width = count * buttonSize;
    // Three actions take 96 pixels; in a cell that starts at 100 and is 120 wide they start at
    // 112. Action 0 is then at 112 when reading left to right, and in slot 2, at 176, when reading
    // right to left.
    const int left = cell.left() + (cell.width() - width) / 2;
    // The first action stands at the start of the row's reading direction.
    const int slot = direction == Qt::RightToLeft ? count - 1 - action : action;
    return QRect(left + slot * buttonSize, cell.top() + (cell.height() - buttonSize) / 2, buttonSize, buttonSize);
}

int RowActionsDelegate::actionAt(const QRect &cell, const QPoint &pos, Qt::LayoutDirection direction) const
{
    // Geometry alone: an action that is hidden, or covered by the lock, is still found here, so
    // callers ask isLocked and isShown themselves. A point beside the buttons gives -1.
    for (int i = 0; i < m_looks.size(); ++i)
        if (buttonRect(cell, i, direction).contains(pos)) return i;
    return -1;
}

void RowActionsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background(option);
    initStyleOption(&background, index);
    background.text.clear();
    QStyledItemDelegate::paint(painter, background, index);
    // The lock comes before everything else: a locked row draws no action, and neither the busy
    // nor the shown callback is asked.
    if (isLocked(index)) {
        if (m_lockIcon.isNull()) m_lockIcon = Theme::icon(QStringLiteral("lock"), QColor(Palette::faint), iconSize);
        const QRect icon(option.rect.center() - QPoint(iconSize / 2 - 1, iconSize / 2 - 1), QSize(iconSize, iconSize));
        m_lockIcon.paint(painter, icon);
        return;
    }
    const bool busy = m_isBusy && m_isBusy(index);
    // On a selected row each icon stands on a white disc: an icon in the selection's own
    // colour (the indigo print icon) would vanish into it.
    const bool selected = option.state & QStyle::State_Selected;
    for (int i = 0; i < m_looks.size(); ++i) {
        // A hidden action leaves its slot empty, so the others keep the same place from row to
        // row.
        if (!isShown(index, i)) continue;
        const QRect button = buttonRect(option.rect, i, option.direction);
        // QRect::center rounds down for an even width, which the "- 1" makes up for: a button from
        // 112 to 143 has its centre at 127, and the icon runs from 118 to 137, six pixels from
        // either side.
        const QRect icon(button.center() - QPoint(iconSize / 2 - 1, iconSize / 2 - 1), QSize(iconSize, iconSize));
        if (selected) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(Qt::white);
            // Five pixels round the icon make a disc of 30, which stays inside the button's 32.
            painter->drawEllipse(QRectF(icon).adjusted(-5, -5, 5, 5));
            painter->restore();
        }
        (busy ? m_disabledIcons : m_icons).at(i).paint(painter, icon);
    }
}

QSize RowActionsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Counts the hidden actions too, since their slots stay: three actions ask for at least 96 + 8
    // = 104.
    size.setWidth(qMax(size.width(), int(m_looks.size()) * buttonSize + 8));
    size.setHeight(qMax(size.height(), buttonSize + 4));
    return size;
}

bool RowActionsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    // An action fires on the release of the left button. Returning true ends the handling here: a
    // click on a locked row's slot or on a busy row's action is swallowed without a signal, while
    // a click beside the buttons or on a hidden action goes on to the base.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const int action = actionAt(option.rect, mouse->position().toPoint(), option.direction);
            if (action >= 0 && isLocked(index)) return true;
            if (action >= 0 && isShown(index, action)) {
                if (!(m_isBusy && m_isBusy(index))) emit triggered(index, action);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool RowActionsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        const int action = actionAt(option.rect, event->pos(), option.direction);
        // A busy row still names its actions. Over a lock, a hidden action or the space beside the
        // buttons the base answers with the cell's own tooltip.
        if (action >= 0 && !isLocked(index) && isShown(index, action)) {
            QToolTip::showText(event->globalPos(), m_looks.at(action).toolTip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

namespace {
constexpr int kChipPadding = 10;
constexpr int kChipIcon = 16;
constexpr int kChipGap = 4;

// Used both to size a chip and to test whether its text fits, so the two round alike and a chip
// given its full width does not elide.
int chipTextWidth(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}
} // namespace

BadgeDelegate::BadgeDelegate(Look look, QObject *parent) : QStyledItemDelegate(parent), m_look(std::move(look)) {}

int BadgeDelegate::sizeOf(const QModelIndex &index) const
{
    // No callback, zero or a negative answer all fall back to the look's size.
    const int size = m_size ? m_size(index) : 0;
    return size > 0 ? size : m_look.size;
}

QColor BadgeDelegate::colourOf(const QModelIndex &index)
{
    const QVariant colour = index.data(RecordRoles::TextColor);
    return colour.isValid() ? QColor::fromRgba(colour.value<Rgb>()) : QColor(Palette::primary);
}

QIcon BadgeDelegate::iconOf(const QString &name, const QColor &colour) const
{
    const QString key = name + QLatin1Char('#') + colour.name(QColor::HexArgb);
    auto it = m_icons.find(key);
    if (it == m_icons.end()) it = m_icons.insert(key, Theme::icon(name, colour, kChipIcon));
    return *it;
}

QRect BadgeDelegate::badgeRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int size = sizeOf(index);
    const QString text = index.data(Qt::DisplayRole).toString();
    // Decided before the text is looked at, so an empty circle still has a rectangle. The "+ 1"
    // again offsets the rounded-down centre.
    if (m_look.shape == Shape::Circle)
        return QRect(option.rect.center().x() - size / 2 + 1, option.rect.center().y() - size / 2 + 1, size, size);
    if (text.isEmpty()) return {};
    QFont font = option.font;
    font.setBold(true);
    // The text's real advance, rounded up: a width rounded down would elide the text it
    // was measured for.
    int width = 2 * kChipPadding + chipTextWidth(font, text);
    // Each icon adds 16 and a gap of 4: a text of 42 makes a chip of 62, or 102 with an icon at
    // both ends.
    if (!m_look.leadingIcon.isEmpty()) width += kChipIcon + kChipGap;
    if (!index.data(RecordRoles::Icon).toString().isEmpty()) width += kChipIcon + kChipGap;
    // The chip keeps four pixels of its cell free, so 102 becomes 86 in a cell of 90. In a cell of
    // four pixels or less the rectangle is empty, and paint stops after the background.
    width = qMin(width, option.rect.width() - 4);
    return QRect(option.rect.center().x() - width / 2 + 1, option.rect.center().y() - size / 2 + 1, width, size);
}

void BadgeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cell's own background (selection, focus) first, without its text and icon.
    QStyleOptionViewItem background(option);
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Drawn by the style directly: the base's paint would run initStyleOption again and bring back
    // the text and icon just removed.
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const QRect badge = badgeRect(option, index);
    if (badge.isEmpty()) return;
    const QColor colour = colourOf(index);
    QColor tint = colour;
    tint.setAlpha(38);
    const QString text = index.data(Qt::DisplayRole).toString();
    QFont font = option.font;
    font.setBold(true);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The tint is light over white; on a selected row the badge keeps a white ground under it,
    // or an indigo badge would vanish into the indigo selection.
    const bool selected = option.state & QStyle::State_Selected;
    // The half-pixel inset puts the one-pixel outline on whole pixels, so it stays sharp and
    // inside the badge. On a selected row the shape is drawn twice, white first and the
    // see-through tint over it.
    const auto drawShape = [&] {
        if (m_look.shape == Shape::Circle)
            painter->drawEllipse(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5));
        else
            painter->drawRoundedRect(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5), badge.height() / 2.0,
                                     badge.height() / 2.0);
    };
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        drawShape();
    }
    painter->setPen(QPen(colour, 1));
    painter->setBrush(tint);
    drawShape();
    if (m_look.shape == Shape::Circle) {
        // The smaller font is for circles under 24 only; a chip keeps the font its width was
        // measured with.
        if (badge.height() < 24) font = Theme::scaled(font, 0.85);
        painter->setFont(font);
        painter->setPen(colour);
        painter->drawText(badge, Qt::AlignCenter, text);
        painter->restore();
        return;
    }
    // Icon, text, icon from the start of the reading direction.
    const bool rtl = option.direction == Qt::RightToLeft;
    // What is left for the text. Each icon taken below cuts its own width and gap off one end, so
    // both must be taken before the text is drawn.
    QRect content = badge.adjusted(kChipPadding, 0, -kChipPadding, 0);
    const auto takeIcon = [&](const QString &name, bool atStart) {
        if (name.isEmpty()) return;
        // The start is the left only when reading left to right; with rtl the two ends change
        // places.
        const bool onLeft = atStart != rtl;
        // QRect::right is the last pixel inside, hence the "+ 1". In a chip of 102 from 0, content
        // runs from 10 to 91: the icons take 10 to 25 and 76 to 91, and 30 to 71 remains, the 42
        // its text was measured at.
        const QRect slot(onLeft ? content.left() : content.right() - kChipIcon + 1,
                         badge.center().y() - kChipIcon / 2 + 1, kChipIcon, kChipIcon);
        iconOf(name, colour).paint(painter, slot);
        if (onLeft)
            content.setLeft(content.left() + kChipIcon + kChipGap);
        else
            content.setRight(content.right() - kChipIcon - kChipGap);
    };
    takeIcon(m_look.leadingIcon, true);
    takeIcon(index.data(RecordRoles::Icon).toString(), false);
    painter->setFont(font);
    painter->setPen(colour);
    // Only a chip cut down to its cell elides; one that was given its text's width draws
    // it whole.
    const bool fits = chipTextWidth(font, text) <= content.width();
    painter->drawText(content, Qt::AlignCenter | Qt::TextDontClip,
                      fits ? text : QFontMetrics(font).elidedText(text, Qt::ElideRight, content.width()));
    painter->restore();
}

QSize BadgeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem whole(option);
    // A cell wide enough that badgeRect does not cut the chip to it; measured in the real one, a
    // narrow column would ask to stay narrow.
    whole.rect = QRect(0, 0, 10000, 100);
    const QRect badge = badgeRect(whole, index);
    // A chip without text has no rectangle, so its column falls back to the badge's size.
    size.setWidth(qMax(size.width(), (badge.isEmpty() ? sizeOf(index) : badge.width()) + 12));
    size.setHeight(qMax(size.height(), sizeOf(index) + 6));
    return size;
}
