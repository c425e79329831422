/*
 * Sizes a table to its rows and keeps one widget per row in a chosen column. setModel and
 * setRowWidgets may come in either order: both end in rebuildRowWidgets, which makes widgets only
 * once a model, a maker and a valid column are there. Resets, inserts and removals of the model
 * lead to the same rebuild, and it closes with fitHeight. The remove button and the Delete key
 * only emit removeRequested; taking the row out is left to the listener.
 */
#include "widgets/kit/line_table_view.h"

#include "tables/record_table_model.h"
#include "widgets/theme.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace {
// Draws a cell in the colour its model gives under RecordRoles::TextColor.
class LineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The colour is set after the base class has filled the option, and for highlighted text too,
    // so a selected row keeps it.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant colour = index.data(RecordRoles::TextColor);
        if (colour.isValid()) {
            const QColor c = QColor::fromRgba(colour.value<Rgb>());
            option->palette.setColor(QPalette::Text, c);
            option->palette.setColor(QPalette::HighlightedText, c);
        }
    }
};
}

LineTableView::LineTableView(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("LineTableView"));
    setItemDelegate(new LineDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(38);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
}

void LineTableView::setModel(QAbstractItemModel *model)
{
    // Must come before the base call, while model() still answers the old model.
    if (QAbstractItemModel *old = this->model()) disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    if (!model) return;
    connect(model, &QAbstractItemModel::modelReset, this, &LineTableView::rebuildRowWidgets);
    connect(model, &QAbstractItemModel::rowsInserted, this, &LineTableView::rebuildRowWidgets);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &LineTableView::rebuildRowWidgets);
    if (model->columnCount() > 0) horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    rebuildRowWidgets();
}

void LineTableView::setRemoveColumn(int column)
{
    // The row number is fixed when the button is made. An insert or removal remakes the buttons,
    // so with row 0 gone the former row 1 gets a new button that reports 0.
    setRowWidgets(column, [this](int row) {
        auto *button = new QToolButton;
        button->setObjectName(QStringLiteral("RemoveLineButton"));
        button->setIcon(Theme::icon(QStringLiteral("trash-2"), QColor(Palette::danger)));
        button->setToolTip(QStringLiteral("حذف"));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, row] { emit removeRequested(row); });
        return button;
    });
}

void LineTableView::setRowWidgets(int column, std::function<QWidget *(int)> make)
{
    m_widgetColumn = column;
    m_make = std::move(make);
    rebuildRowWidgets();
}

QWidget *LineTableView::rowWidget(int row) const
{
    if (!model() || m_widgetColumn < 0) return nullptr;
    return indexWidget(model()->index(row, m_widgetColumn));
}

void LineTableView::setMaximumRowsHeight(int pixels)
{
    m_maxHeight = pixels;
    fitHeight();
}

// setIndexWidget deletes the widget it replaces, so a pointer from rowWidget() must not be kept
// across a rebuild.
void LineTableView::rebuildRowWidgets()
{
    if (model() && m_make && m_widgetColumn >= 0 && m_widgetColumn < model()->columnCount()) {
        for (int row = 0; row < model()->rowCount(); ++row)
            setIndexWidget(model()->index(row, m_widgetColumn), m_make(row));
    }
    fitHeight();
}

// The cap is applied last, so it wins over the floor of 60. With a header of 30, a frame of 1 and
// rows of 38, three rows want 30 + 114 + 2 + 2 = 148; five want 224 and get the default cap of
// 200.
void LineTableView::fitHeight()
{
    const int rows = model() ? model()->rowCount() : 0;
    const int wanted =
        horizontalHeader()->height() + rows * verticalHeader()->defaultSectionSize() + 2 * frameWidth() + 2;
    setFixedHeight(std::min(std::max(wanted, 60), m_maxHeight));
}

QSize LineTableView::sizeHint() const
{
    return {QTableView::sizeHint().width(), height()};
}

void LineTableView::keyPressEvent(QKeyEvent *event)
{
    // Delete counts only where the row's widget is a tool button; with any other widget the key
    // goes to the base class.
    if (event->key() == Qt::Key_Delete && m_widgetColumn >= 0 && currentIndex().isValid()
        && qobject_cast<QToolButton *>(rowWidget(currentIndex().row()))) {
        emit removeRequested(currentIndex().row());
        return;
    }
    QTableView::keyPressEvent(event);
}
