/*
 * Turns the choices in a list's filter bar into one filter and hides the table rows that fail it,
 * and runs the print, share, export and delete work of single rows. A change in the bar goes
 * through readBar, which builds a new filter, to applyFilter, which makes the proxy ask rowPasses
 * about the source rows again. That test reads keys cached by row number, so the cache has to be
 * dropped whenever the rows are replaced. The row helpers wrap the caller's function in a work
 * coroutine and hand it to the runner, and those that touch the page after waiting first check
 * that it still exists.
 */
#include "screens/documents/document_list_page.h"

#include "platform/print/print_service.h"
#include "providers/publishing_provider.h"
#include "tables/record_filter_proxy.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/choice_boxes.h"
#include "widgets/kit/filter_bar.h"
#include "widgets/print_progress.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QPointer>
#include <QToolButton>
#include <QUrl>

namespace {
DocumentListPage::FileOpener &fileOpener()
{
    // One opener for the whole program, built on first use and empty until setFileOpener is
    // called; openFile takes an empty one as the sign to use the desktop's own handler.
    static DocumentListPage::FileOpener opener;
    return opener;
}
} // namespace

DocumentListPage::DocumentListPage(const QString &title, const QString &partyHint, bool withCurrency,
                                   const QString &emptyText, PublishingProvider *store, QWidget *parent)
    : ListScreen(title, Variant::Standard, parent), m_store(store)
{
    setEmptyText(emptyText);
    setEmptyWhenFilteredOut(true);
    FilterBar *bar = filterBar();
    bar->addDateRange(QStringLiteral("من تاريخ"), QStringLiteral("إلى تاريخ"));
    if (withCurrency)
        m_currencyChoice =
            bar->addChoice(QStringLiteral("العملة"), {DocumentLists::poundName()}, DocumentLists::allText());
    m_partyChoice = bar->addChoice(partyHint, {}, DocumentLists::allText());
    // This is the bar's own button for clearing dates, restyled here; its click is connected to
    // clearFilters, so it resets the party and currency as well.
    clearButton()->setToolTip(QString());
    clearButton()->setIcon(Theme::icon(QStringLiteral("x"), Theme::error, 18));
    clearButton()->setObjectName(QStringLiteral("ClearFiltersButton"));
    connect(bar, &FilterBar::datesChanged, this, &DocumentListPage::readBar);
    connect(bar, &FilterBar::choiceChanged, this, &DocumentListPage::readBar);
    connect(clearButton(), &QToolButton::clicked, this, &DocumentListPage::clearFilters);
    proxy()->setRowPredicate([this](int row) { return rowPasses(row); });
    // The keys are stored by row number, and rowPasses rebuilds them only when their count is
    // wrong. If 20 records were replaced by 20 others, the count would still match and the old
    // keys would judge the new rows, so a reset empties the cache.
    connect(proxy(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_keys.clear(); });
    m_print = addPrintButton(QString());
    m_refresh = addRefreshButton(QStringLiteral("تحديث"));
    bindPublishingProvider(m_store);
    applyFilter();
}

void DocumentListPage::setRowFields(RowFields fields)
{
    m_rowFields = std::move(fields);
    // Keys made by an earlier function would not match the new one, and their count alone would
    // not show it.
    m_keys.clear();
    proxy()->refilter();
}

bool DocumentListPage::rowPasses(int sourceRow) const
{
    // With nothing to filter by, every row passes and no keys are built, so an unfiltered list
    // costs no reading of its rows.
    if (!m_rowFields || !m_filter.isActive()) return true;
    const int rows = proxy()->sourceModel() ? proxy()->sourceModel()->rowCount() : 0;
    if (sourceRow < 0 || sourceRow >= rows) return false;
    // The first row asked about builds the keys for all rows. With 300 rows and an empty cache, 0
    // differs from 300, so one pass reads them all and the later calls only look up their own key.
    if (int(m_keys.size()) != rows) {
        m_keys.clear();
        m_keys.reserve(std::size_t(rows));
        for (int row = 0; row < rows; ++row) {
            const Fields f = m_rowFields(row);
            m_keys.push_back(DocumentLists::keysOf(f.date, f.currency, f.party));
        }
    }
    return m_filter.passes(m_keys[std::size_t(sourceRow)]);
}

QComboBox *DocumentListPage::partyBox() const
{
    return const_cast<DocumentListPage *>(this)->filterBar()->choiceBox(m_partyChoice);
}

QComboBox *DocumentListPage::currencyBox() const
{
    // The index stays -1 on a page built without a currency box, so callers must be ready for
    // null.
    return m_currencyChoice < 0 ? nullptr
                                : const_cast<DocumentListPage *>(this)->filterBar()->choiceBox(m_currencyChoice);
}

QToolButton *DocumentListPage::clearButton() const
{
    return const_cast<DocumentListPage *>(this)->filterBar()->clearDatesButton();
}

void DocumentListPage::setDays(const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    FilterBar *bar = filterBar();
    {
        // Setting each day may signal a change; with both fields silenced, the filter is read once
        // with the complete range, never with a new start and an old end. The blockers end with
        // the braces, before readBar runs.
        const QSignalBlocker a(bar->fromField()), b(bar->toField());
        bar->fromField()->setDay(from);
        bar->toField()->setDay(to);
    }
    readBar();
}

void DocumentListPage::clearFilters()
{
    FilterBar *bar = filterBar();
    {
        const QSignalBlocker a(bar->fromField()), b(bar->toField()), c(partyBox());
        bar->fromField()->setDay(std::nullopt);
        bar->toField()->setDay(std::nullopt);
        // Entry 0 is the one that stands for all parties; setPartyOptions keeps it in front on
        // each refill.
        partyBox()->setCurrentIndex(0);
        if (QComboBox *currency = currencyBox()) {
            const QSignalBlocker d(currency);
            currency->setCurrentIndex(0);
        }
    }
    readBar();
}

void DocumentListPage::readBar()
{
    FilterBar *bar = filterBar();
    DocumentLists::Filter read;
    read.from = bar->fromDay();
    read.to = bar->toDay();
    read.party = bar->choice(m_partyChoice);
    // A page without the box, and a box with no choice made, both give the text for all
    // currencies, so this field always holds a text.
    read.currency = m_currencyChoice < 0 ? DocumentLists::allText()
                                         : bar->choice(m_currencyChoice).value_or(DocumentLists::allText());
    // Refilled boxes that kept their entry change nothing: no pass over the whole list.
    if (read == m_filter) return;
    m_filter = std::move(read);
    applyFilter();
}

void DocumentListPage::applyFilter()
{
    clearButton()->setVisible(m_filter.isActive());
    proxy()->refilter();
}

void DocumentListPage::setPartyOptions(const QStringList &parties)
{
    QComboBox *box = partyBox();
    // The first entry is read from the box before the refill replaces it, and put back ahead of
    // the new names. The bar is read afterwards because the chosen party may be gone from the
    // list, and the filter must then follow what the box shows.
    ChoiceBoxes::refillTexts(box, QStringList{box->itemText(0)} + parties);
    readBar();
}

void DocumentListPage::setCurrencyOptions(const QStringList &currencies)
{
    if (QComboBox *box = currencyBox()) {
        ChoiceBoxes::refillTexts(box, currencies);
        readBar();
    }
}

void DocumentListPage::setFileOpener(FileOpener opener)
{
    fileOpener() = std::move(opener);
}

void DocumentListPage::openFile(const QString &path)
{
    if (fileOpener())
        fileOpener()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QCoro::Task<void> DocumentListPage::printRow(int sourceRow, Bytes make, QString jobName)
{
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في الطباعة: ")};
    ActionRunner::Work work = [make, jobName]() -> QCoro::Task<std::optional<QString>> {
        // If making the document throws, the print call below is not reached and the exception
        // leaves the work for the runner to report.
        const QByteArray bytes = co_await PrintProgress::behindCard(make);
        co_await PrintService::instance().printPdf(bytes, jobName);
        co_return std::nullopt;
    };
    co_await runRowWork(sourceRow, std::move(options), std::move(work));
}

QCoro::Task<void> DocumentListPage::shareRow(int sourceRow, Bytes make, QString fileName)
{
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في التصدير: ")};
    ActionRunner::Work work = [make, fileName]() -> QCoro::Task<std::optional<QString>> {
        const QByteArray bytes = co_await make();
        co_await PrintService::instance().sharePdf(bytes, fileName);
        co_return std::nullopt;
    };
    co_await runRowWork(sourceRow, std::move(options), std::move(work));
}

QCoro::Task<void> DocumentListPage::exportRow(int sourceRow, Export write)
{
    QPointer<DocumentListPage> self(this);
    // Carries the path out of the work to the code after the wait, shared by both. It stays empty
    // when the export fails or yields no file, and then neither the opening nor the notice
    // happens.
    auto saved = std::make_shared<std::optional<QString>>();
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في التصدير: ")};
    ActionRunner::Work work = [write, saved]() -> QCoro::Task<std::optional<QString>> {
        *saved = co_await write();
        if (*saved) openFile(**saved);
        co_return std::nullopt;
    };
    co_await runRowWork(sourceRow, std::move(options), std::move(work));
    // Where the file went, also when nothing opened it.
    if (self && *saved) {
        const QString path = **saved;
        SnackBar::fileSaved(this, exportedText(), path, [path] { openFile(path); });
    }
}

QString DocumentListPage::exportedText()
{
    return QStringLiteral("تم تصدير الملف بنجاح في: ");
}

QCoro::Task<void> DocumentListPage::deleteRow(int sourceRow, QString question, Removal remove, QString successText,
                                              QString title, QString cancelText)
{
    QPointer<DocumentListPage> self(this);
    // The list can change while the question is open. A persistent index follows its row: asked at
    // row 4 with one row inserted above, it answers 5, and it turns invalid if the row is removed
    // or the model is reset. It belongs to the source model, whose row numbers the row work
    // expects.
    const QPersistentModelIndex row(proxy()->sourceModel()->index(sourceRow, 0));
    const bool confirmed = co_await ConfirmDialog::ask(this, title, question, QStringLiteral("حذف"), cancelText);
    if (!confirmed || !self || !row.isValid()) co_return; // the list was reloaded without it meanwhile
    ActionRunner::Options options{.successText = successText, .failurePrefix = QStringLiteral("خطأ في الحذف: ")};
    ActionRunner::Work work = [remove]() -> QCoro::Task<std::optional<QString>> {
        co_await remove();
        co_return std::nullopt;
    };
    co_await runRowWork(row.row(), std::move(options), std::move(work));
}

QCoro::Task<void> DocumentListPage::printReport(Bytes make, QString jobName)
{
    // A report belongs to no row, so the print button is named as the trigger and the runner is
    // called directly instead of through runRowWork.
    ActionRunner::Options options{.triggers = {m_print}, .failurePrefix = QStringLiteral("خطأ في الطباعة: ")};
    ActionRunner::Work work = [make, jobName]() -> QCoro::Task<std::optional<QString>> {
        const QByteArray bytes = co_await make();
        co_await PrintService::instance().printPdf(bytes, jobName);
        co_return std::nullopt;
    };
    co_await ActionRunner::run(this, std::move(options), std::move(work));
}
