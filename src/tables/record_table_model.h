#pragma once
// A read-only table over a list of records, built from column descriptions:
//
//   RecordTableModel<PublishingClient> model({
//       {.title = "اسم الشركة", .display = [](const PublishingClient &c) { return c.companyName; }},
//       {.title = "الصافي", .display = ..., .sortKey = [](const auto &d) { return QVariant(d.netTotal); },
//        .color = [](const auto &d) { return std::optional<Rgb>(Palette::success); }},
//   });
//   model.setRecords(store->clients());   // one reset per new list
//
// Colours and icons come under roles of their own (the domain layer has no QColor); the
// list screen's delegate draws them. Sorting and filtering are RecordFilterProxy's.
#include "domain/palette.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

namespace RecordRoles {
enum : int {
    SortKey = Qt::UserRole + 1, // what the column sorts and filters dates by
    TextColor, // Rgb of the cell's text, when it has its own
    Icon, // name of a line icon drawn after the text, or empty
    IconColor, // Rgb of that icon
    SecondLineColor, // Rgb of the text after the first line break, drawn small and bold
    ChipColor, // Rgb of a rounded chip drawn behind the cell's text
    Bold, // true when the cell's text is bold
};
}

// The colours the lists give their figures and marks (short names over the palette).
namespace CellColour {
constexpr Rgb green = Palette::success;
constexpr Rgb red = Palette::error;
constexpr Rgb blue = Palette::info;
constexpr Rgb indigo = Palette::primary;
constexpr Rgb orange = Palette::orange800;
} // namespace CellColour

template <typename T>
struct RecordColumn
{
    QString title;
    std::function<QString(const T &)> display{};
    // None: the column sorts by its text. A QDate here is what the date filter reads.
    std::function<QVariant(const T &)> sortKey{};
    Qt::Alignment alignment = Qt::AlignCenter;
    // The cell's text colour; `secondLine` colours only what follows the first line break
    // (a mark under a number), and `chip` puts the text on a rounded patch of its colour.
    std::function<std::optional<Rgb>(const T &)> color{};
    std::function<std::optional<Rgb>(const T &)> secondLine{};
    std::function<std::optional<Rgb>(const T &)> chip{};
    // A small mark after the text (such as the WhatsApp mark), empty for none.
    std::function<QString(const T &)> icon{};
    Rgb iconColor = Palette::success;
    std::function<QString(const T &)> toolTip{};
    bool bold = false;
    std::function<bool(const T &)> boldIf{}; // bold for some rows only
};

class RecordTableModelBase : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    QHash<int, QByteArray> roleNames() const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
};

template <typename T>
class RecordTableModel : public RecordTableModelBase
{
public:
    explicit RecordTableModel(QList<RecordColumn<T>> columns, QObject *parent = nullptr)
        : RecordTableModelBase(parent), m_columns(std::move(columns))
    {}

    // Replaces the whole list (one model reset).
    void setRecords(QList<T> records)
    {
        beginResetModel();
        QList<T> replaced = std::exchange(m_records, std::move(records));
        endResetModel();
        release(std::move(replaced));
    }
    // From this length on a replaced list is freed on a pool thread.
    static constexpr qsizetype releasedAside = 2000;
    const QList<T> &records() const { return m_records; }
    const T &record(int row) const { return m_records.at(row); }
    const QList<RecordColumn<T>> &columns() const { return m_columns; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_records.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
        const T &r = m_records.at(index.row());
        const RecordColumn<T> &c = m_columns.at(index.column());
        switch (role) {
        case Qt::DisplayRole: return c.display ? c.display(r) : QString();
        case Qt::TextAlignmentRole: return QVariant::fromValue(int(c.alignment));
        case Qt::ToolTipRole: return c.toolTip ? QVariant(c.toolTip(r)) : QVariant();
        case RecordRoles::SortKey:
            if (c.sortKey) return c.sortKey(r);
            return c.display ? c.display(r) : QString();
        case RecordRoles::TextColor:
            if (c.color)
                if (const std::optional<Rgb> colour = c.color(r)) return QVariant::fromValue(*colour);
            return {};
        case RecordRoles::SecondLineColor:
            if (c.secondLine)
                if (const std::optional<Rgb> colour = c.secondLine(r)) return QVariant::fromValue(*colour);
            return {};
        case RecordRoles::ChipColor:
            if (c.chip)
                if (const std::optional<Rgb> colour = c.chip(r)) return QVariant::fromValue(*colour);
            return {};
        case RecordRoles::Icon: return c.icon ? QVariant(c.icon(r)) : QVariant();
        case RecordRoles::IconColor: return c.icon ? QVariant::fromValue(c.iconColor) : QVariant();
        case RecordRoles::Bold: return c.bold || (c.boldIf && c.boldIf(r)) ? QVariant(true) : QVariant();
        default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation == Qt::Horizontal) {
            if (section < 0 || section >= m_columns.size()) return {};
            if (role == Qt::DisplayRole) return m_columns.at(section).title;
            if (role == Qt::TextAlignmentRole) return QVariant::fromValue(int(Qt::AlignCenter));
            // Whether some of the column's cells may carry a second line.
            if (role == RecordRoles::SecondLineColor) return bool(m_columns.at(section).secondLine);
            return {};
        }
        if (role == Qt::DisplayRole && section >= 0 && section < m_records.size()) return section + 1;
        return {};
    }

private:
    // Freeing 50,000 documents took longer than showing the new list, and the model usually
    // holds the last reference. Records are Qt value types whose shared data counts its
    // references atomically, so the last one may go on another thread.
    static void release(QList<T> replaced)
    {
        if (replaced.size() < releasedAside) return;
        QThreadPool::globalInstance()->start([replaced = std::move(replaced)]() mutable { replaced = QList<T>(); });
    }

    QList<RecordColumn<T>> m_columns;
    QList<T> m_records;
};
