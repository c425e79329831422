#pragma once
// The frame every commercial document list shares: the add button, a filter bar with two
// days, an optional currency box and a party box, the clear button while a filter is set, the
// table over the store's list (spinner during the store's full load), and the helpers of the
// row actions (print, share, spreadsheet, delete) that report failures in a red snack bar.
#include "domain/document_lists.h"
#include "widgets/kit/list_screen.h"

#include <QByteArray>
#include <QCoroTask>
#include <functional>
#include <optional>
#include <vector>

class PublishingProvider;
class QComboBox;
class QToolButton;

class DocumentListPage : public ListScreen
{
    Q_OBJECT
public:
    struct Fields
    {
        QString date;
        std::optional<QString> currency;
        std::optional<QString> party;
    };

    // What a screen shows for one row's filters.
    using RowFields = std::function<Fields(int sourceRow)>;

    DocumentListPage(const QString &title, const QString &partyHint, bool withCurrency, const QString &emptyText,
                     PublishingProvider *store, QWidget *parent = nullptr);

    const DocumentLists::Filter &filter() const { return m_filter; }
    // Whether the filters keep a row of the model (by source row).
    bool rowPasses(int sourceRow) const;
    QComboBox *partyBox() const;
    QComboBox *currencyBox() const;
    QToolButton *clearButton() const;
    QToolButton *printButton() const { return m_print; }
    QToolButton *refreshButton() const { return m_refresh; }

    // Sets the filters as the bar would (for the keyboard-less paths and tests).
    void setDays(const std::optional<QDate> &from, const std::optional<QDate> &to);
    void clearFilters();

    // Opens a saved spreadsheet with the system's application; tests replace it.
    using FileOpener = std::function<void(const QString &path)>;
    static void setFileOpener(FileOpener opener);
    static void openFile(const QString &path);
    // The notice's text before the path of an exported spreadsheet.
    static QString exportedText();

protected:
    void setRowFields(RowFields fields);
    // Refills the boxes' entries (after "الكل"), keeping the chosen entry when it is still there.
    void setPartyOptions(const QStringList &parties);
    void setCurrencyOptions(const QStringList &currencies); // with "الكل" and "ج.م" first

    // Row work through the action runner: the row greys while it runs, failures go to a red
    // snack bar with the prefix.
    using Bytes = std::function<QCoro::Task<QByteArray>()>;
    QCoro::Task<void> printRow(int sourceRow, Bytes make, QString jobName);
    QCoro::Task<void> shareRow(int sourceRow, Bytes make, QString fileName);
    using Export = std::function<QCoro::Task<std::optional<QString>>()>;
    QCoro::Task<void> exportRow(int sourceRow, Export write);
    using Removal = std::function<QCoro::Task<void>()>;
    // Confirms (`title`, "حذف" and `cancelText`), then deletes with the row greyed.
    QCoro::Task<void> deleteRow(int sourceRow, QString question, Removal remove, QString successText = {},
                                QString title = QStringLiteral("تأكيد الحذف"),
                                QString cancelText = QStringLiteral("الغاء"));
    // The list report under a job name, from the app bar's print button.
    QCoro::Task<void> printReport(Bytes make, QString jobName);

    PublishingProvider *store() const { return m_store; }

private:
    void readBar();
    void applyFilter();

    PublishingProvider *m_store;
    DocumentLists::Filter m_filter;
    RowFields m_rowFields;
    // The filter keys of each source row, made on the first filtering after the list was
    // replaced (a filter change then reads no date text).
    mutable std::vector<DocumentLists::Keys> m_keys;
    int m_currencyChoice = -1;
    int m_partyChoice = -1;
    QToolButton *m_print = nullptr;
    QToolButton *m_refresh = nullptr;
};
