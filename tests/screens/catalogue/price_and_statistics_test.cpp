// The bulk price change screen against the project's server (each method and direction,
// the filters, the refusals in the form and by the server, the confirmation), and the
// statistics screen's figures for all time and for a period.
#include "catalogue_fixture.h"
#include "services/api_session.h"

#include "domain/clock.h"

#include "screens/catalogue/price_change_page.h"
#include "screens/catalogue/publishing_statistics_page.h"
#include "support/day_picker.h"
#include "support/record_builders.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"
#include "support/typing.h"
#include "widgets/confirm_dialog.h"
#include "widgets/elided_label.h"
#include "widgets/kit/filter_bar.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace CatalogueTest;

namespace {
// Prices in the order of the store's list. The expected lists below are compared by position, so
// they follow the order in which the tests add their books.
QList<double> prices(PublishingProvider *store)
{
    QList<double> out;
    for (const PublishingBook &b : store->books())
        out << b.price;
    return out;
}

// Gives -1 when the text is not in the box. Setting that index leaves the box without a selection,
// so a misspelt author would show up in the confirmation text.
int indexOfText(QComboBox *box, const QString &text)
{
    return box->findText(text);
}
} // namespace

// Each test fills the form through its widgets, answers the confirmation and then reads the prices
// back from the store. The form's own refusals and the server's are told apart by whether a
// confirmation was asked first.
class PriceChangeScreenTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, also after a failed check has returned early with a
    // confirmation still open.
    void cleanup() { ShellTest::closeAllDialogs(); }

    // The rows work on books priced 100, 50 and 5, of which just the second is by "طه". The
    // confirmation text is part of each row, because it must state direction, value, scope and
    // number of books.
    void appliesEachRuleOnTheServer_data()
    {
        QTest::addColumn<bool>("percentage");
        QTest::addColumn<bool>("decrease");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("author"); // "" for all
        QTest::addColumn<QList<double>>("expected");
        QTest::addColumn<QString>("confirmation");
        // 100 + 10, 50 + 10 and 5 + 10. The value typed as "10" is shown as "10.0" in the
        // question.
        QTest::newRow("fixed increase, all books") << false << false << "10"
                                                   << "" << QList<double>{110, 60, 15}
                                                   << "هل أنت متأكد من زيادة أسعار الكتب بنسبة/قيمة 10.0 ج.م؟\nسيتم "
                                                      "تطبيق هذا على جميع الكتب في المخزن\nعدد الكتب المتأثرة: 3";
        // The blanks around 50 are accepted, unlike an inner wrong character. The filter leaves
        // one book, 50 − 50% = 25, and the two others must keep their prices.
        QTest::newRow("percentage decrease of one author")
            << true << true << " 50 "
            << "طه" << QList<double>{100, 25, 5}
            << "هل أنت متأكد من نقصان أسعار الكتب بنسبة/قيمة 50.0%؟\nسيتم تطبيق هذا على مؤلف: طه\nعدد الكتب المتأثرة: "
               "1";
        // The cheapest book ends at 5 − 2.5 = 2.5, still above zero, so the server accepts the
        // rule for all three.
        QTest::newRow("fixed decrease") << false << true << "2.5"
                                        << "" << QList<double>{97.5, 47.5, 2.5}
                                        << "هل أنت متأكد من نقصان أسعار الكتب بنسبة/قيمة 2.5 ج.م؟\nسيتم تطبيق هذا على "
                                           "جميع الكتب في المخزن\nعدد الكتب المتأثرة: 3";
        // 5 + 10% is 5.5 and stays so: a price change keeps fractions, while the book import
        // rounds to whole pounds.
        QTest::newRow("percentage increase") << true << false << "10"
                                             << "" << QList<double>{110, 55, 5.5}
                                             << "هل أنت متأكد من زيادة أسعار الكتب بنسبة/قيمة 10.0%؟\nسيتم تطبيق هذا "
                                                "على جميع الكتب في المخزن\nعدد الكتب المتأثرة: 3";
    }
    void appliesEachRuleOnTheServer()
    {
        QFETCH(bool, percentage);
        QFETCH(bool, decrease);
        QFETCH(QString, value);
        QFETCH(QString, author);
        QFETCH(QList<double>, expected);
        QFETCH(QString, confirmation);
        Fixture f;
        const QString cat = f.categoryId(QStringLiteral("ر"));
        // The authors are chosen so that the filter on "طه" hits the middle book and leaves a
        // neighbour on each side to show unwanted changes.
        f.addBook(QStringLiteral("أ"), cat, 100, 1, QStringLiteral("نجيب"));
        f.addBook(QStringLiteral("ب"), cat, 50, 1, QStringLiteral("طه"));
        f.addBook(QStringLiteral("ج"), cat, 5, 1, QStringLiteral("نجيب"));
        PriceChangePage *page = f.open<PriceChangePage>();
        QVERIFY(page);
        // A page just opened stands on the fixed method, so the suffix is the currency until the
        // percentage card is clicked.
        QCOMPARE(page->suffixLabel()->text(), QStringLiteral("ج.م"));
        if (percentage) page->percentageCard()->click();
        if (decrease) page->decreaseButton()->click();
        QCOMPARE(page->suffixLabel()->text(), percentage ? QStringLiteral("%") : QStringLiteral("ج.م"));
        // With no author in the row the box is left as it opened, which means all authors.
        if (!author.isEmpty()) page->authorBox()->setCurrentIndex(indexOfText(page->authorBox(), author));
        TestSupport::typeText(page->valueField(), value);
        page->applyButton()->click();
        // The click returns while the question is still open, so the dialog is looked for
        // afterwards and answered through its own button.
        auto *confirm = ShellTest::waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        QCOMPARE(confirm->titleLabel()->text(), QStringLiteral("تأكيد تغيير الأسعار"));
        QCOMPARE(confirm->messageLabel()->text(), confirmation);
        confirm->confirmButton()->click();
        QVERIFY(waitForSnack(page, QStringLiteral("تم تحديث الأسعار بنجاح")));
        // The test fetches nothing here: by the time of the success notice the page must have
        // brought the new prices into the store.
        QCOMPARE(prices(f.store()), expected);
        // The value is emptied: the same rule is not applied twice by a second press.
        QCOMPARE(page->valueField()->text(), QString());
        // The page must be free again before the second press. Otherwise the press could be
        // ignored for being busy, and the empty value would go untested.
        QVERIFY(!page->isApplying());
        page->applyButton()->click();
        QVERIFY(waitForSnack(page, QStringLiteral("يرجى إدخال القيمة")));
        // A rule applied twice would show here, for example as 120 instead of 110 in the first
        // row.
        QCOMPARE(prices(f.store()), expected);
    }

    // The chosen method card and the chosen direction are each shown chosen, from the opening
    // on, and choosing one never clears the other.
    void methodAndDirectionAreShownChosen()
    {
        Fixture f;
        PriceChangePage *page = f.open<PriceChangePage>();
        QVERIFY(page);
        // Two independent pairs, the method first and the direction second. The helper below walks
        // them in this order, so a correct page gives exactly two names, method before direction.
        const QList<QPair<QPushButton *, QString>> buttons{{page->fixedCard(), QStringLiteral("مبلغ نقدي ثابت")},
                                                           {page->percentageCard(), QStringLiteral("نسبة مئوية")},
                                                           {page->increaseButton(), QStringLiteral("زيادة")},
                                                           {page->decreaseButton(), QStringLiteral("نقصان")}};
        // Collects the names of the checked buttons. If one choice cleared the other, the list
        // would have one name, and if a pair let both stay checked it would have three.
        const auto shown = [&buttons] {
            QStringList out;
            for (const auto &[button, name] : buttons)
                if (button->isChecked()) out << name;
            return out;
        };
        QCOMPARE(shown(), (QStringList{QStringLiteral("مبلغ نقدي ثابت"), QStringLiteral("زيادة")}));
        // Real mouse clicks on purpose: they go through the buttons' own press and release
        // handling, where a checkable button could also switch itself off.
        QTest::mouseClick(page->decreaseButton(), Qt::LeftButton);
        QCOMPARE(shown(), (QStringList{QStringLiteral("مبلغ نقدي ثابت"), QStringLiteral("نقصان")}));
        // The direction chosen a step earlier has to survive the change of method.
        QTest::mouseClick(page->percentageCard(), Qt::LeftButton);
        QCOMPARE(shown(), (QStringList{QStringLiteral("نسبة مئوية"), QStringLiteral("نقصان")}));
        QTest::mouseClick(page->increaseButton(), Qt::LeftButton);
        QCOMPARE(shown(), (QStringList{QStringLiteral("نسبة مئوية"), QStringLiteral("زيادة")}));
        // A second click on the chosen card keeps it chosen.
        QTest::mouseClick(page->percentageCard(), Qt::LeftButton);
        QCOMPARE(shown(), (QStringList{QStringLiteral("نسبة مئوية"), QStringLiteral("زيادة")}));
    }

    // The value field keeps what is typed, key by key; what is no positive number is refused
    // with "قيمة غير صحيحة" when the rule is applied, never changed into another number.
    // Eastern Arabic digits and separator show as the digits and point they are.
    void valueFieldKeepsWhatIsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("refusal"); // empty: the confirmation asks with `shown`
        // The comma is neither turned into a point nor dropped: reading "2,5" as 25 would change
        // prices tenfold.
        QTest::newRow("comma for a point") << "2,5"
                                           << "2,5"
                                           << "قيمة غير صحيحة";
        // The second character is the letter o, not a zero.
        QTest::newRow("letters") << "1o"
                                 << "1o"
                                 << "قيمة غير صحيحة";
        // The blanks stay in the field and do no harm. The value is refused because −2.5 is not
        // positive; a decrease is chosen by its button, not by a sign.
        QTest::newRow("sign and blanks") << " -2.5 "
                                         << " -2.5 "
                                         << "قيمة غير صحيحة";
        // No limit on decimals: the value reaches the question with its three places.
        QTest::newRow("three decimals") << "7.125"
                                        << "7.125"
                                        << "";
        // The one row where the shown text differs from the typed one. The characters are
        // converted as they are entered, so the number is then read like any other.
        QTest::newRow("Arabic digits and separator") << QStringLiteral("١٢٫٥") << "12.5"
                                                     << "";
    }
    void valueFieldKeepsWhatIsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, refusal);
        Fixture f;
        PriceChangePage *page = f.open<PriceChangePage>();
        QVERIFY(page);
        // The field gets the focus first, as it would when a user types into it.
        page->valueField()->setFocus();
        TestSupport::typeText(page->valueField(), typed);
        QCOMPARE(page->valueField()->text(), shown);
        page->applyButton()->click();
        if (!refusal.isEmpty()) {
            QVERIFY2(waitForSnack(page, refusal), qPrintable(snackText(page)));
            // A refused value must stop before the question, not after it has been confirmed.
            QVERIFY(!ShellTest::openDialog<ConfirmDialog>());
        } else {
            auto *confirm = ShellTest::waitForDialog<ConfirmDialog>();
            QVERIFY(confirm);
            // A part of the text is enough, since the direction before it and the scope after it
            // belong to another test. The field's text is trimmed because the question shows the
            // bare number.
            QVERIFY2(confirm->messageLabel()->text().contains(QStringLiteral("بنسبة/قيمة ") + shown.trimmed()),
                     qPrintable(confirm->messageLabel()->text()));
            // Cancelling keeps the store unchanged and the field filled, so the check after the
            // branches holds for accepted and refused values alike.
            confirm->cancelButton()->click();
        }
        QCOMPARE(page->valueField()->text(), shown);
    }

    // Goes from the form's refusals to a cancelled question, then the server's refusal and last
    // the missing right. The steps build on each other: method, direction and value stay in the
    // form from one to the next.
    void refusals()
    {
        Fixture f;
        const QString cat = f.categoryId(QStringLiteral("ر"));
        f.addBook(QStringLiteral("أ"), cat, 100, 1);
        f.addBook(QStringLiteral("ب"), cat, 5, 1);
        PriceChangePage *page = f.open<PriceChangePage>();

        // setText replaces what the field holds, so each value is tried without the remains of the
        // one before.
        const auto apply = [&](const QString &value) {
            page->valueField()->setText(value);
            page->applyButton()->click();
        };
        // Blanks alone count as no value, with another message than a value that is no number.
        apply(QStringLiteral("   "));
        QVERIFY(waitForSnack(page, QStringLiteral("يرجى إدخال القيمة")));
        apply(QStringLiteral("2,5"));
        QVERIFY(waitForSnack(page, QStringLiteral("قيمة غير صحيحة")));
        apply(QStringLiteral("-3"));
        QVERIFY(waitForSnack(page, QStringLiteral("قيمة غير صحيحة")));
        // 100 is a valid number; it is the combination with percentage and decrease that is
        // refused, since it would bring each price to zero.
        page->percentageCard()->click();
        page->decreaseButton()->click();
        apply(QStringLiteral("100"));
        QVERIFY(waitForSnack(page, QStringLiteral("قيمة غير صحيحة: لا يمكن خفض الأسعار بنسبة 100% أو أكثر")));
        // Checked once for the refusals above: a question opened by any of them would still be
        // standing here.
        QVERIFY(!ShellTest::openDialog<ConfirmDialog>());

        // Cancelling the confirmation changes nothing and shows nothing.
        page->fixedCard()->click();
        // The direction is still "decrease" from the step before, so this is a fixed decrease of
        // 10.
        apply(QStringLiteral("10"));
        auto *confirm = ShellTest::waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        confirm->cancelButton()->click();
        // The page ends its waiting some time after the cancel click has returned, so this is
        // polled. The next press of the button needs the page free again.
        QTRY_VERIFY(!page->isApplying());
        QCOMPARE(prices(f.store()), (QList<double>{100, 5}));
        QCOMPARE(page->valueField()->text(), QStringLiteral("10"));

        // A fixed decrease of 10 would bring the 5-pound book below zero: the server refuses
        // the whole rule, and says why.
        page->applyButton()->click();
        // Same form, same value: the cancelled question left them in place, and this time it is
        // confirmed.
        confirm = ShellTest::waitForDialog<ConfirmDialog>();
        confirm->confirmButton()->click();
        // 100 − 10 = 90 would be allowed, but 5 − 10 = −5 is not. The form cannot refuse this by
        // the value alone, so the answer comes from the server.
        QVERIFY(QTest::qWaitFor([&] { return snackText(page).startsWith(QStringLiteral("حدث خطأ: ")); }, 10000));
        QCOMPARE(snackText(page),
                 QStringLiteral("حدث خطأ: لا يمكن تطبيق التعديل: سعر كتاب واحد أو أكثر سيصبح صفراً أو أقل"));
        // Fetched again to ask the server itself: the 100-pound book must not have been lowered
        // before the other one was refused.
        TestSupport::await(f.store()->fetchBooks());
        QCOMPARE(prices(f.store()), (QList<double>{100, 5}));
        QCOMPARE(page->valueField()->text(), QStringLiteral("10")); // the form keeps its values

        // Without the right, nothing is asked.
        f.becomeEditor({QStringLiteral("view_warehouse"), QStringLiteral("view_price_change")});
        // The form still holds a complete rule, so the missing right is the one thing that can
        // stop it. The editor's rights let the page be viewed, not the change be applied.
        page->applyButton()->click();
        QVERIFY(waitForDialogNamed(QStringLiteral("PermissionDeniedDialog")));
        QVERIFY(!ShellTest::openDialog<ConfirmDialog>());
    }
};

// The rule as it goes over the wire: the seven keys, filters left at "all" as null.
class PriceChangeWireTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ShellTest::closeAllDialogs(); }

    // The two rows are the extremes: no filter set and all four set. Both use 12.5, so that the
    // amount is seen to go out as a number with its fraction.
    void ruleBody_data()
    {
        QTest::addColumn<bool>("percentage");
        QTest::addColumn<bool>("decrease");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<QByteArray>("expected");
        // A filter left alone is sent as null and its key is kept. The comparison is by exact
        // text, so the order of the keys counts as well.
        QTest::newRow("fixed increase, all books")
            << false << false << false
            << QByteArray("{\"method\":\"fixed\",\"amount\":12.5,\"type\":\"increase\",\"categoryId\":null,"
                          "\"author\":null,\"year\":null,\"publisher\":null}");
        // The category goes by its id "c1", while author, year and publisher go by the text shown
        // in their boxes.
        QTest::newRow("percentage decrease, every filter")
            << true << true << true
            << QByteArray("{\"method\":\"percentage\",\"amount\":12.5,\"type\":\"decrease\",\"categoryId\":\"c1\","
                          "\"author\":\"طه\",\"year\":\"2024\",\"publisher\":\"دار\"}");
    }
    void ruleBody()
    {
        QFETCH(bool, percentage);
        QFETCH(bool, decrease);
        QFETCH(bool, filtered);
        QFETCH(QByteArray, expected);
        TestSupport::ScriptedServer server; // outlives the client's connections
        ShellTest::Environment env; // the client's throwaway places; no root view
        // Requests without a script of their own get an empty list, so the lists this test does
        // not care about load as empty and do not fail.
        server.setFallback({200, "[]"});
        // One category and one book with all four properties: each filter box then has two
        // entries, "all" at index 0 and the single real value at index 1.
        server.script("GET", "/api/books/categories", 200, QByteArray("[{\"id\":\"c1\",\"name\":\"روايات\"}]"));
        server.script("GET", "/api/books", 200,
                      QByteArray("[{\"id\":\"b1\",\"categoryId\":\"c1\",\"bookName\":\"أ\",\"authorName\":\"طه\","
                                 "\"publicationYear\":\"2024\",\"price\":50,\"cost\":0,\"depositNumber\":\"\","
                                 "\"isbn\":\"\",\"publisherName\":\"دار\",\"quantity\":1}]"));
        server.script("PUT", "/api/books/bulk-update-prices", 200, QByteArray("{\"updated\":1}"));
        // The order matters: the answers are scripted, the address is saved, the session is
        // started, and after that comes the login that uses them.
        ShellTest::scriptLogin(server, QStringLiteral("admin"), {});
        env.saveServer(server.apiBase());
        TestSupport::await(ApiSession::init());
        // The screen over stores the test makes: the signed-in user (whose rights the
        // action runner checks) and the business store, with no root view around them.
        UserProvider users;
        TestSupport::await(users.login(QStringLiteral("admin"), QStringLiteral("pw")));
        TestSupport::BareShell shell(&users);
        PublishingProvider store;
        // Made after the store and so destroyed before it, since locals go in reverse order. The
        // page keeps working with the store it was given and must not outlive it.
        auto page = std::make_unique<PriceChangePage>(&store);
        page->show();
        // The test does not load the store itself. Two entries, "all" and "طه", tell that the book
        // has arrived; choosing index 1 earlier would find nothing to choose.
        QTRY_VERIFY_WITH_TIMEOUT(page->authorBox()->count() == 2, 10000);
        if (percentage) page->percentageCard()->click();
        if (decrease) page->decreaseButton()->click();
        if (filtered) {
            page->categoryBox()->setCurrentIndex(1);
            page->authorBox()->setCurrentIndex(1);
            page->publisherBox()->setCurrentIndex(1);
            page->yearBox()->setCurrentIndex(1);
        }
        TestSupport::typeText(page->valueField(), QStringLiteral("12.5"));
        page->applyButton()->click();
        auto *confirm = ShellTest::waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        // With every filter set the question joins them in a fixed order: category, author, year,
        // publisher. The one scripted book matches them all, hence the count of 1.
        if (filtered)
            QVERIFY(confirm->messageLabel()->text().contains(
                QStringLiteral("تصنيف: روايات و مؤلف: طه و سنة: 2024 و ناشر: دار\nعدد الكتب المتأثرة: 1")));
        confirm->confirmButton()->click();
        QVERIFY(waitForSnack(page.get(), QStringLiteral("تم تحديث الأسعار بنجاح")));
        QByteArray body;
        // Picks the body out of the recorded requests. If no such request was sent the body stays
        // empty and the comparison fails.
        for (const auto &r : server.requests())
            if (r.method == "PUT" && r.path == "/api/books/bulk-update-prices") body = r.body;
        // Compared as strings and not as bytes, so that a failure prints the Arabic values
        // readably.
        QCOMPARE(QString::fromUtf8(body), QString::fromUtf8(expected));
    }
};

// The figures are computed in the background, so a test first waits until isComputing() is false
// and then reads a card. Reading sooner could meet the figures of the previous period or list.
class StatisticsScreenTest : public QObject
{
    Q_OBJECT

private slots:
    // Two cash sales of one book, in May and in June, and a second book never sold. The same cards
    // are read for all time, for one day, for an impossible period and for all time again.
    void figuresForAllTimeAndAPeriod()
    {
        Fixture f;
        const QString cat = f.categoryId(QStringLiteral("ر"));
        // The returned copy is kept because the sale lines need its id and name.
        const PublishingBook a = f.addBook(QStringLiteral("الطريق"), cat, 100, 10, QStringLiteral("نجيب"));
        f.addBook(QStringLiteral("ديوان"), cat, 50, 10, QStringLiteral("شوقي"));
        // Saves one sale of the first book. The net goes into the header as given and is not
        // worked out from the line, so a caller has to pass a net that fits the quantity.
        const auto sell = [&](const QString &date, int quantity, const std::optional<QString> &client, double net) {
            auto sale = TestSupport::Records::documentHeader<PublishingSalesInvoice>(newId(), date, net);
            // The number is asked anew for each sale, after the one before it was saved.
            sale.number = TestSupport::await(f.store()->getNextInvoiceNumber());
            sale.partyName = client;
            // quantity × 100 is the net of every sale here.
            sale.items = {TestSupport::Records::bookLine<PublishingSaleItem>(newId(), a.id, a.bookName, quantity, 100)};
            TestSupport::await(f.store()->addPublishingInvoice(sale));
        };
        // 2 + 3 = 5 copies and 200 + 300 = 500 pounds, which are the totals expected below.
        sell(QStringLiteral("2024-05-01 10:00"), 2, std::nullopt, 200);
        sell(QStringLiteral("2024-06-10 10:00"), 3, std::nullopt, 300);

        PublishingStatisticsPage *page = f.open<PublishingStatisticsPage>();
        QVERIFY(page);
        QTRY_VERIFY(!page->isComputing());
        QCOMPARE(page->cardValue(QStringLiteral("الكتب المباعة")), QStringLiteral("5 نسخة"));
        // Titles are counted once however many sales they have: 5 copies, but 1 title.
        QCOMPARE(page->cardSubLine(QStringLiteral("الكتب المباعة")), QStringLiteral("1 عنوان"));
        QCOMPARE(page->cardValue(QStringLiteral("الكتب المشتراة")), QStringLiteral("0 نسخة"));
        QCOMPARE(page->listRows(QStringLiteral("أكثر 3 كتب مبيعاً")).first(), QStringLiteral("الطريق - نجيب | 5 نسخة"));
        // Sales without a client are gathered under "cash", as one row with 2 invoices and 500
        // pounds, not as two nameless clients.
        QCOMPARE(page->listRows(QStringLiteral("أكثر العملاء (عدد الفواتير)")), QStringList{"نقدي | 2 فاتورة"});
        QCOMPARE(page->listRows(QStringLiteral("أكثر العملاء (قيمة الفواتير)")), QStringList{"نقدي | 500 ج.م"});
        QCOMPARE(page->topAuthorText(), QStringLiteral("نجيب\n5 نسخة"));
        // An author without any sale takes part in the ranking with 0 copies and so comes last.
        QCOMPARE(page->bottomAuthorText(), QStringLiteral("شوقي\n0 نسخة"));
        QVERIFY(page->clearDatesButton()->isHidden());

        // May only; a period of one day counts that day's records whatever their time.
        page->setPeriod(QDate(2024, 5, 1), QDate(2024, 5, 1));
        QTRY_VERIFY(!page->isComputing());
        // The sale of 1 May has a time of 10:00. A bound taken as midnight at the start of the day
        // would leave it out and give 0.
        QCOMPARE(page->cardValue(QStringLiteral("الكتب المباعة")), QStringLiteral("2 نسخة"));
        QVERIFY(!page->clearDatesButton()->isHidden());
        page->setPeriod(QDate(2024, 7, 1), QDate(2024, 6, 1)); // first after last: nothing
        QTRY_VERIFY(!page->isComputing());
        QCOMPARE(page->cardValue(QStringLiteral("الكتب المباعة")), QStringLiteral("0 نسخة"));
        // An empty list shows one row saying that there is no data.
        QCOMPARE(page->listRows(QStringLiteral("أكثر العملاء (عدد الفواتير)")), QStringList{"لا توجد بيانات متاحة"});
        // Clearing the dates has to bring back the all-time figures, 5 copies, and not just empty
        // the fields.
        page->clearDatesButton()->click();
        QTRY_VERIFY(!page->isComputing());
        QCOMPARE(page->cardValue(QStringLiteral("الكتب المباعة")), QStringLiteral("5 نسخة"));
        // Cash sales paid into the treasury show as income.
        QVERIFY(!page->cardValue(QStringLiteral("الإيرادات")).isEmpty());
    }

    // Treasury movements in a foreign currency are totalled apart, never added into pounds;
    // the bank's cards stay in pounds, the currency the bank account is kept in.
    void treasuryCardsKeepEachCurrency()
    {
        Fixture f;
        namespace Records = TestSupport::Records;
        TestSupport::await(ApiService::addClient(Records::client()));
        const PublishingSalesInvoice pounds = Records::salesInvoice(); // 300 pounds into the treasury
        // Written directly to the server, so the store does not know of these records until its
        // init() further down.
        TestSupport::await(ApiService::saveSalesInvoice(pounds, pounds.items));
        // 1000 pounds at 1/50: 20 dollars.
        PublishingSalesInvoice dollars = Records::salesInvoice();
        // Both invoices come from the same builder, so the second gets an id and a number of its
        // own.
        dollars.id = QStringLiteral("inv-usd");
        dollars.number = 18;
        dollars.items = {Records::saleLine(QStringLiteral("l-usd"), QStringLiteral("b-1"), 10, 100)};
        dollars.currencyName = QStringLiteral("USD");
        // The divisor turns pounds into the foreign currency: 10 × 100 = 1000 pounds, and 1000 /
        // 50 = 20 dollars.
        dollars.divideBy = 50;
        // Lines, currency and divisor have to be set before this call, which derives the totals
        // from them.
        Records::workOutTotals(dollars);
        // Checks the seed itself, so that a wrong figure on the card later points to the screen
        // and not to the test's data. A missing total counts as 0 and fails too.
        QCOMPARE(dollars.currencyNetTotal.value_or(0), 20.0);
        TestSupport::await(ApiService::saveSalesInvoice(dollars, dollars.items));
        // 250 pounds at 1/50: 5 dollars.
        PublishingPurchaseInvoice bought = Records::purchaseInvoice();
        // Paid in cash out of the treasury, so the purchase shows among the treasury's expenses.
        bought.isCash = true;
        bought.paymentSource = QStringLiteral("treasury");
        // Quantity and line total are changed together, 5 copies for 250 pounds, to keep the line
        // consistent before the totals are worked out again.
        bought.items[0].quantity = 5;
        bought.items[0].total = 250;
        bought.currencyName = QStringLiteral("USD");
        bought.divideBy = 50;
        Records::workOutTotals(bought);
        QCOMPARE(bought.currencyNetTotal.value_or(0), 5.0);
        TestSupport::await(ApiService::savePurchaseInvoice(bought, bought.items));
        // A movement of the bank, not of the treasury: its 70 pounds must appear in the deposits
        // card and must not raise the income of 300.
        BankDirectTransaction deposit{.accountIdentity = QStringLiteral("misc"),
                                      .amount = 70,
                                      .date = QStringLiteral("2025-01-02 09:00"),
                                      .isRevenue = true,
                                      .statement = QStringLiteral("إيداع")};
        TestSupport::await(f.store()->addBankDirectTransaction(deposit));
        // Loads the store again after the direct writes. Without it the page would count lists
        // that lack both invoices and the purchase.
        TestSupport::await(f.store()->init());

        PublishingStatisticsPage *page = f.open<PublishingStatisticsPage>();
        QVERIFY(page);
        QTRY_VERIFY(!page->isComputing());
        // Polled and not compared at once, because the page reads the bank statement itself after
        // it is shown, and the figures are made again when it arrives.
        QTRY_COMPARE(page->cardValue(QStringLiteral("إجمالي الإيداعات")), QStringLiteral("70 ج.م"));
        // One line for each currency, pounds first. The profit is taken currency by currency: 300
        // − 0 pounds and 20 − 5 = 15 dollars.
        QCOMPARE(page->cardValue(QStringLiteral("الإيرادات")), QStringLiteral("300 ج.م\n20 USD"));
        QCOMPARE(page->cardValue(QStringLiteral("المصروفات")), QStringLiteral("0 ج.م\n5 USD"));
        QCOMPARE(page->cardValue(QStringLiteral("الأرباح والصافي")), QStringLiteral("300 ج.م\n15 USD"));
        // Each line is shown whole in its card.
        for (const QString &label : {QStringLiteral("الإيرادات"), QStringLiteral("الأرباح والصافي")}) {
            // The card's label is found by its text, since the page gives out the value and not
            // the widget.
            QLabel *value = page->findChildren<QLabel *>().value(0);
            for (QLabel *l : page->findChildren<QLabel *>())
                if (l->text() == page->cardValue(label)) value = l;
            // These values have two lines. The label must be at least as high as its text needs at
            // the present width, or the second currency would be cut off.
            QVERIFY(value->height() >= value->heightForWidth(value->width()));
        }

        // A period without the foreign movements shows pounds alone.
        page->setPeriod(QDate(2025, 1, 5), QDate(2025, 1, 6));
        // The movements lie outside these two days. The pounds line stays, even at 0, while a
        // currency without movements gets no line.
        QTRY_VERIFY(!page->isComputing());
        QCOMPARE(page->cardValue(QStringLiteral("الإيرادات")), QStringLiteral("0 ج.م"));
    }

    // A name of thousands of letters is cut with "…" in its card, whole in its tool tip; the
    // copies beside it and the page's width stay as they were.
    void longNamesAreCutInTheirCards()
    {
        Fixture f;
        const QString cat = f.categoryId(QStringLiteral("ر"));
        QString name;
        // The title is made of words, so it could wrap at its blanks. The author and the client
        // are one unbroken run of 5000 letters, which cannot wrap and would push the layout wide.
        while (name.size() < 5000)
            name += QStringLiteral("كتاب بعنوان طويل جدا ");
        const QString author(5000, QChar(u'م'));
        const PublishingBook book = f.addBook(name, cat, 100, 10, author);
        auto sale =
            TestSupport::Records::documentHeader<PublishingSalesInvoice>(newId(), QStringLiteral("2024-05-01 10:00"),
                                                                         300);
        sale.number = TestSupport::await(f.store()->getNextInvoiceNumber());
        sale.partyName = QString(5000, QChar(u'ع'));
        sale.items = {TestSupport::Records::bookLine<PublishingSaleItem>(newId(), book.id, book.bookName, 3, 100)};
        TestSupport::await(f.store()->addPublishingInvoice(sale));

        PublishingStatisticsPage *page = f.open<PublishingStatisticsPage>();
        QVERIFY(page);
        QTRY_VERIFY(!page->isComputing());
        // A fixed window size makes the width checks below mean the same on each run. The short
        // wait after it lets the new layout settle before anything is measured.
        page->window()->resize(1366, 768);
        QVERIFY(QTest::qWaitForWindowExposed(page->window()));
        QTest::qWait(50);

        // Nothing wider than the page: no sideways scrolling.
        auto *scroll = page->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // A maximum of 0 means that the content is no wider than the view, so there is nothing to
        // scroll to.
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        QVERIFY(page->width() <= 1366);

        // The mark of the cut comes before the separator: the name is shortened and the count
        // after it stays whole.
        const QString row = page->listRows(QStringLiteral("أكثر 3 كتب مبيعاً")).first();
        QVERIFY2(row.endsWith(QStringLiteral("… | 3 نسخة")), qPrintable(row.right(40)));
        // The joined names have over 10000 letters, so a row under 300 shows that the label's text
        // itself is cut, not merely painted beyond its edge.
        QVERIFY(row.size() < 300);
        const QString client = page->listRows(QStringLiteral("أكثر العملاء (عدد الفواتير)")).first();
        QVERIFY2(client.endsWith(QStringLiteral("… | 1 فاتورة")), qPrintable(client.right(40)));
        // The author card puts the name and the figure on separate lines, so the cut must end the
        // first line and leave the second alone.
        const QStringList top = page->topAuthorText().split(QLatin1Char('\n'));
        QVERIFY(top.first().endsWith(QStringLiteral("…")));
        QCOMPARE(top.last(), QStringLiteral("3 نسخة"));

        // Each cut name is one line, its figure drawn whole, the whole name in the tool tip.
        QStringList tips;
        // Labels whose text fits are passed over. The tips of the cut ones are gathered, and a
        // height below two text lines proves that the name did not wrap.
        for (ElidedLabel *label : page->findChildren<ElidedLabel *>()) {
            if (!label->isElided()) continue;
            tips << label->toolTip();
            QVERIFY(label->height() < 2 * label->fontMetrics().height());
        }
        // The book's tip joins title and author, while the author card's tip has the author alone.
        // Both must be complete, as the tip is where the full name can still be read.
        QVERIFY(tips.contains(name + QStringLiteral(" - ") + author));
        QVERIFY(tips.contains(author));
        // The room inside each figure's label is compared with the width its text needs, so a long
        // name cannot have squeezed the figure beside it.
        for (QLabel *value : page->findChildren<QLabel *>(QStringLiteral("EntryValue")))
            QVERIFY(value->contentsRect().width() >= value->fontMetrics().horizontalAdvance(value->text()));
    }

    // The figures are made off the interface thread: the ones shown are those of the lists as
    // they stand once made. Only the lists they are made of start new ones.
    void figuresFollowTheirListsOnly()
    {
        Fixture f;
        const QString cat = f.categoryId(QStringLiteral("ر"));
        const PublishingBook a = f.addBook(QStringLiteral("الطريق"), cat, 100, 10, QStringLiteral("نجيب"));
        // The page reads the bank statement itself once shown.
        QSignalSpy bank(f.store(), &PublishingProvider::bankTransactionsChanged);
        // The spy on the bank statement is set up before the page opens, so that the page's own
        // read cannot finish unnoticed.
        PublishingStatisticsPage *page = f.open<PublishingStatisticsPage>();
        QVERIFY(page);
        // Waits for that read to be over. If it came later, it would start new figures in the
        // middle of the check that nothing is made again.
        QTRY_VERIFY(!bank.isEmpty());
        QTRY_VERIFY(!page->isComputing());
        // The starting point: nothing sold yet, so the 4 copies further down can only come from
        // the sale saved there.
        QCOMPARE(page->cardValue(QStringLiteral("الكتب المباعة")), QStringLiteral("0 نسخة"));

        // Lists the figures are not made of: nothing is made again.
        TestSupport::await(f.store()->fetchClientTransactions());
        TestSupport::await(f.store()->fetchClients());
        TestSupport::await(f.store()->fetchQuotations());
        // Asked at once and without polling: a started computation shows in isComputing()
        // immediately, as the check after setPeriod below also relies on.
        QVERIFY(!page->isComputing());

        // A sale saved: the sales list applied makes them again. A period chosen before they
        // are shown wins over them.
        QSignalSpy shown(page, &PublishingStatisticsPage::figuresShown);
        auto sale =
            TestSupport::Records::documentHeader<PublishingSalesInvoice>(newId(), QStringLiteral("2024-05-01 10:00"),
                                                                         400);
        sale.number = TestSupport::await(f.store()->getNextInvoiceNumber());
        sale.items = {TestSupport::Records::bookLine<PublishingSaleItem>(newId(), a.id, a.bookName, 4, 100)};
        TestSupport::await(f.store()->addPublishingInvoice(sale));
        // The test neither fetches nor touches the page: saving the sale changes the sales list,
        // and that alone has to bring the new figures.
        QTRY_VERIFY(!page->isComputing());
        QCOMPARE(page->cardValue(QStringLiteral("الكتب المباعة")), QStringLiteral("4 نسخة"));
        QCOMPARE(page->listRows(QStringLiteral("أكثر 3 كتب مبيعاً")).first(), QStringLiteral("الطريق - نجيب | 4 نسخة"));
        // Drops the signals caused by the sale, so that the count at the end covers the two
        // periods chosen next.
        shown.clear();
        // An open end: no last day. The next call follows with no event loop between them, so the
        // first period's figures cannot be shown before they are replaced.
        page->setPeriod(QDate(2024, 6, 1), std::nullopt);
        page->setPeriod(QDate(2024, 4, 1), QDate(2024, 4, 30));
        QVERIFY(page->isComputing());
        QTRY_VERIFY(!page->isComputing());
        // The sale is of May, so both periods give 0 copies and this value alone cannot tell them
        // apart. The number of figuresShown signals does: one, not two.
        QCOMPARE(page->cardValue(QStringLiteral("الكتب المباعة")), QStringLiteral("0 نسخة"));
        // The figures of the period chosen first were superseded before they were made.
        QCOMPARE(shown.size(), 1);
    }

    void periodPickerOpensOnTodayOrTheChosenDay()
    {
        Fixture f;
        // Makes "today" a known day, set before the page is opened, so that the expected date does
        // not depend on when the test runs.
        Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(12, 0)));
        // A failed check returns from the function at once. The guard puts the clock back on that
        // way out as well, so later tests do not run on the fixed day.
        const auto unfix = qScopeGuard([] { Clock::reset(); });
        PublishingStatisticsPage *page = f.open<PublishingStatisticsPage>();
        QVERIFY(page);
        // Both fields go through the same steps. Each is left unset, so the second starts under
        // the same conditions as the first.
        for (DayField *field : {page->fromField(), page->toField()}) {
            // Unset: the picker starts on today (not on the empty marker), within 2000-2100.
            QCalendarWidget *calendar = TestSupport::openDayPicker(field);
            QVERIFY(calendar);
            QCOMPARE(calendar->selectedDate(), QDate(2024, 6, 10));
            QCOMPARE(calendar->minimumDate(), QDate(2000, 1, 1));
            QCOMPARE(calendar->maximumDate(), QDate(2100, 1, 1));
            // Closing without a choice must not take over today, although the calendar has it
            // selected: the field stays empty and the clear button hidden.
            TestSupport::dismissDayPicker(calendar);
            // The calendar closes after the call has returned, so this is polled before the field
            // is read or another picker is opened.
            QTRY_VERIFY(!calendar->isVisible());
            QVERIFY(!field->day());
            QVERIFY(page->clearDatesButton()->isHidden());
        }
        // A picked day becomes the period's bound, and the picker opens on it next time.
        QCalendarWidget *calendar = TestSupport::openDayPicker(page->fromField());
        QVERIFY(calendar);
        TestSupport::pickDay(calendar, QDate(2024, 5, 1));
        QTRY_VERIFY(!calendar->isVisible());
        QCOMPARE(page->fromField()->day(), std::optional<QDate>(QDate(2024, 5, 1)));
        // One bound is enough for a period, so the clear button shows while the last day is still
        // unset.
        QVERIFY(!page->clearDatesButton()->isHidden());
        calendar = TestSupport::openDayPicker(page->fromField());
        QVERIFY(calendar);
        // The picked day differs from the fixed today, so this tells the chosen day apart from the
        // default the calendar opened on before.
        QCOMPARE(calendar->selectedDate(), QDate(2024, 5, 1));
        TestSupport::dismissDayPicker(calendar);
        QTRY_VERIFY(!calendar->isVisible());
    }
};

// The three classes are registered one by one, and the .moc file comes after them because it needs
// their full definitions.
PUBLISHING_TEST(PriceChangeScreenTest)
PUBLISHING_TEST(PriceChangeWireTest)
PUBLISHING_TEST(StatisticsScreenTest)
#include "price_and_statistics_test.moc"
