#pragma once
// The editor of a new packing list: the day, the source kind and document (a sales invoice or
// a purchase return), the optional printed columns and the lines made from the source, whose
// copies (1 to the source line's quantity) and parcel are typed into fields on each line.
#include "models/packing_list_model.h"
#include "models/publishing_book_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "utils/record_id.h"
#include "widgets/kit/document_editor.h"

#include <QAbstractTableModel>
#include <QCoroTask>
#include <QDateTime>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QTableView;

// The lines of the editor; the optional columns follow the ticked boxes.
class PackingLinesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit PackingLinesModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    struct Line
    {
        PackingListItem item;
        int sourceQuantity = 0;
    };
    void reset(QList<Line> lines, QList<PublishingBook> books);
    void setChosen(QList<bool> chosen);
    const QList<Line> &lines() const { return m_lines; }
    // The columns shown, by title.
    QStringList titles() const;
    int quantityColumn() const;
    int parcelColumn() const { return quantityColumn() + 1; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_lines.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(titles().size());
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // A typed quantity outside 1..the source's quantity was refused.
    void quantityRefused(int sourceQuantity);
    // A typed quantity was taken.
    void quantityTaken();

private:
    QString cell(const Line &line, const QString &title) const;

    QList<Line> m_lines;
    QList<PublishingBook> m_books;
    QList<bool> m_chosen{false, false, false, false};
};

// On the editors' kit: the foot's cancel and save (Ctrl+S), the save through the action
// runner, the notice when the lists could not be reloaded, and the close.
class PackingListEditor : public DocumentEditor
{
    Q_OBJECT
public:
    PackingListEditor(QWidget *parent, PublishingProvider *store, int packingNumber, QDateTime openedAt);

    QDateEdit *dateField() const { return m_date; }
    QComboBox *kindBox() const { return m_kind; }
    QComboBox *sourceBox() const { return m_source; }
    QList<QCheckBox *> columnBoxes() const { return m_columns; }
    QTableView *linesTable() const { return m_table; }
    PackingLinesModel *lines() const { return m_lines; }

    // The list that a save sends: its ids stay the same from press to press until one
    // succeeds.
    PackingList packingList();

protected:
    bool readyToSave() const override;
    std::optional<QString> brokenRule() const override { return std::nullopt; }
    QCoro::Task<bool> send(QPointer<PublishingProvider> store) override;
    void refresh() override;

private:
    void chooseKind();
    void chooseSource();
    void openLineFields();

    PublishingProvider *m_store;
    int m_number;
    QDateEdit *m_date;
    QComboBox *m_kind;
    QComboBox *m_source;
    QLabel *m_sourceLabel = nullptr;
    QList<QCheckBox *> m_columns;
    QTableView *m_table;
    PackingLinesModel *m_lines;
    QString m_sourceId;
    int m_sourceNumber = 0;
    std::optional<QString> m_sourceParty;
};
