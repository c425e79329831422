// The list-screen kit without a server: search as typed and Escape, Enter and Delete on a
// row, the permission asked before a guarded action (nobody logged in holds none), a row's
// actions ignored while its request runs, the runner's snack bars, and a form field whose
// error goes when the field is edited.
#include "shell_fixture.h"

#include "models/app_exception.h"
#include "services/create_retries.h"
#include "support/test_registry.h"
#include "support/typing.h"
#include "tables/record_filter_proxy.h"
#include "tables/record_table_model.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/filter_bar.h"
#include "widgets/kit/form_field.h"
#include "widgets/kit/list_screen.h"
#include "widgets/snack_bar.h"

#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace ShellTest;

namespace {
// Plain data for the table: the model's column functions turn it into text, and the tests
// recognise a row by its name.
struct Item
{
    QString name;
    QString kind;
};

// A small list screen as a register declares one.
class ItemsScreen : public ListScreen
{
public:
    // An empty key leaves the delete action unguarded, so tests can run it with nobody logged in.
    // A key given here makes the action ask for that permission first.
    explicit ItemsScreen(const QString &deleteKey = {})
        : ListScreen(QStringLiteral("أصناف")),
          model({{.title = QStringLiteral("الاسم"), .display = [](const Item &i) { return i.name; }},
                 {.title = QStringLiteral("النوع"), .display = [](const Item &i) { return i.kind; }},
                 {.title = QStringLiteral("إجراءات")}})
    {
        // The model is a member of this screen and is handed over by address, so the screen keeps
        // ownership and nothing else may delete it.
        setModel(&model);
        setEmptyText(QStringLiteral("لا يوجد"));
        addSearch(QStringLiteral("بحث"), {0});
        // The actions are drawn in column 2, the one without a display function. Their order
        // matters to the tests: rowActionRect takes 0 for the pencil and 1 for the trash can. The
        // role ties an action to its key, Main to Enter and Delete to the Delete key, and run
        // receives a row of the model, not of the filtered view.
        setRowActions(2, {{.icon = QStringLiteral("pencil"),
                           .color = Qt::blue,
                           .role = ActionRole::Main,
                           .run = [this](int row) { opened << model.record(row).name; }},
                          {.icon = QStringLiteral("trash-2"),
                           .color = Qt::red,
                           .role = ActionRole::Delete,
                           .permission = deleteKey,
                           .refusalLabel = QStringLiteral("حذف صنف"),
                           .run = [this](int row) { deleted << model.record(row).name; }}});
        // Two of the names share their first word and the third has none of it, so the search test
        // can count 2 rows, then 1, then all 3.
        model.setRecords({{QStringLiteral("مكتبة النيل"), QStringLiteral("أ")},
                          {QStringLiteral("دار الشروق"), QStringLiteral("ب")},
                          {QStringLiteral("مكتبة الأمل"), QStringLiteral("أ")}});
    }
    RecordTableModel<Item> model;
    // The actions only note the record's name here, so a test can tell which action ran, on which
    // record and how often.
    QStringList opened;
    QStringList deleted;
};

// A long list whose amount column may carry a second line (a foreign currency under the
// pounds), which few of its rows have; it counts how often a row is asked for that line.
struct Sale
{
    int number = 0;
    // Decides both the extra line of text and its colour, so the two column functions of
    // SalesScreen agree on which rows have a second line.
    bool foreign = false;
};
class SalesScreen : public ListScreen
{
public:
    SalesScreen()
        : ListScreen(QStringLiteral("مبيعات")),
          model({{.title = QStringLiteral("الرقم"), .display = [](const Sale &s) { return QString::number(s.number); }},
                 {.title = QStringLiteral("الصافي"),
                  .display =
                      [](const Sale &s) {
                          // The second line is part of the display text, after the line break. The
                          // secondLine function has to report a colour for exactly these rows.
                          return QStringLiteral("100 ج.م") + (s.foreign ? QStringLiteral("\n2 دولار") : QString());
                      },
                  .secondLine = [this](const Sale &s) -> std::optional<Rgb> {
                      // Counts each call, including those that answer "no second line", because it
                      // is the number of rows visited that must stay small.
                      ++secondLineReads;
                      return s.foreign ? std::optional<Rgb>(Palette::info) : std::nullopt;
                  }}})
    {
        setModel(&model);
        addSearch(QStringLiteral("بحث"), {0});
    }
    RecordTableModel<Sale> model;
    // The test sets this back to 0 before each step, so each limit covers that step alone.
    qint64 secondLineReads = 0;
};

// A request that finishes when told.
struct Gate
{
    bool open = false;
    // Looks at the flag every 5 ms without blocking, so the test goes on while the request is
    // pending. A gate that is already open passes straight through. The coroutine reads the flag
    // through this object, so the Gate must outlive it.
    QCoro::Task<void> wait()
    {
        while (!open)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
};
}

class ListKitTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<MyApp> app;
    // Set by openScreen and not reset by cleanup, so a test has to call openScreen before using
    // it.
    ItemsScreen *screen = nullptr;

    void openScreen(const QString &deleteKey = {})
    {
        // make_unique builds the new application before the assignment would release an old one,
        // so two would exist at once if cleanup had not emptied the pointer after the previous
        // test.
        app = std::make_unique<MyApp>();
        screen = new ItemsScreen(deleteKey);
        app->openWindow(screen);
        // The tests check and use keyboard focus, which needs an active window.
        app->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(app->window()));
    }

private slots:
    // Qt Test calls this after each test function and each data row, also after a failure. Dialogs
    // close while their application still exists, then the application goes, then the deletions it
    // left for later are carried out. Tests that create no application leave the pointer null, and
    // resetting that does nothing.
    void cleanup()
    {
        closeAllDialogs();
        app.reset();
        flushDeletes();
    }

    void searchFiltersAsTypedAndEscapeClearsIt()
    {
        openScreen();
        QLineEdit *search = screen->filterBar()->searchField();
        QTRY_COMPARE(QApplication::focusWidget(), search); // the first field has the focus
        TestSupport::typeText(search, QStringLiteral("مكتبة"));
        QCOMPARE(screen->proxy()->rowCount(), 2);
        // This is added to the word already typed, so the search is now for both parts together,
        // and only the third record's name contains that.
        TestSupport::typeText(search, QStringLiteral(" الأ"));
        QCOMPARE(screen->proxy()->rowCount(), 1);
        // Escape must empty the field and lift the filter in one step: both the text and the full
        // count of 3 are checked without waiting.
        QTest::keyClick(search, Qt::Key_Escape);
        QCOMPARE(search->text(), QString());
        QCOMPARE(screen->proxy()->rowCount(), 3);
        // With no filter active, an empty model alone has to bring up the text for an empty list.
        screen->model.setRecords({});
        QVERIFY(screen->emptyLabel()->isVisible());
    }

    void enterAndDeleteRunTheRowsActions()
    {
        openScreen();
        // The filter leaves the second record as row 0 of the view. An action that took the view's
        // row for the model's would report the first record instead.
        TestSupport::typeText(screen->filterBar()->searchField(), QStringLiteral("الشروق"));
        screen->table()->setFocus();
        // The keys act on the current row, and after filtering the test chooses it explicitly
        // rather than rely on a row being selected.
        screen->table()->setCurrentIndex(screen->proxy()->index(0, 0));
        QTest::keyClick(screen->table(), Qt::Key_Return);
        QTest::keyClick(screen->table(), Qt::Key_Delete);
        // The filtered row maps back to its record.
        QCOMPARE(screen->opened, QStringList{QStringLiteral("دار الشروق")});
        // The delete runs at once, as this screen was opened without a permission key.
        QCOMPARE(screen->deleted, QStringList{QStringLiteral("دار الشروق")});
        // A click on the drawn button does the same.
        QTest::mouseClick(screen->table()->viewport(), Qt::LeftButton, {}, screen->rowActionRect(0, 0).center());
        // The click adds a second entry to the one from Enter, so the drawn button leads to the
        // same action as the key.
        QCOMPARE(screen->opened.size(), 2);
    }

    // Filling buttons split the bar between them, each painted in its kind's colour (a kind
    // the style sheet lacks paints nothing behind a white icon).
    void fillingButtonsShareTheBarInTheirColours_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QColor>("firstColour");
        QTest::addColumn<QColor>("secondColour");
        // The two colours of a row differ, so buttons painted in each other's colour would fail as
        // well as unpainted ones.
        QTest::newRow("treasury") << QStringLiteral("success") << QStringLiteral("error") << QColor(0x2E, 0x7D, 0x32)
                                  << QColor(0xC6, 0x28, 0x28);
        QTest::newRow("bank") << QStringLiteral("info") << QStringLiteral("pink") << QColor(0x19, 0x76, 0xD2)
                              << QColor(0xD8, 0x1B, 0x60);
    }
    void fillingButtonsShareTheBarInTheirColours()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QColor, firstColour);
        QFETCH(QColor, secondColour);
        openScreen();
        QPushButton *a = screen->addButton({.text = QStringLiteral("أ"), .kind = first, .fill = true});
        QPushButton *b = screen->addButton({.text = QStringLiteral("ب"), .kind = second, .fill = true});
        QTRY_VERIFY(a->isVisible() && b->isVisible());
        // Visible buttons may still have their old sizes, so pending layout events are handled
        // before the widths are read.
        QCoreApplication::processEvents();
        // An odd width cannot be halved: 593 pixels for two buttons become 296 and 297.
        QVERIFY(qAbs(a->width() - b->width()) <= 1);
        // The 8 allows for the gap between the buttons. In a bar 600 wide, two buttons of 296 give
        // 296 + 296 + 8 = 600, above the required 599, while buttons kept at the width of their
        // text would fall short.
        QVERIFY(a->width() + b->width() + 8 >= a->parentWidget()->width() - 1);
        const auto paintedAt = [](QPushButton *button) {
            // Column 6 at half height lies inside the border and left of the centred letter, so
            // the pixel is plain background and can be compared exactly.
            return button->grab().toImage().pixelColor(6, button->height() / 2);
        };
        QCOMPARE(paintedAt(a), firstColour);
        QCOMPARE(paintedAt(b), secondColour);
    }

    // Rows are as tall as the two lines of a cell with a second line, whether the rows shown
    // have one or not, and that is decided without reading the rows: a filter change over a
    // long list removes and inserts hundreds of ranges of rows.
    void rowHeightIsDecidedWithoutReadingTheRows()
    {
        app = std::make_unique<MyApp>();
        auto *sales = new SalesScreen;
        app->openWindow(sales);
        QVERIFY(QTest::qWaitForWindowExposed(app->window()));
        QList<Sale> records;
        // Only number 2999 has a second line, and it sits near the end at index 2998, so measuring
        // just the first rows would miss it.
        for (int n = 1; n <= 3000; ++n)
            records.append({n, n == 2999});
        // Reset before the records go in, so that the reads made while the table takes them over
        // are counted.
        sales->secondLineReads = 0;
        sales->model.setRecords(records);
        QCoreApplication::processEvents();
        // Painting the visible rows may ask for some second lines. A limit of 200 leaves room for
        // that but not for a pass over 3000 rows.
        QVERIFY2(sales->secondLineReads < 200, qPrintable(QString::number(sales->secondLineReads)));

        // Numbers holding a 7: some 900 rows in about 600 ranges.
        sales->secondLineReads = 0;
        TestSupport::typeText(sales->filterBar()->searchField(), QStringLiteral("7"));
        QCoreApplication::processEvents();
        // Of any full thousand numbers 1000 - 9 * 9 * 9 = 271 hold a 7, which makes 813 here. The
        // bounds show that the filter really changed a large part of the list before the reads are
        // judged.
        QVERIFY(sales->proxy()->rowCount() > 500 && sales->proxy()->rowCount() < 1500);
        QVERIFY2(sales->secondLineReads < 200, qPrintable(QString::number(sales->secondLineReads)));

        // The one row with a second line, alone: both its lines fit its row.
        QTest::keyClick(sales->filterBar()->searchField(), Qt::Key_Escape);
        // The field was emptied first because typing adds to it: without the Escape the search
        // would be for 72999 and find nothing.
        TestSupport::typeText(sales->filterBar()->searchField(), QStringLiteral("2999"));
        QTRY_COMPARE(sales->proxy()->rowCount(), 1);
        QTableView *table = sales->table();
        const QModelIndex cell = sales->proxy()->index(0, 1);
        // The option is filled in by hand with the table's own font and widget, so that the
        // delegate's size hint is worked out under the same conditions as in the view.
        QStyleOptionViewItem option;
        option.initFrom(table->viewport());
        option.font = table->font();
        option.widget = table;
        const int needs = table->itemDelegateForIndex(cell)->sizeHint(option, cell).height();
        QVERIFY2(table->rowHeight(0) >= needs,
                 qPrintable(QStringLiteral("%1 < %2").arg(table->rowHeight(0)).arg(needs)));
        // No row with a second line in sight: the rows keep the same height.
        QTest::keyClick(sales->filterBar()->searchField(), Qt::Key_Escape);
        QCOMPARE(sales->proxy()->rowCount(), 3000);
        // Row 2998 is number 2999, the one with the second line, and row 0 has a single line.
        // Equal heights show that the height does not depend on a row's content.
        QCOMPARE(table->rowHeight(0), table->rowHeight(2998));
        QVERIFY(table->rowHeight(0) >= needs);
    }

    void guardedActionAsksThePermissionFirst()
    {
        openScreen(QStringLiteral("delete_book"));
        // The second row's delete button. Clicking it must lead to the permission question and not
        // to the action itself.
        QTest::mouseClick(screen->table()->viewport(), Qt::LeftButton, {}, screen->rowActionRect(1, 1).center());
        QDialog *refusal = nullptr;
        // The macro evaluates its expression again on each try, so the assignment inside it leaves
        // the dialog in refusal once it has opened.
        QTRY_VERIFY((refusal = openDialog<QDialog>()) != nullptr);
        QCOMPARE(refusal->objectName(), QStringLiteral("PermissionDeniedDialog"));
        // The refusal names the action by the refusalLabel given with it, so the user learns what
        // was refused.
        QVERIFY(refusal->findChild<QLabel *>(QStringLiteral("DialogText"))->text().contains(QStringLiteral("حذف صنف")));
        QVERIFY(screen->deleted.isEmpty());
    }

    void rowIsBusyWhileItsRequestRuns()
    {
        openScreen();
        Gate gate;
        // Starts at a value the test does not expect, so a run that never stored its outcome could
        // not pass for Failed.
        ActionRunner::Outcome outcome = ActionRunner::Outcome::Gone;
        bool finished = false;
        // The coroutine works on the test's locals by reference, so the test must wait for
        // finished before they go out of scope.
        auto run = [&]() -> QCoro::Task<void> {
            ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في الحذف: ")};
            ActionRunner::Work work = [&]() -> QCoro::Task<std::optional<QString>> {
                co_await gate.wait();
                throw ApiException(QStringLiteral("Failed to delete"));
            };
            outcome = co_await screen->runRowWork(1, std::move(options), std::move(work));
            finished = true;
        };
        auto task = run();
        // A QCoro task starts running as soon as it is called and returns at its first wait, here
        // the closed gate. The row is therefore already busy, with no event loop in between.
        QVERIFY(screen->isRowBusy(1));
        QTest::mouseClick(screen->table()->viewport(), Qt::LeftButton, {}, screen->rowActionRect(1, 1).center());
        QVERIFY(screen->deleted.isEmpty()); // ignored while busy
        gate.open = true;
        QTRY_VERIFY(finished);
        QCOMPARE(outcome, ActionRunner::Outcome::Failed);
        QVERIFY(!screen->isRowBusy(1));
        // The exception carries an English text, but the snack bar shows it in Arabic after the
        // prefix, so the runner translates known messages on the way.
        QCOMPARE(SnackBar::current(screen)->text(), QStringLiteral("خطأ في الحذف: تعذر الحذف"));
        QCOMPARE(SnackBar::current(screen)->kind(), SnackBar::Kind::Error);
    }

    void runnerDisablesItsTriggerAndReportsEachOutcome_data()
    {
        // 0 success, 1 rule message, 2 failure, 3 a save of unknown outcome, 4 another time-out
        QTest::addColumn<int>("answer");
        // Cases 2, 3 and 4 all end as Failed, so only the snack bar's text tells them apart: 2 and
        // 4 carry the failure prefix, while the rule message and the unknown outcome stand alone.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("error");
        const int failed = int(ActionRunner::Outcome::Failed);
        QTest::newRow("done") << 0 << int(ActionRunner::Outcome::Done) << "تم الحفظ" << false;
        QTest::newRow("rule") << 1 << int(ActionRunner::Outcome::Rejected) << "الاسم مسجل" << true;
        QTest::newRow("failure") << 2 << failed << "خطأ في الحفظ: down" << true;
        // A save the server may have stored is not announced as failed.
        QTest::newRow("outcome unknown") << 3 << failed << CreateRetries::unknownOutcomeText() << true;
        QTest::newRow("time-out") << 4 << failed << "خطأ في الحفظ: لم يرد السيرفر خلال 0.6 ثانية" << true;
    }
    void runnerDisablesItsTriggerAndReportsEachOutcome()
    {
        QFETCH(int, answer);
        QFETCH(int, outcome);
        QFETCH(QString, snack);
        QFETCH(bool, error);
        openScreen();
        auto *button = new QPushButton(QStringLiteral("حفظ"), screen);
        Gate gate;
        // Empty until the runner has returned, so it serves both as the result and as the sign
        // that the run is over.
        std::optional<ActionRunner::Outcome> result;
        auto run = [&]() -> QCoro::Task<void> {
            ActionRunner::Options options{.triggers = {button},
                                          .successText = QStringLiteral("تم الحفظ"),
                                          .failurePrefix = QStringLiteral("خطأ في الحفظ: ")};
            ActionRunner::Work work = [&]() -> QCoro::Task<std::optional<QString>> {
                co_await gate.wait();
                if (answer == 2) throw ApiException(QStringLiteral("down"));
                if (answer == 3) throw UnknownOutcomeException(CreateRetries::unknownOutcomeText());
                if (answer == 4) throw TimeoutException(QStringLiteral("لم يرد السيرفر خلال 0.6 ثانية"));
                // Returning a text means the work was refused with that message, which becomes
                // Rejected. Returning nothing means success, and the snack bar then shows
                // successText.
                co_return answer == 1 ? std::optional<QString>(QStringLiteral("الاسم مسجل")) : std::nullopt;
            };
            result = co_await ActionRunner::run(screen, std::move(options), std::move(work));
        };
        auto task = run();
        // The trigger has to be disabled before control returns to the user, or a quick second
        // click would start the same save again.
        QVERIFY(!button->isEnabled());
        gate.open = true;
        QTRY_VERIFY(result.has_value());
        // The button must come back after every outcome, failures included, so that the user can
        // try again.
        QVERIFY(button->isEnabled());
        QCOMPARE(int(*result), outcome);
        QCOMPARE(SnackBar::current(screen)->text(), snack);
        QCOMPARE(SnackBar::current(screen)->kind() == SnackBar::Kind::Error, error);
    }

    void aFailedSaveStaysOnScreenUntilTheNextTry()
    {
        openScreen();
        auto *button = new QPushButton(QStringLiteral("حفظ"), screen);
        button->show();
        Gate gate;
        bool fail = true;
        std::optional<ActionRunner::Outcome> result;
        auto run = [&]() -> QCoro::Task<void> {
            ActionRunner::Options options{.triggers = {button},
                                          .successText = QStringLiteral("تم الحفظ"),
                                          .failurePrefix = QStringLiteral("خطأ في الحفظ: ")};
            ActionRunner::Work work = [&]() -> QCoro::Task<std::optional<QString>> {
                // The flag is read only after the gate opens, so each run takes the value that
                // fail has at that moment.
                co_await gate.wait();
                if (fail) throw TransportException(QStringLiteral("أُغلق الاتصال"));
                co_return std::nullopt;
            };
            result = co_await ActionRunner::run(screen, std::move(options), std::move(work));
        };
        auto first = run();
        gate.open = true;
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, ActionRunner::Outcome::Failed);
        // A QPointer turns null if the snack bar is deleted, so it can still be checked after the
        // next try has removed it.
        QPointer<SnackBar> failure = SnackBar::current(screen);
        QVERIFY(failure);
        const QString shown = failure->text();
        QVERIFY2(shown.startsWith(QStringLiteral("خطأ في الحفظ: ")) && shown.contains(QStringLiteral("أُغلق الاتصال")),
                 qPrintable(shown));
        // The user was looking elsewhere: long after a success notice would have gone, the
        // failure is still there beside the enabled button, with a way to close it.
        QTest::qWait(SnackBar::defaultDurationMs + 500);
        QVERIFY(failure && failure->isVisible());
        QVERIFY(button->isEnabled());
        QVERIFY(failure->closeButton() && failure->closeButton()->isVisible());

        // The next try takes it away as it starts.
        result.reset();
        // The result was emptied, or the wait below would pass at once on the first run's value.
        // The gate closes before the second run starts, which holds that run at its wait while the
        // screen is checked.
        gate.open = false;
        fail = false;
        auto second = run();
        // Hidden or already deleted are both accepted, as only what the user sees matters.
        QVERIFY(failure.isNull() || !failure->isVisible());
        QVERIFY(!SnackBar::current(screen));
        gate.open = true;
        QTRY_VERIFY(result.has_value());
        QCOMPARE(SnackBar::current(screen)->text(), QStringLiteral("تم الحفظ"));
    }

    void runnerHandsAFailureToItsOwnHandlerInsteadOfTheSnackBar()
    {
        openScreen();
        QStringList told;
        std::optional<ActionRunner::Outcome> result;
        auto run = [&]() -> QCoro::Task<void> {
            // The handler receives the finished text, prefix included, and takes the place of the
            // snack bar, so the failure is reported once.
            ActionRunner::Options options{.failurePrefix = QStringLiteral("تعذر الدخول: "),
                                          .failed = [&told](const QString &text) { told << text; }};
            ActionRunner::Work work = []() -> QCoro::Task<std::optional<QString>> {
                throw ApiException(QStringLiteral("down"));
                // Never reached, but it makes this lambda a coroutine: without it the exception
                // would leave the call itself instead of being delivered when the task is awaited.
                co_return std::nullopt;
            };
            result = co_await ActionRunner::run(screen, std::move(options), std::move(work));
        };
        auto task = run();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, ActionRunner::Outcome::Failed);
        QCOMPARE(told, QStringList{QStringLiteral("تعذر الدخول: down")});
        QVERIFY(SnackBar::current(screen) == nullptr);
    }

    void formFieldErrorClearsWhenEdited()
    {
        FormField field(QStringLiteral("اسم الشركة"), new QLineEdit);
        field.setError(QStringLiteral("مطلوب"));
        QCOMPARE(field.errorLabel()->text(), QStringLiteral("مطلوب"));
        // The field is never shown, so isVisible() would be false in any case. isHidden() tells
        // whether the label itself was hidden.
        QVERIFY(!field.errorLabel()->isHidden());
        QVERIFY(field.editor()->property("invalid").toBool());
        // One typed character is enough to clear the stored error, the label and the "invalid"
        // mark together. The field does not check the new text itself.
        TestSupport::typeText(field.lineEdit(), QStringLiteral("د"));
        QVERIFY(field.error().isEmpty());
        QVERIFY(field.errorLabel()->isHidden());
        QVERIFY(!field.editor()->property("invalid").toBool());
        // The label is the editor's buddy, so a shortcut in the label's text would move the focus
        // to the editor.
        QCOMPARE(field.label()->buddy(), field.editor());
    }
};

PUBLISHING_TEST(ListKitTest)

#include "list_kit_test.moc"
