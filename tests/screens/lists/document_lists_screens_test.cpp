// The document lists against the in-process server seeded with documents: the filters of the
// sales invoice list on their edge cases, the row actions (details, print choice through the
// recording print service, PDF, spreadsheet, delete refused and done), the purchase return
// list, packing lists made from an invoice and from a purchase return, and the walk-in
// register.
#include "screens/screen_session.h"
#include "shell/shell_fixture.h"

#include "domain/clock.h"
#include "platform/print/print_service.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/purchases/purchase_invoice_page.h"
#include "screens/purchases/purchase_return_page.h"
#include "screens/sales/packing_list_editor.h"
#include "screens/sales/packing_list_page.h"
#include "screens/sales/public_sales_invoices_page.h"
#include "screens/sales/quotation_page.h"
#include "screens/sales/sales_invoice_page.h"
#include "screens/sales/sales_return_page.h"
#include "services/api_service.h"
#include "support/day_picker.h"
#include "support/local_server.h"
#include "support/pdf_test_util.h"
#include "support/reading_order.h"
#include "support/record_builders.h"
#include "support/test_registry.h"
#include "widgets/app_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/filter_bar.h"
#include "widgets/kit/record_delegates.h"
#include "widgets/snack_bar.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableView>
#include <QTextLayout>
#include <QToolButton>

using namespace ShellTest;
using namespace ScreenTest;
using TestSupport::await;
using TestSupport::LocalServer;
namespace Records = TestSupport::Records;

namespace {
// Invoice `number` dated `date`, one line of 2 copies of book "b-1" at 100.
PublishingSalesInvoice invoice(int number, const QString &date,
                               std::optional<QString> client = QStringLiteral("مكتبة النور"),
                               std::optional<QString> currency = std::nullopt)
{
    // The builder supplies a complete invoice, and the fields below replace the parts the tests
    // look at; what is not set here keeps the builder's value.
    PublishingSalesInvoice i = Records::salesInvoice();
    // The id follows from the number, so a test can name a seeded invoice without keeping it:
    // number 5 is "inv-5", and its line is "l-5".
    i.id = QStringLiteral("inv-%1").arg(number);
    i.number = number;
    i.date = date;
    // The client's id and name are set or cleared together. Without a client both are empty, which
    // the client filter lists under "نقدي".
    i.partyId = client ? std::optional<QString>(QStringLiteral("cl-1")) : std::nullopt;
    i.partyName = client;
    i.currencyName = currency;
    if (currency) {
        i.multiplyBy = 1;
        i.divideBy = 50; // 200 pounds: 4 in the currency
    }
    // The single line comes to 2 × 100 = 200 pounds, the figure the currency rate above is applied
    // to.
    i.items = {Records::saleLine(QStringLiteral("l-%1").arg(number), QStringLiteral("b-1"), 2, 100)};
    // The totals come last because they depend on the lines and on the rate; a field changed after
    // this needs another call, as the packing test does for its two-line invoice.
    Records::workOutTotals(i);
    return i;
}

// A running session with the book and client the documents refer to, and with printing and file
// opening caught for inspection. It installs process-wide hooks that point into itself, so one
// should live at a time, and it must outlive the pages that print or open files through it.
struct ListsSession : Session
{
    RecordingPrintService printer;
    // Paths handed to the file opener, in order; nothing is really opened.
    QStringList opened;

    // The route is passed on to the base session. A test that needs the server to refuse a request
    // asks for ThroughProxy and then arms `proxy`.
    explicit ListsSession(Route route = Route::Direct) : Session(Start::Now, route)
    {
        await(ApiService::saveBook(Records::book()));
        await(ApiService::addClient(Records::client()));
        // The address of a member is handed out here, so the destructor has to withdraw it before
        // the member goes.
        PrintService::setInstance(&printer);
        DocumentListPage::setFileOpener([this](const QString &path) { opened.append(path); });
    }
    // This body runs before `printer` and `opened` are destroyed, so neither hook is left pointing
    // at a dead member. It also runs when a failed check returns early from a test.
    ~ListsSession()
    {
        PrintService::setInstance(nullptr);
        DocumentListPage::setFileOpener({});
    }
    // Five invoices placed around 5 March 2024: #1 in the last minute of the day before, #2 within
    // the day, #3 at the first minute of the day after, #4 with neither date nor client, and #5
    // within the day but for another client and in dollars. The filter rows below rest on these
    // positions.
    void seedInvoices()
    {
        for (const PublishingSalesInvoice &i :
             {invoice(1, "2024-03-04 23:59"), invoice(2, "2024-03-05 10:00"), invoice(3, "2024-03-06 00:00"),
              invoice(4, "", std::nullopt),
              invoice(5, "2024-03-05 12:00", QStringLiteral("دار الشروق"), QStringLiteral("دولار"))})
            await(ApiService::saveSalesInvoice(i, i.items));
    }
};

// The numbers in the order the table shows them, read through the view's own model, so after its
// filters. A cell holds the number and the payment mark on two lines, and the part before the line
// break is kept: "#5\nنقدي" gives "#5".
template <typename Page>
QStringList shownNumbers(Page *page)
{
    QStringList out;
    const QAbstractItemModel *m = page->table()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString().section(QLatin1Char('\n'), 0, 0);
    return out;
}

// The number cells of a list as drawn: each shows "#n" and the payment mark under it, the
// row is tall enough for both lines, and the mark's colour is painted inside the cell.
template <typename Page>
void checkPaymentMarks(Page *page, const QMap<QString, QPair<QString, QColor>> &marks)
{
    // The checks in this helper return from the helper alone: after a failure the test is marked
    // failed, but the calling slot goes on to its next statement.
    QTableView *table = page->table();
    // The rows may arrive after the page opens, so the count is waited for before anything is
    // measured or drawn.
    QTRY_COMPARE(table->model()->rowCount(), marks.size());
    const QFontMetrics metrics(table->font());
    // An estimate of the mark's font: the table's own, bold and at 85 percent of its size.
    QFont small = table->font();
    small.setBold(true);
    // A font sized in pixels reports a point size of -1, so its pixel size is scaled instead. 13
    // px gives 11.05, rounded to 11, and the floor of 1 keeps the size valid for a tiny font.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.85);
    else
        small.setPixelSize(qMax(1, qRound(small.pixelSize() * 0.85)));
    // The least height that shows both lines without cutting one; margins are not counted.
    const int twoLines = metrics.height() + QFontMetrics(small).height();
    // The viewport is grabbed, not the whole table, because visualRect gives coordinates within
    // the viewport, without the headers.
    const QImage drawn = table->viewport()->grab().toImage();
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        const QModelIndex cell = table->model()->index(row, 0);
        const QStringList lines = cell.data().toString().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        // Checked before the lookup, since value() on a missing number would give an empty pair
        // and the next comparison would fail without naming the number.
        QVERIFY2(marks.contains(lines.at(0)), qPrintable(lines.at(0)));
        QCOMPARE(lines.at(1), marks.value(lines.at(0)).first);
        QVERIFY2(table->rowHeight(row) >= twoLines, qPrintable(QStringLiteral("row %1 is %2 high, two lines need %3")
                                                                   .arg(row)
                                                                   .arg(table->rowHeight(row))
                                                                   .arg(twoLines)));
        // The mark is drawn in the lower half of the cell, under the number.
        QRect rect = table->visualRect(cell);
        // For a cell whose rows run from 0 to 39 the centre is 19, so rows 19 to 39 are searched.
        // The number above cannot be counted as part of the mark.
        rect.setTop(rect.center().y());
        const QColor colour = marks.value(lines.at(0)).second;
        int painted = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                // The picture can hold more pixels than the viewport has units on a scaled
                // display. At a ratio of 2, an 800 wide viewport gives a 1600 wide picture and x
                // 10 is read at 20. The cell has to lie inside the viewport for these points to
                // exist in the picture.
                const QColor p = drawn.pixelColor(x * drawn.width() / table->viewport()->width(),
                                                  y * drawn.height() / table->viewport()->height());
                // The three channel differences are added and must stay under 24. For the orange
                // EF6C00, a pixel E97206 differs by 6 + 6 + 6 = 18 and counts; the blended edge
                // pixels of a letter, further from the colour, do not.
                if (qAbs(p.red() - colour.red()) + qAbs(p.green() - colour.green()) + qAbs(p.blue() - colour.blue())
                    < 24)
                    ++painted;
            }
        // A few matching pixels could come from blending, so more than 20 are asked for before the
        // mark counts as painted.
        QVERIFY2(painted > 20, qPrintable(lines.join(QLatin1Char(' ')) + QStringLiteral(": %1 pixels").arg(painted)));
    }
}

// The view row of a number such as "#5", or -1 when the list does not show it. shownNumbers gives
// one entry per row, so the position in it is the row. The match is on the whole text, so "#1"
// does not find "#10". The row holds until the list is filtered or reloaded.
template <typename Page>
int proxyRowOf(Page *page, const QString &number)
{
    return int(shownNumbers(page).indexOf(number));
}
} // namespace

// Each test makes its own ListsSession, saves its documents through ApiService, opens a page and
// reads the outcome from the table, the dialogs, the snack bar or the recording printer. Qt Test
// runs a slot once for each row that the slot of the same name ending in _data adds.
class DocumentListScreensTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test and each data row, also after a failed check, so a dialog left open by
    // one does not answer the dialog lookups of the next.
    void cleanup() { closeAllDialogs(); }

    // Each row gives the two day bounds, the currency, the client and the numbers that must remain
    // of the five seeded invoices. "الكل" in a box means no filter by it.
    void salesInvoiceFilters_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QStringList>("shown");
        // An invalid date stands for an empty bound and is turned into nullopt before it reaches
        // the page.
        const QDate none;
        const QDate d5(2024, 3, 5);
        QTest::newRow("no filter") << none << none << "الكل"
                                   << "الكل" << QStringList{"#1", "#2", "#3", "#4", "#5"};
        // One bound alone does not narrow the list: even #1, dated before it, stays.
        QTest::newRow("only from") << d5 << none << "الكل"
                                   << "الكل" << QStringList{"#1", "#2", "#3", "#4", "#5"};
        // The bounds take in the whole of 5 March and no more: #1 at 23:59 the evening before and
        // #3 at 00:00 the next morning drop out. #4 has no date and passes the day filter.
        QTest::newRow("both on one day") << d5 << d5 << "الكل"
                                         << "الكل" << QStringList{"#2", "#4", "#5"};
        // From 7 March to 5 March no dated invoice can fit, which leaves the undated #4.
        QTest::newRow("from after to") << d5.addDays(2) << d5 << "الكل"
                                       << "الكل" << QStringList{"#4"};
        // An invoice without a currency name counts as one in pounds, so #1 to #4 match.
        QTest::newRow("pound") << none << none << "ج.م"
                               << "الكل" << QStringList{"#1", "#2", "#3", "#4"};
        QTest::newRow("dollar") << none << none << "دولار"
                                << "الكل" << QStringList{"#5"};
        // The invoice without a client is found under the cash entry.
        QTest::newRow("cash client") << none << none << "الكل"
                                     << "نقدي" << QStringList{"#4"};
        // The three filters narrow together: the day leaves #2, #4 and #5, the pound takes away
        // #5, and the client takes away #4, which has none.
        QTest::newRow("client and day") << d5 << d5 << "ج.م"
                                        << "مكتبة النور" << QStringList{"#2"};
    }
    void salesInvoiceFilters()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, currency);
        QFETCH(QString, client);
        QFETCH(QStringList, shown);
        ListsSession s;
        s.seedInvoices();
        auto *page = s.open<SalesInvoicePage>();
        QVERIFY(page);
        // With nothing filtered there is nothing to clear, so the button is hidden until a filter
        // is set.
        QVERIFY(!page->clearButton()->isVisible());
        // The boxes list what the store holds, in order of first appearance.
        QCOMPARE(page->currencyBox()->findText("دولار") > 1, true);
        // findText gives -1 for a missing text, so this asks both that the entry exists and that
        // it is not the first one.
        QVERIFY(page->partyBox()->findText("نقدي") > 0);
        page->setDays(from.isValid() ? std::optional<QDate>(from) : std::nullopt,
                      to.isValid() ? std::optional<QDate>(to) : std::nullopt);
        // A box that cannot be edited ignores setCurrentText for a text it does not list, so the
        // checks above also make sure that the filters really get set.
        page->currencyBox()->setCurrentText(currency);
        page->partyBox()->setCurrentText(client);
        QStringList got = shownNumbers(page);
        // The expected numbers are in ascending order while the list has an order of its own, so
        // the result is sorted first. Sorting as text serves single digits; "#10" would come
        // before "#2".
        std::sort(got.begin(), got.end());
        QCOMPARE(got, shown);
        // Any one of the four filters is enough for the clear button to show.
        const bool active = from.isValid() || to.isValid() || currency != "الكل" || client != "الكل";
        QCOMPARE(page->clearButton()->isVisible(), active);
        // The report prints what the list shows.
        QTest::mouseClick(page->printButton(), Qt::LeftButton);
        QTRY_COMPARE(s.printer.printed.size(), 1);
        QCOMPARE(s.printer.printed.at(0).name, QStringLiteral("sales_report"));
        if (active) {
            // One click has to empty both days and both boxes: all five invoices return and the
            // button hides itself.
            page->clearButton()->click();
            QCOMPARE(shownNumbers(page).size(), 5);
            QVERIFY(!page->clearButton()->isVisible());
        }
    }

    // A currency met only in the clients' movements (here a return's) joins the currency box
    // when the movements arrive; the rows are not reset, the chosen row stays.
    void movementCurrencyJoinsTheBoxWithoutResettingRows()
    {
        ListsSession s;
        s.seedInvoices();
        auto *page = s.open<SalesInvoicePage>();
        QVERIFY(page);
        // The seeded invoices are in pounds and dollars, so the euro can come from nowhere but the
        // return saved below.
        QCOMPARE(page->currencyBox()->findText("يورو"), -1);
        QAbstractItemModel *rows = page->table()->model();
        // A chosen row is what a model reset would lose, because a view drops its current index on
        // one. The text is kept as well, so the later check finds the same document and not merely
        // some row.
        page->table()->setCurrentIndex(rows->index(2, 0));
        const QString chosen = page->table()->currentIndex().data().toString();
        int resets = 0;
        // The page is the context object, so the connection ends with it.
        connect(rows, &QAbstractItemModel::modelReset, page, [&resets] { ++resets; });
        PublishingSalesReturn r = Records::salesReturn();
        r.partyId = QStringLiteral("cl-1");
        r.partyName = QStringLiteral("مكتبة النور");
        // One copy at 100 pounds, 2 euros at the invoice's 1/50: the currency invoice's line,
        // whose currency price the return takes.
        r.originalInvoiceId = QStringLiteral("inv-5");
        r.originalInvoiceNumber = 5;
        r.currencyName = QStringLiteral("يورو");
        r.multiplyBy = 1;
        r.divideBy = 50;
        r.items[0].currencyPrice = 2;
        Records::workOutTotals(r);
        // Checks the fixture itself before it is saved: 1 copy at 2 euros is 2.0. An absent
        // currency total would read as 0 and fail here instead of confusing the box check later.
        QCOMPARE(r.currencyNetTotal.value_or(0), 2.0);
        await(ApiService::saveSalesReturn(r, r.items));
        // The return was saved directly through ApiService, so the provider is told to fetch the
        // movements, and the box is expected to follow from that.
        await(s.app->publishingProvider()->fetchClientTransactions());
        QVERIFY(page->currencyBox()->findText("يورو") > 1);
        // No reset and the same current row together show that the box was extended without the
        // table being rebuilt.
        QCOMPARE(resets, 0);
        QCOMPARE(page->table()->currentIndex().data().toString(), chosen);
        QCOMPARE(shownNumbers(page).size(), 5);
    }

    void convertOnlyOfferedOnOpenQuotations_data()
    {
        QTest::addColumn<int>("mark");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("status");
        QTest::newRow("open") << 0 << true << "عرض سعر";
        QTest::newRow("converted") << 1 << false << "تحول لفاتورة";
        // The mark is a number and not a yes or no. An unknown 2 is labelled like an open
        // quotation, but conversion is offered for 0 alone.
        QTest::newRow("unknown mark") << 2 << false << "عرض سعر";
    }
    void convertOnlyOfferedOnOpenQuotations()
    {
        QFETCH(int, mark);
        QFETCH(bool, offered);
        QFETCH(QString, status);
        ListsSession s;
        PublishingQuotation q;
        q.id = QStringLiteral("q-1");
        q.number = 3;
        q.date = QStringLiteral("2024-03-05 10:00");
        q.isConverted = mark;
        PublishingQuotationItem line;
        line.id = QStringLiteral("ql-1");
        line.bookId = QStringLiteral("b-1");
        line.bookName = QStringLiteral("كتاب");
        line.quantity = 1;
        // One copy without a discount, so the price, the line total and both document totals are
        // the same 100.
        line.price = line.total = q.total = q.netTotal = 100;
        q.items = {line};
        // The lines travel apart from the quotation, each written with the quotation's id.
        await(ApiService::saveQuotation(q.toJson(), {line.toJson(q.id)}));
        auto *page = s.open<QuotationPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->table()->model()->rowCount(), 1);
        const QModelIndex state = page->table()->model()->index(0, QuotationPage::Status);
        QCOMPARE(state.data().toString(), status);
        // The state is a chip: dark text on a light patch of the same hue.
        QCOMPARE(state.data(RecordRoles::ChipColor).value<Rgb>(),
                 mark == 1 ? rgb(0xC8, 0xE6, 0xC9) : rgb(0xBB, 0xDE, 0xFB));
        // The colours follow the label: mark 1 has the green pair, while 0 and the unknown 2 share
        // the blue one.
        QCOMPARE(state.data(RecordRoles::TextColor).value<Rgb>(),
                 mark == 1 ? rgb(0x1B, 0x5E, 0x20) : rgb(0x0D, 0x47, 0xA1));
        const QModelIndex actions = page->table()->model()->index(0, QuotationPage::Actions);
        // Asks the delegate whether the button belongs to this row. Details serves as the control:
        // it is shown for all three marks.
        QCOMPARE(page->rowActionsDelegate()->isShown(actions, QuotationPage::Convert), offered);
        QVERIFY(page->rowActionsDelegate()->isShown(actions, QuotationPage::Details));
        // A click where the button stands converts only an open quotation.
        page->resize(1400, 700);
        // The actions cell has to be inside the viewport, since the click below is sent to a point
        // of the viewport.
        page->table()->scrollTo(actions);
        // A real click at the button's place, also when the button is not shown. It proves that
        // the row does not react there, which the isShown check alone would not.
        QTest::mouseClick(page->table()->viewport(), Qt::LeftButton, {},
                          page->rowActionRect(0, QuotationPage::Convert).center());
        if (offered) {
            AppDialog *confirm = nullptr;
            // The lookup is repeated on each poll and may give null until the dialog is up, so the
            // pointer is tested before its name is read.
            QTRY_VERIFY((confirm = openDialog<AppDialog>()) && confirm->objectName() == "ConvertConfirmDialog");
        } else {
            // An absence has no event to wait for, so the event loop runs for 50 ms to let a
            // wrongly opened dialog appear before the check.
            QTest::qWait(50);
            QVERIFY(!openDialog<QDialog>());
        }
    }

    void dayPickerOffersItsRangeAndOpensOnToday()
    {
        ListsSession s;
        s.seedInvoices();
        // Fixed before the page opens, so that "today" is 5 March 2024 whatever day the test runs
        // on.
        Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        // The guard puts the real clock back when the slot ends, also when a failed check returns
        // early; a fixed clock would otherwise carry over into later tests.
        const auto unfix = qScopeGuard([] { Clock::reset(); });
        auto *page = s.open<SalesInvoicePage>();
        QVERIFY(page);
        DayField *from = page->filterBar()->fromField();
        QCOMPARE(from->text(), QStringLiteral("من تاريخ"));
        QCOMPARE(page->filterBar()->toField()->text(), QStringLiteral("إلى تاريخ"));

        // Empty: the picker opens on today, offering 2000-01-01 to 2100-01-01; dismissed, nothing changes.
        QCalendarWidget *calendar = TestSupport::openDayPicker(from);
        QVERIFY(calendar);
        QCOMPARE(calendar->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate(2100, 1, 1));
        QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 5));
        TestSupport::dismissDayPicker(calendar);
        QTRY_VERIFY(!calendar->isVisible());
        // Dismissing the picker does not take over the day it had highlighted: the field stays
        // empty and so the filter stays off.
        QVERIFY(!from->day());
        QVERIFY(!page->clearButton()->isVisible());

        // Picked: the bound is set and shown; opened again, the picker starts on it.
        calendar = TestSupport::openDayPicker(from);
        QVERIFY(calendar);
        TestSupport::pickDay(calendar, QDate(2024, 3, 6));
        QTRY_VERIFY(!calendar->isVisible());
        // The bound is read from the field itself, so the pick has reached it and not just the
        // calendar.
        QCOMPARE(from->day(), std::optional<QDate>(QDate(2024, 3, 6)));
        QVERIFY(page->clearButton()->isVisible());
        calendar = TestSupport::openDayPicker(from);
        QVERIFY(calendar);
        QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 6));
        TestSupport::dismissDayPicker(calendar);
        QTRY_VERIFY(!calendar->isVisible());
        // Dismissing a picker that opened on a set day keeps that day, neither clearing nor
        // changing it.
        QCOMPARE(from->day(), std::optional<QDate>(QDate(2024, 3, 6)));

        // Days outside the range are held to it; before it the box is empty again.
        from->setDay(QDate(2150, 6, 1));
        QCOMPARE(from->day(), std::optional<QDate>(QDate(2100, 1, 1)));
        from->setDay(QDate(1999, 6, 1));
        QVERIFY(!from->day());
    }

    void emptyFilterShowsTheText()
    {
        ListsSession s;
        s.seedInvoices();
        auto *page = s.open<SalesInvoicePage>();
        QVERIFY(page);
        // Reversed bounds drop all dated invoices but let the undated #4 through, as the filter
        // rows show. The client filter on the next line removes #4, so the list is really empty.
        page->setDays(QDate(2030, 1, 2), QDate(2030, 1, 1));
        page->partyBox()->setCurrentText("مكتبة النور");
        QVERIFY(page->emptyLabel()->isVisible());
        QCOMPARE(page->emptyLabel()->text(), QStringLiteral("لا توجد فواتير مبيعات مسجلة في هذه الفلاتر"));
    }

    void salesInvoiceRowActions()
    {
        ListsSession s;
        s.seedInvoices();
        auto *page = s.open<SalesInvoicePage>();
        QVERIFY(page);
        // The row is looked up by number, so the test does not depend on how the list is ordered.
        const int row = proxyRowOf(page, "#5");
        QVERIFY(row >= 0);
        // The cell counts lines, not copies: this invoice has one line of 2 copies and shows 1.
        QCOMPARE(page->table()->model()->index(row, SalesInvoicePage::Books).data().toString(), QStringLiteral("1"));
        // 2 copies at 100 are 200 pounds; times 1 and divided by 50 that is 4 in the currency, on
        // a second line.
        QCOMPARE(page->table()->model()->index(row, SalesInvoicePage::Net).data().toString(),
                 QStringLiteral("200.0 ج.م\n4.0 دولار"));
        // Only the second lines carry colour: the treasury cash mark in green, the currency line in blue.
        const QModelIndex number = page->table()->model()->index(row, SalesInvoicePage::Number);
        QCOMPARE(number.data().toString(), QStringLiteral("#5\nنقدي"));
        QVERIFY(!number.data(RecordRoles::TextColor).isValid());
        QCOMPARE(number.data(RecordRoles::SecondLineColor).value<Rgb>(), rgb(0x2E, 0x7D, 0x32));
        const QModelIndex net = page->table()->model()->index(row, SalesInvoicePage::Net);
        QVERIFY(!net.data(RecordRoles::TextColor).isValid());
        QCOMPARE(net.data(RecordRoles::SecondLineColor).value<Rgb>(), rgb(0x19, 0x76, 0xD2));
        // An invoice in pounds has no currency line, so no colour is given for one.
        QVERIFY(!page->table()
                     ->model()
                     ->index(proxyRowOf(page, "#1"), SalesInvoicePage::Net)
                     .data(RecordRoles::SecondLineColor)
                     .isValid());

        // Details: currency lines with the divisor.
        page->triggerRowAction(row, SalesInvoicePage::Details);
        auto *details = waitForDialog<AppDialog>();
        QVERIFY(details);
        QCOMPARE(details->titleLabel()->text(), QStringLiteral("تفاصيل فاتورة رقم #5"));
        // The captions are gathered by object name, so their order and place in the dialog do not
        // matter here.
        QStringList labels;
        for (QLabel *l : details->findChildren<QLabel *>(QStringLiteral("SummaryLabel")))
            labels << l->text();
        QVERIFY(labels.contains(QStringLiteral("الإجمالي بـ دولار:")));
        // The summary of a currency invoice is captioned in that currency, so the discount caption
        // in pounds must be missing.
        QVERIFY(!labels.contains(QStringLiteral("إجمالي الخصم (ج.م):")));
        // Closed before the print steps, which look for an open dialog of the same type.
        details->accept();

        // Print: the choice, then the receipt or the A4 invoice under their job names.
        for (const QString &choice : {QStringLiteral("ReceiptChoice"), QStringLiteral("A4Choice")}) {
            page->triggerRowAction(row, SalesInvoicePage::Print);
            AppDialog *dialog = nullptr;
            // The details and the print choice are both AppDialog, so the object name tells which
            // one has been found.
            QTRY_VERIFY((dialog = openDialog<AppDialog>()) && dialog->objectName() == "PrintChoiceDialog");
            dialog->findChild<QPushButton *>(choice)->click();
        }
        // Both jobs are waited for together. The recorder keeps their order, so the receipt is at
        // 0 and the A4 invoice at 1.
        QTRY_COMPARE(s.printer.printed.size(), 2);
        QCOMPARE(s.printer.printed.at(0).name, QStringLiteral("receipt_5"));
        QCOMPARE(s.printer.printed.at(1).name, QStringLiteral("invoice_5"));
        const QString a4 = TestSupport::compact(TestSupport::PdfReader(s.printer.printed.at(1).bytes).allText());
        QVERIFY(a4.contains(TestSupport::compact(QStringLiteral("فاتورة مبيعات"))));

        // PDF and spreadsheet.
        page->triggerRowAction(row, SalesInvoicePage::Pdf);
        // The PDF is recorded as shared, apart from the printed jobs.
        QTRY_COMPARE(s.printer.shared.size(), 1);
        QCOMPARE(s.printer.shared.at(0).name, QStringLiteral("invoice_5.pdf"));
        page->triggerRowAction(row, SalesInvoicePage::Excel);
        QTRY_COMPARE(s.opened.size(), 1);
        // The session's opener records the path without opening anything; the spreadsheet itself
        // must have been written to disk.
        QVERIFY(QFileInfo::exists(s.opened.at(0)));
    }

    void deleteIsGuardedConfirmedAndReportsRefusal()
    {
        ListsSession s;
        s.seedInvoices();
        // This user may edit invoices but has no right to delete them, so the attempt has to end
        // in the refusal and not in the confirmation.
        s.becomeEditor({"edit_invoices"});
        auto *page = s.open<SalesInvoicePage>();
        QVERIFY(page);
        // Any row would do, since the refusal depends on the user and not on the invoice.
        page->triggerRowAction(0, SalesInvoicePage::Delete);
        QDialog *refusal = nullptr;
        QTRY_VERIFY((refusal = openDialog<QDialog>()) != nullptr);
        QCOMPARE(refusal->objectName(), QStringLiteral("PermissionDeniedDialog"));
        QVERIFY(refusal->findChild<QLabel *>(QStringLiteral("DialogText"))
                    ->text()
                    .contains(QStringLiteral("حذف الفواتير")));
        closeAllDialogs();
        // The pointer is dropped before the logout, and the page is opened again for the new user;
        // the old one is not used past this point.
        page = nullptr;

        s.app->userProvider()->logout();
        // Signed in as the administrator, who is allowed to delete, so the next steps reach the
        // confirmation.
        await(s.app->userProvider()->login(LocalServer::adminUsername(), LocalServer::adminPassword()));
        page = s.open<SalesInvoicePage>();
        QVERIFY(page);
        // Deleted elsewhere meanwhile: the server refuses and the screen says so.
        const int gone = proxyRowOf(page, "#1");
        // Deleted through ApiService and not through the page, whose list still holds #1. The row
        // was taken just before, while the number could be found for certain.
        await(ApiService::deleteSalesInvoice(QStringLiteral("inv-1")));
        page->triggerRowAction(gone, SalesInvoicePage::Delete);
        auto *confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        QCOMPARE(confirm->messageLabel()->text(),
                 QStringLiteral("هل أنت متأكد من حذف فاتورة رقم #1؟\nسيتم استعادة الكميات للمخزن."));
        QCOMPARE(confirm->cancelButton()->text(), QStringLiteral("الغاء"));
        confirm->confirmButton()->click();
        // The check stops at the prefix, because what follows is the reason for the failure.
        QTRY_VERIFY(snackText(page).startsWith(QStringLiteral("خطأ في الحذف: ")));
        QCOMPARE(SnackBar::current(page)->kind(), SnackBar::Kind::Error);

        // A real delete: the list reloads without it.
        const int row = proxyRowOf(page, "#2");
        // The row of #2 was looked up after the failed delete, so a list that changed meanwhile
        // cannot shift it onto another invoice.
        page->triggerRowAction(row, SalesInvoicePage::Delete);
        confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        confirm->confirmButton()->click();
        // The list is polled by number until #2 is gone; the row count alone would not show which
        // invoice left.
        QTRY_VERIFY(!shownNumbers(page).contains("#2"));
    }

    void purchaseReturnActions()
    {
        ListsSession s;
        await(ApiService::addClient(Records::client(QStringLiteral("sp-1"), QStringLiteral("مطبعة الأمل"), true)));
        PublishingPurchaseReturn r = Records::purchaseReturn();
        r.items = {Records::purchaseReturnLine(QStringLiteral("prl-1"))};
        // A return without an original invoice shows "#-" in that column, neither an empty cell
        // nor a zero.
        r.originalInvoiceNumber = std::nullopt;
        r.items[0].bookId = QStringLiteral("b-1");
        await(ApiService::savePurchaseReturn(r, r.items));
        auto *page = s.open<PurchaseReturnPage>();
        QVERIFY(page);
        QCOMPARE(page->table()->model()->rowCount(), 1);
        QCOMPARE(page->table()->model()->index(0, PurchaseReturnPage::Original).data().toString(),
                 QStringLiteral("#-"));
        QVERIFY(page->addButton());
        page->triggerRowAction(0, PurchaseReturnPage::Print);
        QTRY_COMPARE(s.printer.printed.size(), 1);
        QCOMPARE(s.printer.printed.at(0).name, QStringLiteral("purchase_return_%1").arg(r.number));
        const QString text = TestSupport::compact(TestSupport::PdfReader(s.printer.printed.at(0).bytes).allText());
        QVERIFY(text.contains(TestSupport::compact(QStringLiteral("مرتجع مشتريات"))));
        page->triggerRowAction(0, PurchaseReturnPage::Delete);
        auto *confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        confirm->confirmButton()->click();
        QTRY_COMPARE(snackText(page), QStringLiteral("تم حذف المرتجع بنجاح"));
        // It was the sole return, so once the list has reloaded the empty text takes its place.
        QTRY_VERIFY(page->emptyLabel()->isVisible());
    }

    void paymentMarksUnderTheNumbers()
    {
        ListsSession s;
        const QColor orange(0xEF, 0x6C, 0x00), blue(0x19, 0x76, 0xD2), green(0x2E, 0x7D, 0x32);
        PublishingSalesInvoice credit = invoice(1, "2024-03-04 10:00"), bank = invoice(2, "2024-03-05 10:00"),
                               cash = invoice(3, "2024-03-06 10:00");
        // The mark has three cases: not cash is "آجل" in orange, cash from the bank is "بنك" in
        // blue, and cash from the treasury is "نقدي" in green. The payment source is set for the
        // cash documents, where it decides between the last two.
        credit.isCash = false;
        bank.isCash = true;
        bank.paymentSource = QStringLiteral("bank");
        cash.isCash = true;
        cash.paymentSource = QStringLiteral("treasury");
        for (const PublishingSalesInvoice &i : {credit, bank, cash})
            await(ApiService::saveSalesInvoice(i, i.items));
        PublishingSalesReturn r = Records::salesReturn();
        r.isCash = false;
        // The line is passed beside the return; the list of lines is an argument of its own.
        await(ApiService::saveSalesReturn(r, {Records::returnLine(QStringLiteral("rl-1"))}));
        PublishingPurchaseInvoice bought = Records::purchaseInvoice();
        bought.isCash = true;
        bought.paymentSource = QStringLiteral("bank");
        await(ApiService::savePurchaseInvoice(bought, {Records::purchaseLine(QStringLiteral("pl-1"))}));
        PublishingPurchaseReturn sent = Records::purchaseReturn();
        sent.isCash = true;
        sent.paymentSource = QStringLiteral("treasury");
        await(ApiService::savePurchaseReturn(sent, {Records::purchaseReturnLine(QStringLiteral("prl-1"))}));

        // The sales list covers all three marks at once, and the other three lists cover one each,
        // so together the four pages show each mark at least twice except where one document is
        // enough to prove the cell is drawn.
        checkPaymentMarks(s.open<SalesInvoicePage>(),
                          {{"#1", {"آجل", orange}}, {"#2", {"بنك", blue}}, {"#3", {"نقدي", green}}});
        checkPaymentMarks(s.open<SalesReturnPage>(), {{"#" + QString::number(r.number), {"آجل", orange}}});
        checkPaymentMarks(s.open<PurchaseInvoicePage>(), {{"#" + QString::number(bought.number), {"بنك", blue}}});
        checkPaymentMarks(s.open<PurchaseReturnPage>(), {{"#" + QString::number(sent.number), {"نقدي", green}}});
    }

    void packingListFromEachSource_data()
    {
        QTest::addColumn<bool>("fromReturn");
        QTest::newRow("sales invoice") << false;
        QTest::newRow("purchase return") << true;
    }
    void packingListFromEachSource()
    {
        QFETCH(bool, fromReturn);
        ListsSession s;
        s.seedInvoices();
        PublishingPurchaseReturn r = Records::purchaseReturn();
        r.items = {Records::purchaseReturnLine(QStringLiteral("prl-1"))};
        r.items[0].bookId = QStringLiteral("b-1");
        // Both kinds of source are stored for both data rows, so the choice in the kind box is
        // what decides which document is offered.
        await(ApiService::savePurchaseReturn(r, r.items));
        auto *page = s.open<PackingListPage>();
        QVERIFY(page);
        page->addButton()->click();
        auto *editor = waitForDialog<PackingListEditor>();
        QVERIFY(editor);
        // Saving stays off in two stages: first with nothing chosen, then with a kind but no
        // source. It comes on once a source is chosen.
        QVERIFY(!editor->saveButton()->isEnabled());
        editor->kindBox()->setCurrentIndex(fromReturn ? 2 : 1);
        QVERIFY(!editor->saveButton()->isEnabled());
        // The source's date reads as written ("2024-03-05"), not day first, in the box.
        const QString sourceText = editor->sourceBox()->itemText(1);
        const QRegularExpressionMatch day =
            QRegularExpression(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")).match(sourceText);
        QVERIFY2(day.hasMatch(), qPrintable(sourceText));
        // The helper gives back an empty text when the date reads left to right in the box's font,
        // and otherwise a text that the comparison prints.
        QCOMPARE(TestSupport::readsLeftToRight(sourceText, day.captured(), editor->sourceBox()->font()), QString());
        // Entry 1 is the first real document; with the kind alone chosen, saving was still
        // disabled.
        editor->sourceBox()->setCurrentIndex(1);
        QVERIFY(editor->saveButton()->isEnabled());
        PackingLinesModel *lines = editor->lines();
        QCOMPARE(lines->rowCount(), 1);
        // Read from the line and not written as a number, because the two sources need not hold
        // the same quantity.
        const int source = lines->lines().at(0).sourceQuantity;
        // Copies are whole numbers from 1 to the source's quantity.
        QVERIFY(!lines->setData(lines->index(0, lines->quantityColumn()), "-3"));
        QTRY_VERIFY(snackText(editor).startsWith(QStringLiteral("العدد يجب أن يكون")));
        // One above the source's quantity is the nearest value that must be refused; the 1
        // accepted below is the lowest that must be taken.
        QVERIFY(!lines->setData(lines->index(0, lines->quantityColumn()), QString::number(source + 1)));
        QVERIFY(lines->setData(lines->index(0, lines->quantityColumn()), "1"));
        QVERIFY(lines->setData(lines->index(0, lines->parcelColumn()), "طرد 7"));
        editor->columnBoxes().at(0)->setChecked(true); // year
        editor->columnBoxes().at(3)->setChecked(true); // ISBN
        QVERIFY(lines->titles().contains("ISBN"));
        // What the table shows, cell by cell, under the column titles it shows.
        const QAbstractItemModel *shown = editor->linesTable()->model();
        QStringList titles, cells;
        for (int c = 0; c < shown->columnCount(); ++c) {
            // Titles and cells skip the same hidden columns, so the two lists stay aligned and
            // describe what the user sees.
            if (editor->linesTable()->isColumnHidden(c)) continue;
            titles << shown->headerData(c, Qt::Horizontal).toString();
            cells << shown->index(0, c).data(Qt::DisplayRole).toString();
        }
        QCOMPARE(titles, QStringList({"م", "اسم الكتاب", "المؤلف", "السنة", "ISBN", "العدد", "رقم الطرد"}));
        // The purchase return's line was given the id b-1 but kept its own title, and "Book 2" is
        // expected: the title comes from the line, not from the book of that id. A book without an
        // ISBN shows "-".
        QCOMPARE(cells, QStringList({"1", fromReturn ? "Book 2" : "Book b-1", "كاتب", "2024", "-", "1", "طرد 7"}));
        editor->columnBoxes().at(1)->setChecked(true); // category
        editor->columnBoxes().at(2)->setChecked(true); // price
        // With all four boxes ticked, category and price stand at 4 and 5, between the year and
        // the ISBN.
        QCOMPARE(shown->index(0, 4).data().toString(), QStringLiteral("روايات"));
        QCOMPARE(shown->index(0, 5).data().toString(), QStringLiteral("120.0"));
        // Unticked again before saving, so that the saved list can be checked both for a chosen
        // column (ISBN) and for one that was chosen and then dropped (category).
        editor->columnBoxes().at(1)->setChecked(false);
        editor->columnBoxes().at(2)->setChecked(false);
        editor->saveButton()->click();
        QTRY_VERIFY(!openDialog<PackingListEditor>());
        QTRY_COMPARE(page->table()->model()->rowCount(), 1);
        const PackingList saved = page->model().record(0);
        // The saved type has to follow the kind chosen in the editor.
        QCOMPARE(saved.invoiceType, fromReturn ? QStringLiteral("purchase_return") : QStringLiteral("sales"));
        QCOMPARE(saved.items.at(0).quantity, 1);
        QCOMPARE(saved.items.at(0).parcelNumber, QStringLiteral("طرد 7"));
        QVERIFY(saved.isColumnChosen(PackingList::isbnColumn));
        QVERIFY(!saved.isColumnChosen(PackingList::categoryColumn));
        page->triggerRowAction(0, PackingListPage::Print);
        QTRY_COMPARE(s.printer.printed.size(), 1);
        QCOMPARE(s.printer.printed.at(0).name, QStringLiteral("packing_list_%1").arg(saved.number));
        const QString text = TestSupport::compact(TestSupport::PdfReader(s.printer.printed.at(0).bytes).allText());
        // The printed sheet carries the optional columns chosen in the editor, here the ISBN and
        // the year.
        QVERIFY2(text.contains("ISBN"), qPrintable(text));
        QVERIFY(text.contains(TestSupport::compact(QStringLiteral("السنة"))));
    }

    // A packing list the server refuses: the notice over the editor names the save and gives
    // the server's reason (once the generic "تعذر إتمام العملية"), and the editor stays open
    // with its lines.
    void refusedPackingListNamesItsSaveAndTheServersReason_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::newRow("Latin letters") << QStringLiteral("Packing list number 3 is already taken");
        QTest::newRow("Arabic") << QStringLiteral("رقم كشف التعبئة مستخدم");
    }
    void refusedPackingListNamesItsSaveAndTheServersReason()
    {
        QFETCH(QString, reason);
        // Requests pass through the proxy here, which can refuse a chosen one on the test's
        // behalf.
        ListsSession s(Session::Route::ThroughProxy);
        s.seedInvoices();
        auto *page = s.open<PackingListPage>();
        QVERIFY(page);
        page->addButton()->click();
        auto *editor = waitForDialog<PackingListEditor>();
        QVERIFY(editor);
        editor->kindBox()->setCurrentIndex(1);
        editor->sourceBox()->setCurrentIndex(1);
        QTRY_COMPARE(editor->lines()->rowCount(), 1);
        s.proxy->setRefusalReason(reason);
        // Armed after the page and the editor have loaded what they need, and for this method and
        // path alone, so the refusal falls on the save.
        s.proxy->spoil("POST", "/api/packing-lists", TestSupport::FaultProxy::Fault::Refused);
        editor->saveButton()->click();
        QTRY_COMPARE(snackText(editor), QStringLiteral("خطأ أثناء الحفظ: تعذر حفظ كشف التعبئة: ") + reason);
        // The same object is still open, not a new editor in its place, so what was entered is
        // kept.
        QVERIFY(openDialog<PackingListEditor>() == editor);
        QCOMPARE(editor->lines()->rowCount(), 1);
        // The button works again after the refusal, so the user can correct the list and retry.
        QVERIFY(editor->saveButton()->isEnabled());
    }

    // The day and time of a packing list read as written, day first, in its cell of the
    // right-to-left table as on paper (once drawn "15:00 2025-03-05").
    void packingListDayReadsDayFirst()
    {
        ListsSession s;
        PackingList list;
        list.id = QStringLiteral("pl-1");
        list.number = 1;
        list.date = QStringLiteral("2025-03-05 15:00");
        list.invoiceType = QStringLiteral("sales");
        list.invoiceId = QStringLiteral("si-1");
        list.invoiceNumber = 1;
        list.config = QStringLiteral("{}");
        // Saved without lines and with no column settings; the date cell is all this test reads.
        await(ApiService::savePackingList(list.toJson(), {}));
        auto *page = s.open<PackingListPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->table()->model()->rowCount(), 1);
        QString cell = page->table()->model()->index(0, 1).data().toString();
        // U+200E, the invisible left-to-right mark, may stand in the cell to keep the order. It is
        // removed from this copy to compare the wording, while the drawing check below reads the
        // cell again with its marks.
        QCOMPARE(cell.remove(QChar(0x200E)), list.date);
        // Laid out as the table draws it, right to left: the day stands left of the time.
        const QString shown = page->table()->model()->index(0, 1).data().toString();
        QTextLayout layout(shown, page->table()->font());
        QTextOption option;
        // In a right-to-left paragraph, number groups parted by a space are placed from right to
        // left, so the time would stand left of the day unless something in the text holds them
        // together.
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Wide enough for the whole text to fit on one line, since both positions are asked of
        // that line.
        line.setLineWidth(1000);
        layout.endLayout();
        // cursorToX turns a position in the text into a place on the drawn line, so a smaller
        // value means further left, whatever the order in the string.
        QVERIFY2(line.cursorToX(shown.indexOf(QStringLiteral("2025")))
                     < line.cursorToX(shown.indexOf(QStringLiteral("15:00"))),
                 qPrintable(shown));
    }

    // Once a source is chosen, every cell of every line shows its value as drawn: the book's
    // columns as text that fits its column, the copies and the parcel as fields on each line
    // holding the line's figures; what is typed into them reaches the line.
    void packingLinesShowEveryCell()
    {
        ListsSession s;
        // The values of this book differ from those of b-1 in title, author, year, price and ISBN,
        // so a cell filled from the wrong line would show.
        PublishingBook nile = Records::book(QStringLiteral("b-9"), QStringLiteral("رحلة النيل"));
        nile.authorName = QStringLiteral("سارة حسن");
        nile.publicationYear = QStringLiteral("2023");
        nile.price = 150;
        nile.isbn = QStringLiteral("9771234567890");
        await(ApiService::saveBook(nile));
        PublishingSalesInvoice sold = invoice(9, "2024-03-07 10:00");
        sold.items = {Records::saleLine(QStringLiteral("l-9a"), QStringLiteral("b-9"), 3, 150),
                      Records::saleLine(QStringLiteral("l-9b"), QStringLiteral("b-1"), 2, 120)};
        sold.items[0].bookName = nile.bookName;
        // The lines were replaced after invoice() had worked out its totals, so they are worked
        // out again: 3 × 150 + 2 × 120 = 690.
        Records::workOutTotals(sold);
        await(ApiService::saveSalesInvoice(sold, sold.items));
        auto *page = s.open<PackingListPage>();
        QVERIFY(page);
        page->addButton()->click();
        auto *editor = waitForDialog<PackingListEditor>();
        QVERIFY(editor);
        // Positions and sizes are compared below, so the editor must be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        for (QCheckBox *box : editor->columnBoxes())
            box->setChecked(true);
        editor->kindBox()->setCurrentIndex(1);
        // The source is found by the document's id kept in the entry's data, not by its position
        // or wording.
        editor->sourceBox()->setCurrentIndex(editor->sourceBox()->findData(sold.id));
        QTableView *table = editor->linesTable();
        QTRY_COMPARE(table->model()->rowCount(), 2);
        QTest::qWait(50); // the fields are laid out

        // Describes one line as drawn, skipping hidden columns. A field is written in brackets,
        // "[3]", plain text as it is, and anything that does not fit as "[cut: …]" or "[field cut:
        // …]", so a failed comparison names the cell and the reason. `titles` is refilled on each
        // call.
        const auto shownLine = [table](int row, QStringList &titles) {
            QStringList cells;
            titles.clear();
            const QAbstractItemModel *m = table->model();
            for (int c = 0; c < m->columnCount(); ++c) {
                if (table->isColumnHidden(c)) continue;
                const QModelIndex index = m->index(row, c);
                titles << m->headerData(c, Qt::Horizontal).toString();
                // indexWidget gives null for a cell without a widget, and the cast keeps it null,
                // so such cells go on to the text check.
                if (auto *field = qobject_cast<QLineEdit *>(table->indexWidget(index))) {
                    // A field on the line, whole inside its cell and the table.
                    const QRect cell = table->visualRect(index);
                    // The field's place is converted to viewport coordinates, the same that
                    // visualRect uses, so the two rectangles can be compared.
                    const QRect placed(field->mapTo(table->viewport(), QPoint(0, 0)), field->size());
                    // A field counts as shown when it is visible, lies wholly inside both its cell
                    // and the viewport, and is at least as high as it asks to be.
                    if (!field->isVisible() || !table->viewport()->rect().contains(placed) || !cell.contains(placed)
                        || field->height() < field->sizeHint().height())
                        cells << QStringLiteral("[field cut: %1 in %2, needs %3, shown %4]")
                                     .arg(QDebug::toString(placed), QDebug::toString(cell),
                                          QDebug::toString(field->sizeHint()))
                                     .arg(field->isVisible());
                    else
                        cells << QStringLiteral("[%1]").arg(field->text());
                    // The field stands for the cell, so the model's text beneath it is not added
                    // as well.
                    continue;
                }
                const QString text = index.data().toString();
                // The check is for the text's bare width: a column exactly as wide as its text
                // passes, and cell margins are not counted.
                if (table->columnWidth(c) < QFontMetrics(table->font()).horizontalAdvance(text))
                    cells << QStringLiteral("[cut: %1]").arg(text);
                else
                    cells << text;
            }
            return cells;
        };
        QStringList titles;
        QCOMPARE(shownLine(0, titles),
                 QStringList({"1", "رحلة النيل", "سارة حسن", "2023", "روايات", "150.0", "9771234567890", "[3]", "[]"}));
        QCOMPARE(titles,
                 QStringList({"م", "اسم الكتاب", "المؤلف", "السنة", "التصنيف", "السعر", "ISBN", "العدد", "رقم الطرد"}));
        QCOMPARE(shownLine(1, titles),
                 QStringList({"2", "Book b-1", "كاتب", "2024", "روايات", "120.0", "-", "[2]", "[]"}));
        // The columns fill the table's width: the parcel takes what the others leave.
        QVERIFY2(qAbs(table->horizontalHeader()->length() - table->viewport()->width()) <= 1,
                 qPrintable(QStringLiteral("columns %1 px in %2 px")
                                .arg(table->horizontalHeader()->length())
                                .arg(table->viewport()->width())));

        // Typing into the fields of the first line.
        auto *parcel =
            qobject_cast<QLineEdit *>(table->indexWidget(table->model()->index(0, editor->lines()->parcelColumn())));
        // The columns are asked of the model, not written as numbers, because they follow the
        // optional columns.
        auto *copies =
            qobject_cast<QLineEdit *>(table->indexWidget(table->model()->index(0, editor->lines()->quantityColumn())));
        // Both casts give null if a cell has no line edit; checked before the fields are typed
        // into.
        QVERIFY(parcel && copies);
        parcel->setFocus();
        QTest::keyClicks(parcel, "7");
        // Return ends the edit, and the figure is then waited for in the line itself, not in the
        // field.
        QTest::keyClick(parcel, Qt::Key_Return);
        QTRY_COMPARE(editor->lines()->lines().at(0).item.parcelNumber, QStringLiteral("7"));
        copies->setFocus();
        // Selected first so that the 9 replaces the 3; otherwise the field would read 39 or 93. 9
        // is above the 3 copies sold and is refused.
        copies->selectAll();
        QTest::keyClicks(copies, "9");
        QTest::keyClick(copies, Qt::Key_Return);
        QTRY_COMPARE(snackText(editor), QStringLiteral("العدد يجب أن يكون رقماً صحيحاً من 1 إلى 3"));
        QTRY_COMPARE(copies->text(), QStringLiteral("3")); // the kept figure again
        copies->selectAll();
        QTest::keyClicks(copies, "2");
        QTest::keyClick(copies, Qt::Key_Return);
        // 2 lies within 1 to 3 and is taken, which also shows that the field still works after a
        // refusal.
        QTRY_COMPARE(editor->lines()->lines().at(0).item.quantity, 2);
        QCOMPARE(shownLine(0, titles), QStringList({"1", "رحلة النيل", "سارة حسن", "2023", "روايات", "150.0",
                                                    "9771234567890", "[2]", "[7]"}));
        // Return pressed in a field must not set off a button of the dialog and close it.
        QVERIFY(editor->isVisible());
        // A column box hidden again keeps what was typed.
        editor->columnBoxes().at(0)->setChecked(false);
        // The hidden column shifts the others, so the fields get time to be placed again before
        // they are measured.
        QTest::qWait(50);
        // The year is gone and the rest close up, while the typed 2 copies and parcel 7 are still
        // in their fields.
        QCOMPARE(shownLine(0, titles),
                 QStringList({"1", "رحلة النيل", "سارة حسن", "روايات", "150.0", "9771234567890", "[2]", "[7]"}));
    }

    void walkInRegister()
    {
        ListsSession s;
        // Invoices 7 and 8 are walk-in sales with a buyer's name and phone. Invoice 9, saved
        // below, is for a regular client on the same day as 7 and must stay out of the register,
        // hence two records.
        PublishingSalesInvoice a = invoice(7, "2024-03-05 10:00", QStringLiteral("عميل نقدى"));
        a.buyerName = QStringLiteral("Ahmed Ali");
        a.buyerPhone = QStringLiteral("01001234567");
        PublishingSalesInvoice b = invoice(8, "2024-03-06 09:00", QStringLiteral("عميل نقدى"));
        b.buyerName = QStringLiteral("سارة");
        b.buyerPhone = QStringLiteral("01111111111");
        for (const PublishingSalesInvoice &i : {a, b, invoice(9, "2024-03-05 11:00")})
            await(ApiService::saveSalesInvoice(i, i.items));
        auto *page = s.open<PublicSalesInvoicesPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->model().records().size(), 2);
        QCOMPARE(page->table()->model()->rowCount(), 2);
        // Exactly the chosen day, not one more on each side.
        page->setDays(QDate(2024, 3, 5), QDate(2024, 3, 5));
        // Invoice 8, at 09:00 the next day, falls out, which leaves Ahmed Ali's.
        QCOMPARE(page->table()->model()->rowCount(), 1);
        QCOMPARE(page->table()->model()->index(0, PublicSalesInvoicesPage::Buyer).data().toString(),
                 QStringLiteral("Ahmed Ali"));
        // The days are cleared so that the search is tested alone. "ahmed" in small letters has to
        // find "Ahmed Ali".
        page->setDays(std::nullopt, std::nullopt);
        TestSupport::typeText(page->filterBar()->searchField(), QStringLiteral("ahmed"));
        QCOMPARE(page->table()->model()->rowCount(), 1);
        page->triggerRowAction(0, PublicSalesInvoicesPage::Pdf);
        QTRY_COMPARE(s.printer.shared.size(), 1);
        // The file is named after the invoice number, as from the sales invoice list.
        QCOMPARE(s.printer.shared.at(0).name, QStringLiteral("invoice_7.pdf"));
        page->triggerRowAction(0, PublicSalesInvoicesPage::Details);
        AppDialog *details = nullptr;
        QTRY_VERIFY((details = openDialog<AppDialog>()) && details->objectName() == "DocumentDetailsDialog");
        QCOMPARE(details->titleLabel()->text(), QStringLiteral("تفاصيل فاتورة رقم #7"));
    }
};

// Hands the class to the test registry. The class has Q_OBJECT inside a .cpp file, so the moc
// output is included right after it, where its full definition is known.
PUBLISHING_TEST(DocumentListScreensTest)
#include "document_lists_screens_test.moc"
