// The staff screens against the in-process server, driven through their widgets: the list
// of monthly staff with their figures, search and job filter; the employee form adding and
// editing; a transaction of each kind and an absence on a day that has a present record;
// deleting; printing; and an employee's month with ticks saved as new records and updates,
// month steps, and the month's transactions edited and deleted.
#include "screens/screen_session.h"
#include "services/api_session.h"
#include "shell/shell_fixture.h"

#include "domain/clock.h"
#include "domain/permission_catalogue.h"
#include "platform/print/print_service.h"
#include "providers/publishing_employee_provider.h"
#include "providers/user_provider.h"
#include "screens/staff/employee_transaction_dialogs.h"
#include "screens/staff/publishing_add_employee_page.h"
#include "screens/staff/publishing_employee_list_page.h"
#include "screens/staff/publishing_employee_monthly_attendance_page.h"
#include "services/api_service.h"
#include "support/local_server.h"
#include "support/pdf_test_util.h"
#include "support/record_builders.h"
#include "support/test_registry.h"
#include "support/typing.h"
#include "tables/attendance_days_model.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/filter_bar.h"
#include "widgets/kit/form_field.h"
#include "widgets/kit/record_delegates.h"
#include "widgets/snack_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using namespace ShellTest;
using namespace ScreenTest;
using TestSupport::await;
using TestSupport::LocalServer;

namespace {

// Fixed time for the tests. Its hour is not midnight, so a check can tell a date that kept its
// time of day from one cut to the start of the day.
const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 30));

// The phone is built from the id, so "e1" gets "0100e1", which the search test looks up. For daily
// staff the salary is 0 and the wage carries the pay.
Employee employee(const QString &id, const QString &name, const QString &type, double salary,
                  const QString &job = QStringLiteral("محاسب"), double wage = 0)
{
    Employee e = TestSupport::Records::employee(id, name, type, salary, wage);
    e.job = job;
    e.phone = QStringLiteral("0100") + id;
    e.hireDate = QDateTime(QDate(2020, 1, 5), QTime(9, 0));
    return e;
}

// The id joins employee, type and amount, as in "t-e1-سلفة-500". The day is not part of it, so two
// movements of one employee with the same type and amount would share an id.
EmployeeTransaction movement(const QString &employeeId, const QString &type, double amount, const QDate &day,
                             const QString &description = QString())
{
    EmployeeTransaction t =
        TestSupport::Records::staffMovement(QStringLiteral("t-%1-%2-%3").arg(employeeId, type).arg(amount), employeeId,
                                            type, amount, day);
    t.description = description;
    t.division = QStringLiteral("publishing");
    return t;
}

// The id follows from employee and day, so a test can rebuild it to recognise a record. Overtime 7
// and deduction 3 are fixed marks that show whether an update kept them and whether a report
// counted them.
Attendance dayRecord(const QString &employeeId, const QDate &day, bool present, double wage)
{
    Attendance a;
    a.id = QStringLiteral("a-") + employeeId + day.toString(Qt::ISODate);
    a.employeeId = employeeId;
    a.date = day.startOfDay();
    a.isPresent = present;
    a.dailyWageAtTime = wage;
    a.overtime = 7;
    a.deduction = 3;
    a.division = QStringLiteral("publishing");
    return a;
}

// Asks the server and not the provider, so a check on the result proves what was stored, whatever
// the screen shows.
QList<Attendance> attendanceOf(const QString &employeeId)
{
    return await(ApiService::getEmployeeAttendance(employeeId));
}

// Reads from the server like attendanceOf. The tests rely on the answer being in date order when
// they take the first or last entry.
QList<EmployeeTransaction> transactionsOf(const QString &employeeId)
{
    return await(ApiService::getEmployeeTransactions(employeeId));
}

// Reads columns 0 to columns - 1. Passing a page's Actions column as the count therefore yields
// the cells in front of the action buttons.
QStringList rowTexts(QTableView *table, int row, int columns)
{
    QStringList cells;
    for (int c = 0; c < columns; ++c)
        cells << table->model()->index(row, c).data().toString();
    return cells;
}

// Takes the colour from the model's role, so no painting is needed to check it.
Rgb colourOf(QTableView *table, int row, int column)
{
    return table->model()->index(row, column).data(RecordRoles::TextColor).value<Rgb>();
}

// The in-process server, a root view on the staff list, and a logged-in administrator.
// The clock is fixed before the program starts and set free after it ended.
struct FixedClock
{
    // Held by a base class, so the clock is reset even when a failed check leaves the test early.
    FixedClock() { Clock::setFixed(kNow); }
    ~FixedClock() { Clock::reset(); }
};

// Bases are built left to right and destroyed in reverse. FixedClock must stay first, or Session
// would start and end under the real clock.
struct StaffSession : FixedClock, Session
{
    // The provider belongs to the running app and holds daily as well as monthly staff, so its
    // count can exceed the rows of the list.
    PublishingEmployeeProvider *store() { return app->publishingEmployeeProvider(); }
    // The staff list, once its first load has ended.
    PublishingEmployeeListPage *openList()
    {
        PublishingEmployeeListPage *page = nullptr;
        // The page is created inside the callback so that a load is noticed whether building the
        // page or showing it starts the load. Records a test puts on the server before this call
        // are part of that load.
        const bool ok = reloaded([&] {
            page = TestSupport::newScreen<PublishingEmployeeListPage>(*app);
            app->navigator()->replace(page);
        });
        // Null means the load did not start or did not end in time; callers check for it before
        // they use the page.
        if (!ok) return nullptr;
        // The window has to be active for the focus checks and key presses that follow.
        activate(app->window());
        return page;
    }
    // Runs `start` and waits until the store has finished a load that began after it.
    bool reloaded(const std::function<void()> &start)
    {
        // Waiting for isLoading() to be false would succeed at once if the load had not begun yet,
        // so the start is remembered separately.
        bool began = false;
        // Connected before start() runs, because the store may announce the load while start() is
        // still on the stack.
        const QMetaObject::Connection c = QObject::connect(store(), &PublishingEmployeeProvider::changed, [&] {
            if (store()->isLoading()) began = true;
        });
        start();
        const bool ok = QTest::qWaitFor([&] { return began && !store()->isLoading(); }, 10000);
        // The handler refers to the local flag, so it must be gone before this function returns.
        QObject::disconnect(c);
        return ok;
    }
};

} // namespace

// Each test builds its own StaffSession, works through the widgets and then compares the screen
// with the provider or with what the server stored. Records put in through ApiService go past the
// provider, so they have to be written before the page loads or be followed by a reload.
class StaffScreensTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and each data row, also after a failure, so a
    // dialog left open by an early return cannot be found by the next test.
    void cleanup() { closeAllDialogs(); }

    void listShowsMonthlyStaffWithFiguresSearchAndJobs()
    {
        // Two monthly employees and one daily. Ahmad-style ordering is not relied on beyond the
        // rows read below: سعاد first, ماجد second.
        StaffSession s;
        await(ApiService::addEmployee(employee("e1", "سعاد", "monthly", 3000)));
        await(ApiService::addEmployee(employee("e2", "ماجد", "monthly", 1000, "سائق")));
        await(ApiService::addEmployee(employee("e3", "كريم", "daily", 0, "عامل", 150)));
        for (const EmployeeTransaction &t :
             {movement("e1", "سلفة", 500, QDate(2026, 12, 1)), movement("e1", "خصم", 200, QDate(2026, 11, 3)),
              movement("e1", "إضافة", 100, QDate(2026, 12, 2)), movement("e1", "غياب", 60, QDate(2026, 12, 9)),
              movement("e2", "سلفة", 1200, QDate(2026, 12, 4))})
            await(ApiService::addEmployeeTransaction(t.employeeId, t));

        PublishingEmployeeListPage *page = s.openList();
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("شؤون العاملين"));
        // The daily employee is loaded but not listed.
        QCOMPARE(s.store()->employees().size(), 3);
        QCOMPARE(page->rows().size(), 2);
        QCOMPARE(page->countLabel()->text(), QStringLiteral("2"));
        QCOMPARE(page->salaryTotalLabel()->text(), QStringLiteral("4000 ج.م"));
        QTableView *table = page->table();
        // Deductions show 260, the 200 deducted plus the 60 for absence, so absence must not be
        // subtracted again: 3000 - 500 - 260 + 100 = 2340. The 200 dates from November, so the
        // figures are not limited to the current month.
        QCOMPARE(rowTexts(table, 0, PublishingEmployeeListPage::Actions),
                 (QStringList{"سعاد", "محاسب", "3000 ج.م/شهر", "0 يوم", "1 يوم", "60 ج.م", "500 ج.م", "260 ج.م",
                              "100 ج.م", "2340 ج.م"}));
        // A balance above zero is indigo; the negative one in the next row is checked for red.
        QCOMPARE(colourOf(table, 0, PublishingEmployeeListPage::Balance), rgb(0x3F, 0x51, 0xB5));
        // The name is a chip with the "open" mark after it, wide enough for both its icons.
        auto *chip = qobject_cast<BadgeDelegate *>(table->itemDelegateForColumn(PublishingEmployeeListPage::Name));
        // The cast gives null if the column has another kind of delegate.
        QVERIFY(chip);
        const QModelIndex nameCell = table->model()->index(0, PublishingEmployeeListPage::Name);
        QCOMPARE(nameCell.data(RecordRoles::Icon).toString(), QStringLiteral("external-link"));
        // The delegate works out the chip from the cell's rectangle and font, so the option
        // carries just these two.
        QStyleOptionViewItem cellOption;
        cellOption.rect = table->visualRect(nameCell);
        cellOption.font = table->font();
        const QRect chipRect = chip->badgeRect(cellOption, nameCell);
        QVERIFY(!chipRect.isEmpty() && cellOption.rect.contains(chipRect));
        // The name's own width plus 16 pixels for each of the two icons is the least the chip may
        // take.
        QVERIFY(chipRect.width() > table->fontMetrics().horizontalAdvance(QStringLiteral("سعاد")) + 2 * 16);
        // Salary 1000 less the advance of 1200 gives -200. The invisible isolate marks around the
        // number keep the minus sign in front of the digits inside right-to-left text.
        QCOMPARE(table->model()->index(1, PublishingEmployeeListPage::Balance).data().toString(),
                 QStringLiteral("\u2066-200\u2069 ج.م"));
        QCOMPARE(colourOf(table, 1, PublishingEmployeeListPage::Balance), rgb(0xC6, 0x28, 0x28));
        QComboBox *jobs = page->jobBox();
        QStringList jobTexts;
        for (int i = 0; i < jobs->count(); ++i)
            jobTexts << jobs->itemText(i);
        // The first entry stands for all jobs and the rest come from the listed staff. The daily
        // employee's job is missing, since choosing it would leave an empty list.
        QCOMPARE(jobTexts, (QStringList{"الكل", "محاسب", "سائق"}));

        // The search field has the focus and filters as typed, by name or phone.
        QTRY_COMPARE(QApplication::focusWidget(), page->filterBar()->searchField());
        // Three letters of ماجد are enough, so the search matches part of a name. The count label
        // follows the filter.
        TestSupport::typeText(page->filterBar()->searchField(), QStringLiteral("ماج"));
        QCOMPARE(page->rows().size(), 1);
        QCOMPARE(page->countLabel()->text(), QStringLiteral("1"));
        // "0100e1" is the phone that the employee() helper made from the id e1.
        page->filterBar()->searchField()->setText(QStringLiteral("0100e1"));
        QCOMPARE(page->rows().size(), 1);
        QCOMPARE(page->rows().first().employee.name, QStringLiteral("سعاد"));
        // A search that finds nobody: the empty text, while the salaries still sum everyone.
        page->filterBar()->searchField()->setText(QStringLiteral("لا أحد"));
        QVERIFY(page->emptyLabel()->isVisible());
        // The same text serves a search without a match and a list without monthly staff.
        QCOMPARE(page->emptyLabel()->text(), QStringLiteral("لا يوجد موظفين حالياً"));
        QCOMPARE(page->countLabel()->text(), QStringLiteral("0"));
        QCOMPARE(page->salaryTotalLabel()->text(), QStringLiteral("4000 ج.م"));
        // Escape empties the search, which has to happen before the job filter is tried, because a
        // leftover search would still hide both rows.
        QTest::keyClick(page->filterBar()->searchField(), Qt::Key_Escape);
        QCOMPARE(page->rows().size(), 2);
        // Index 2 is سائق, after the entry for all jobs and محاسب.
        jobs->setCurrentIndex(2);
        QCOMPARE(page->rows().size(), 1);
        QCOMPARE(page->rows().first().employee.name, QStringLiteral("ماجد"));
    }

    void emptyListAndNoStaffForATransaction()
    {
        StaffSession s;
        // A daily employee alone leaves the page empty, which shows that the list, the count and
        // the salary total leave daily staff out.
        await(ApiService::addEmployee(employee("e3", "كريم", "daily", 0, "عامل", 150)));
        PublishingEmployeeListPage *page = s.openList();
        QVERIFY(page);
        QVERIFY(page->emptyLabel()->isVisible());
        QCOMPARE(page->countLabel()->text(), QStringLiteral("0"));
        QCOMPARE(page->salaryTotalLabel()->text(), QStringLiteral("0 ج.م"));
        page->addTransactionButton()->click();
        // A transaction needs a monthly employee to choose, so the page answers with a notice and
        // does not open the dialog.
        QCOMPARE(snackText(page), QStringLiteral("لا يوجد موظفين دائمين لإضافة معاملة لهم"));
        QVERIFY(!openDialog<AddTransactionDialog>());
    }

    // The salary and the transaction amount keep what is typed, key by key; Eastern Arabic
    // digits show as the digits they are.
    void amountFieldsKeepWhatIsTyped_data()
    {
        // The first column picks the field under test: true for the salary in the employee form,
        // false for the amount in the transaction dialog.
        QTest::addColumn<bool>("salary");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("salary: letters kept") << true << "3a0b00"
                                              << "3a0b00";
        QTest::newRow("salary: comma kept") << true << "2500,5"
                                            << "2500,5";
        QTest::newRow("salary: three decimals") << true << "2500.755"
                                                << "2500.755";
        QTest::newRow("amount: letters kept") << false << "abc50"
                                              << "abc50";
        QTest::newRow("amount: sign kept") << false << "-5"
                                           << "-5";
        // The one row where the shown text differs from the typed one: Eastern Arabic digits come
        // out as 75.
        QTest::newRow("amount: Arabic digits") << false << QStringLiteral("٧٥") << "75";
    }
    void amountFieldsKeepWhatIsTyped()
    {
        QFETCH(bool, salary);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // Runs once for each data row, with a fresh session each time.
        StaffSession s;
        // The amount rows need this employee, since the dialog does not open without monthly
        // staff.
        await(ApiService::addEmployee(employee("e1", "سعاد", "monthly", 3000)));
        PublishingEmployeeListPage *page = s.openList();
        QVERIFY(page);
        QLineEdit *field = nullptr;
        if (salary) {
            page->addEmployeeButton()->click();
            auto *form = currentScreen<PublishingAddEmployeePage>(*s.app);
            QVERIFY(form);
            field = form->salaryField()->lineEdit();
        } else {
            QTRY_COMPARE(page->rows().size(), 1);
            page->addTransactionButton()->click();
            auto *dialog = waitForDialog<AddTransactionDialog>();
            QVERIFY(dialog);
            field = dialog->amountField()->lineEdit();
        }
        // The salary starts as "0", and the typed text would otherwise be added to it.
        field->clear();
        // Typed key by key on purpose: a validator on the field would swallow keystrokes but let
        // setText through, so setText could not show that letters are kept.
        TestSupport::typeText(field, typed);
        QCOMPARE(field->text(), shown);
    }

    void employeeFormAddsAndEdits()
    {
        StaffSession s;
        // Nothing has been added yet, so the server checks below can expect an empty list until
        // the first valid save.
        PublishingEmployeeListPage *page = s.openList();
        QVERIFY(page);
        page->addEmployeeButton()->click();
        auto *form = currentScreen<PublishingAddEmployeePage>(*s.app);
        QVERIFY(form);
        QCOMPARE(form->title(), QStringLiteral("إضافة موظف جديد"));
        QCOMPARE(form->saveButton()->text(), QStringLiteral("حفظ الموظف"));
        // A new form shows "0", whereas an employee loaded with salary 0 shows "0.0" further down.
        QCOMPARE(form->salaryField()->lineEdit()->text(), QStringLiteral("0"));
        QCOMPARE(form->hireDate(), kNow); // the time of day is kept
        QTRY_COMPARE(QApplication::focusWidget(), form->nameField()->lineEdit());
        QCOMPARE(form->hireDateEdit()->text(), QStringLiteral("2026/12/14"));

        // Blank name and job: both say why, nothing is sent.
        form->nameField()->lineEdit()->setText(QStringLiteral("   "));
        // Spaces count as blank, so the name gets the same error as the untouched job field. The
        // salary of 0 is accepted.
        form->saveButton()->click();
        QCOMPARE(form->nameField()->error(), QStringLiteral("هذا الحقل مطلوب"));
        QCOMPARE(form->jobField()->error(), QStringLiteral("هذا الحقل مطلوب"));
        QVERIFY(form->salaryField()->error().isEmpty());
        QVERIFY(!form->isSaving());
        // The server is asked directly, because an unchanged list on the screen would not prove
        // that nothing was sent.
        QVERIFY(await(ApiService::getEmployees(QStringLiteral("publishing"))).isEmpty());

        form->nameField()->lineEdit()->clear();
        // The spaces around the name are typed on purpose; the saved name is expected without
        // them.
        TestSupport::typeText(form->nameField()->lineEdit(), QStringLiteral("  ليلى حسن "));
        TestSupport::typeText(form->jobField()->lineEdit(), QStringLiteral("مصممة"));
        // A salary that is no number is named under its field and nothing is sent.
        for (const QString &typed : {QStringLiteral("abc"), QStringLiteral("2500,5")}) {
            form->salaryField()->lineEdit()->setText(typed);
            // Return in the job field does the same as the save button. Name and job are valid by
            // now, so the salary alone holds the save back.
            QTest::keyClick(form->jobField()->lineEdit(), Qt::Key_Return);
            QCOMPARE(form->salaryField()->error(), QStringLiteral("الراتب يجب أن يكون رقماً"));
            QVERIFY(!form->isSaving());
            // The refused text stays in the field for the user to correct.
            QCOMPARE(form->salaryField()->lineEdit()->text(), typed);
            QVERIFY(await(ApiService::getEmployees(QStringLiteral("publishing"))).isEmpty());
        }
        // Zero is a valid salary, unlike a transaction amount, which must be above zero.
        form->salaryField()->lineEdit()->setText(QStringLiteral("0"));
        // Enter saves; a second press while saving sends nothing more.
        QTest::keyClick(form->jobField()->lineEdit(), Qt::Key_Return);
        // Checked without waiting, so the form must enter its saving state within the key press
        // itself; that leaves no gap for a second save.
        QVERIFY(form->isSaving());
        QVERIFY(!form->saveButton()->isEnabled());
        // Called directly because the button is disabled. One employee on the server afterwards
        // shows that the repeated call was dropped.
        form->save();
        // Success closes the form and returns to the same list page, not to a new one.
        QTRY_VERIFY(currentScreen<PublishingEmployeeListPage>(*s.app) == page);
        QCOMPARE(snackText(page), QStringLiteral("تم إضافة الموظف بنجاح"));
        QTRY_COMPARE(page->rows().size(), 1);
        QCOMPARE(await(ApiService::getEmployees(QStringLiteral("publishing"))).size(), 1);
        // A copy, because the rows are replaced when the list loads again.
        const Employee added = page->rows().first().employee;
        QCOMPARE(added.name, QStringLiteral("ليلى حسن"));
        QCOMPARE(added.monthlySalary, 0.0);
        // Type and division were not typed; the form sets them itself.
        QCOMPARE(added.type, QStringLiteral("monthly"));
        QCOMPARE(added.division, QStringLiteral("publishing"));

        // Edit from the row's pencil: the id and hire date stay; wage and type are reset.
        await(ApiService::updateEmployee(added.id, [&] {
            // Changes a copy and sends it straight to the server, giving the record a wage of 90
            // and a hire date in 1999, values to be compared after the edit.
            Employee daily = added;
            daily.dailyWage = 90;
            daily.hireDate = QDateTime(QDate(1999, 5, 1), QTime(8, 0));
            return daily;
        }()));
        // The provider knows nothing of that direct write. Without the reload the form would open
        // with the old wage and hire date.
        QVERIFY(s.reloaded([&] { s.store()->fetchEmployees(); }));
        // In this list, row action 0 edits and row action 1 deletes.
        page->triggerRowAction(0, 0);
        form = currentScreen<PublishingAddEmployeePage>(*s.app);
        QVERIFY(form);
        QCOMPARE(form->title(), QStringLiteral("تعديل بيانات موظف"));
        QCOMPARE(form->saveButton()->text(), QStringLiteral("تحديث البيانات"));
        QCOMPARE(form->salaryField()->lineEdit()->text(), QStringLiteral("0.0"));
        // A stored day before the picker's range shows its first day and is kept unless
        // another day is picked.
        QCOMPARE(form->hireDateEdit()->text(), QStringLiteral("2000/1/1"));
        // The date is left alone, so the form must send the stored 1999 day and not the 2000/1/1
        // it displays.
        form->salaryField()->lineEdit()->setText(QStringLiteral("2500"));
        form->saveButton()->click();
        QTRY_VERIFY(currentScreen<PublishingEmployeeListPage>(*s.app) == page);
        QCOMPARE(snackText(page), QStringLiteral("تم تحديث بيانات الموظف"));
        // The list refreshes after the form has closed, so the new salary may arrive a little
        // later.
        QTRY_COMPARE(page->rows().first().employee.monthlySalary, 2500.0);
        const Employee edited = s.store()->employees().first();
        QCOMPARE(edited.id, added.id);
        // The wage of 90 is gone because the form saves a monthly employee, whose daily wage it
        // sets to 0.
        QCOMPARE(edited.dailyWage, 0.0);
        // Both the day and the hour are the stored ones.
        QCOMPARE(edited.hireDate, QDateTime(QDate(1999, 5, 1), QTime(8, 0)));

        // The back arrow leaves without saving.
        page->triggerRowAction(0, 0);
        form = currentScreen<PublishingAddEmployeePage>(*s.app);
        QVERIFY(form);
        form->nameField()->lineEdit()->setText(QStringLiteral("غير محفوظ"));
        // On a screen opened from the list, the menu button is the back arrow.
        form->menuButton()->click();
        QTRY_VERIFY(currentScreen<PublishingEmployeeListPage>(*s.app) == page);
        QCOMPARE(s.store()->employees().first().name, QStringLiteral("ليلى حسن"));
    }

    void addEmployeeAsksItsPermission()
    {
        StaffSession s;
        // An empty permission set. It is in force before the list opens, and the list can still be
        // read.
        s.becomeEditor({});
        PublishingEmployeeListPage *page = s.openList();
        QVERIFY(page);
        page->addEmployeeButton()->click();
        // Waited for as a plain QDialog and then recognised by its object name, so the test needs
        // no dialog class.
        QDialog *refusal = waitForDialog<QDialog>();
        QVERIFY(refusal);
        QCOMPARE(refusal->objectName(), QStringLiteral("PermissionDeniedDialog"));
        // The text names the permission that is missing, here adding an employee.
        QVERIFY(
            refusal->findChild<QLabel *>(QStringLiteral("DialogText"))->text().contains(QStringLiteral("إضافة موظف")));
        // The question comes before the form opens, so the list is still the current screen.
        QVERIFY(currentScreen<PublishingEmployeeListPage>(*s.app) == page);
    }

    // A user without the staff key: the server refuses every write. Each failure is shown,
    // the trigger works again and nothing typed is lost.
    void refusedSavesAreShownAndLoseNothing()
    {
        StaffSession s;
        // Written while the session is still the administrator's; after becomeEditor the server
        // would refuse it.
        await(ApiService::addEmployee(employee("e1", "سعاد", "monthly", 3000)));
        s.becomeEditor({});
        PublishingEmployeeListPage *page = s.openList();
        QVERIFY(page);
        QCOMPARE(page->rows().size(), 1);

        // Editing opens without a permission dialog, so the refusal here comes from the server's
        // answer to the save.
        page->triggerRowAction(0, 0);
        auto *form = currentScreen<PublishingAddEmployeePage>(*s.app);
        QVERIFY(form);
        form->jobField()->lineEdit()->setText(QStringLiteral("مدير"));
        form->saveButton()->click();
        QTRY_VERIFY(!form->isSaving());
        // Only the start of the notice is compared, because the reason after it is the server's.
        QVERIFY(snackText(form).startsWith(QStringLiteral("خطأ في الحفظ: ")));
        // The same form instance is still open, with its button usable and its caption back from
        // the saving state.
        QVERIFY(currentScreen<PublishingAddEmployeePage>(*s.app) == form);
        QVERIFY(form->saveButton()->isEnabled());
        QCOMPARE(form->saveButton()->text(), QStringLiteral("تحديث البيانات"));
        QCOMPARE(form->jobField()->lineEdit()->text(), QStringLiteral("مدير"));
        form->menuButton()->click();
        QTRY_VERIFY(currentScreen<PublishingEmployeeListPage>(*s.app) == page);

        page->addTransactionButton()->click();
        AddTransactionDialog *dialog = waitForDialog<AddTransactionDialog>();
        QVERIFY(dialog);
        dialog->amountField()->lineEdit()->setText(QStringLiteral("75"));
        dialog->saveButton()->click();
        // The notice appears on the list page behind the dialog, while the dialog stays open with
        // its amount.
        QTRY_VERIFY(snackText(page).startsWith(QStringLiteral("خطأ في الحفظ: ")));
        QVERIFY(openDialog<AddTransactionDialog>() == dialog);
        // The button may come back slightly after the notice, hence the wait.
        QTRY_VERIFY(dialog->saveButton()->isEnabled());
        QCOMPARE(dialog->amountField()->lineEdit()->text(), QStringLiteral("75"));
        dialog->cancelButton()->click();
        QTRY_VERIFY(!openDialog<AddTransactionDialog>());
        // Asked of the server: the refused transaction left no record.
        QVERIFY(transactionsOf("e1").isEmpty());

        page->openAttendance(page->rows().first().employee);
        auto *month = currentScreen<PublishingEmployeeMonthlyAttendancePage>(*s.app);
        QVERIFY(month);
        // The day tables are usable once the month has loaded; ticking earlier would act on days
        // without their records.
        QTRY_VERIFY(!month->isMonthLoading());
        QAbstractItemModel *days = month->dayTable(0)->model();
        // Setting the check state through the model does what a click on the tick does, and starts
        // a save.
        days->setData(days->index(0, AttendanceDaysModel::Present), Qt::Checked, Qt::CheckStateRole);
        QTRY_VERIFY(snackText(month).startsWith(QStringLiteral("خطأ في الحفظ: ")));
        // The table is disabled while a tick is being saved, so becoming enabled marks the end of
        // the attempt.
        QTRY_VERIFY(month->dayTable(0)->isEnabled());
        // The failed save leaves the day unticked, so the screen agrees with the server, which has
        // no record.
        QCOMPARE(days->index(0, AttendanceDaysModel::Present).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(attendanceOf("e1").isEmpty());
    }

    void transactionsOfEachKindAndAnAbsenceOnAPresentDay()
    {
        StaffSession s;
        await(ApiService::addEmployee(employee("e1", "سعاد", "monthly", 3000, "محاسب", 80)));
        await(ApiService::addEmployee(employee("e2", "ماجد", "monthly", 1000, "سائق")));
        const QDate presentDay(2026, 12, 8);
        // The day is already marked present, to be met by an absence further down.
        await(ApiService::addAttendance(dayRecord("e2", presentDay, true, 55)));
        PublishingEmployeeListPage *page = s.openList();
        QVERIFY(page);

        page->addTransactionButton()->click();
        AddTransactionDialog *dialog = waitForDialog<AddTransactionDialog>();
        QVERIFY(dialog);
        // Both employees are monthly, so both can be chosen. The first, سعاد, is preselected, and
        // the steps that do not touch the box act on her.
        QCOMPARE(dialog->employeeBox()->count(), 2);
        QCOMPARE(dialog->typeBox()->currentText(), QStringLiteral("خصم"));
        QCOMPARE(dialog->dateEdit()->text(), QStringLiteral("2026/12/14"));
        // An untouched date keeps the current time of day, while a day picked in the field is
        // stored at its start.
        QCOMPARE(dialog->date(), kNow);
        // Amounts that save nothing.
        for (const char *typed : {"abc", "0", "-5"}) {
            dialog->amountField()->lineEdit()->setText(QString::fromLatin1(typed));
            dialog->saveButton()->click();
            QVERIFY(openDialog<AddTransactionDialog>() == dialog);
            QCOMPARE(dialog->amountField()->error(), QStringLiteral("أدخل مبلغاً أكبر من صفر"));
        }
        QVERIFY(transactionsOf("e1").isEmpty());

        // An advance of 150 with its description.
        dialog->typeBox()->setCurrentText(QStringLiteral("سلفة"));
        dialog->amountField()->lineEdit()->setText(QStringLiteral("150"));
        TestSupport::typeText(dialog->descriptionField()->lineEdit(), QStringLiteral("سلفة الشهر"));
        dialog->saveButton()->click();
        QTRY_VERIFY(!openDialog<AddTransactionDialog>());
        // The notice gives the amount with one decimal, 150.0, while the absence notice below says
        // 200.
        QCOMPARE(snackText(page), QStringLiteral("تمت إضافة سلفة بقيمة 150.0 ج.م لـ سعاد"));
        QList<EmployeeTransaction> saved = transactionsOf("e1");
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().type, QStringLiteral("سلفة"));
        QCOMPARE(saved.first().amount, 150.0);
        QCOMPARE(saved.first().description, QStringLiteral("سلفة الشهر"));
        QCOMPARE(saved.first().date.date(), kNow.date());
        // The provider loads again after the dialog has closed, so its figure needs the wait,
        // whereas the server's answer above does not.
        QTRY_COMPARE(s.store()->getEmployeeAdvances("e1"), 150.0);

        // A deduction and an addition on another day.
        const QList<std::pair<QString, double>> kinds{{QStringLiteral("خصم"), 40}, {QStringLiteral("إضافة"), 25.5}};
        for (const auto &[type, amount] : kinds) {
            page->addTransactionButton()->click();
            dialog = waitForDialog<AddTransactionDialog>();
            QVERIFY(dialog);
            dialog->typeBox()->setCurrentText(type);
            // QString::number writes 25.5 with a point, the form in which the dialog reads
            // amounts.
            dialog->amountField()->lineEdit()->setText(QString::number(amount));
            // An earlier day than the first transaction, so the order of the server's answer can
            // be checked.
            dialog->dateEdit()->setDate(QDate(2026, 12, 2));
            dialog->saveButton()->click();
            QTRY_VERIFY(!openDialog<AddTransactionDialog>());
        }
        QTRY_COMPARE(s.store()->getEmployeeDeductions("e1"), 40.0);
        QTRY_COMPARE(s.store()->getEmployeeOvertime("e1"), 25.5);
        saved = transactionsOf("e1");
        // The advance of the 14th comes last, although it was saved first.
        QCOMPARE(saved.size(), 3);
        // The server answers in date order: the two of the 2nd come first.
        QCOMPARE(saved.first().date, QDate(2026, 12, 2).startOfDay());
        QCOMPARE(saved.at(1).date, QDate(2026, 12, 2).startOfDay());

        // An absence for the second employee on a day that has a present record.
        page->addTransactionButton()->click();
        dialog = waitForDialog<AddTransactionDialog>();
        QVERIFY(dialog);
        dialog->employeeBox()->setCurrentIndex(1);
        // Choosing absence swaps the amount field for a tick, and the amount for the absence
        // appears once the tick is set.
        dialog->typeBox()->setCurrentText(QStringLiteral("غياب"));
        QVERIFY(dialog->absenceTick()->isVisible());
        QVERIFY(!dialog->amountField()->isVisible());
        QVERIFY(!dialog->absenceAmountField()->isVisible());
        dialog->saveButton()->click(); // not ticked: nothing
        QVERIFY(openDialog<AddTransactionDialog>() == dialog);
        dialog->absenceTick()->setChecked(true);
        QVERIFY(dialog->absenceAmountField()->isVisible());
        dialog->absenceAmountField()->lineEdit()->setText(QStringLiteral("200"));
        // The description typed here is dropped: the saved transaction carries the fixed text for
        // an absence deduction.
        TestSupport::typeText(dialog->descriptionField()->lineEdit(), QStringLiteral("لا يستخدم"));
        dialog->dateEdit()->setDate(presentDay);
        dialog->saveButton()->click();
        QTRY_VERIFY(!openDialog<AddTransactionDialog>());
        QCOMPARE(snackText(page), QStringLiteral("تم تسجيل يوم غياب لـ ماجد وخصم 200 ج.م"));
        const QList<Attendance> days = attendanceOf("e2");
        // The present record is left as it was and no second one is made. The absence is stored as
        // a charge of 200 alone.
        QCOMPARE(days.size(), 1);
        QVERIFY(days.first().isPresent);
        const QList<EmployeeTransaction> charges = transactionsOf("e2");
        QCOMPARE(charges.size(), 1);
        QCOMPARE(charges.first().type, QStringLiteral("غياب"));
        QCOMPARE(charges.first().amount, 200.0);
        QCOMPARE(charges.first().description, QStringLiteral("خصم غياب"));
        QTRY_COMPARE(s.store()->getEmployeeAbsentAmount("e2"), 200.0);
        // The provider counts one absent day from the charge, even though the day's record says
        // present.
        QCOMPARE(s.store()->getEmployeeAbsent("e2"), 1);

        // An absence on a day without a record records the absent day with the wage.
        page->addTransactionButton()->click();
        dialog = waitForDialog<AddTransactionDialog>();
        QVERIFY(dialog);
        // Employee and date are left at their defaults, so this is سعاد today, a day for which she
        // has no record.
        dialog->typeBox()->setCurrentText(QStringLiteral("غياب"));
        dialog->absenceTick()->setChecked(true);
        dialog->absenceAmountField()->lineEdit()->setText(QStringLiteral("80"));
        dialog->saveButton()->click();
        QTRY_VERIFY(!openDialog<AddTransactionDialog>());
        const QList<Attendance> absent = attendanceOf("e1");
        QCOMPARE(absent.size(), 1);
        QVERIFY(!absent.first().isPresent);
        // The amount typed for the absence and her daily wage are both 80.
        QCOMPARE(absent.first().dailyWageAtTime, 80.0);
        QCOMPARE(absent.first().date, kNow.date().startOfDay());
    }

    void deleteAsksFirstAndPrintCoversEveryone()
    {
        StaffSession s;
        await(ApiService::addEmployee(employee("e1", "سعاد", "monthly", 3000)));
        await(ApiService::addEmployee(employee("e3", "كريم", "daily", 0, "عامل", 150)));
        // Gives the daily employee one unpaid day, so the report has a net amount to show for him.
        await(ApiService::addAttendance(dayRecord("e3", QDate(2026, 12, 1), true, 150)));
        PublishingEmployeeListPage *page = s.openList();
        QVERIFY(page);

        RecordingPrintService printer;
        // Replaces the real print service, so the report is kept as bytes for the test to read and
        // no printer is used.
        PrintService::setInstance(&printer);
        page->printButton()->click();
        QTRY_COMPARE(printer.printed.size(), 1);
        // The recorder is a local object, so it is taken out again once the document has arrived.
        PrintService::setInstance(nullptr);
        QCOMPARE(printer.printed.first().name, QStringLiteral("publishing_employees_report"));
        const QString report =
            TestSupport::compact(TestSupport::pdftotextPages(printer.printed.first().bytes).join(QString()));
        // The daily employee is not in the table on the screen, yet the report includes him.
        QVERIFY(report.contains(TestSupport::compact(QStringLiteral("كريم"))));
        // The daily employee's net: the wage of his unpaid day, 150, plus its overtime 7 less
        // its deduction 3, each counted once.
        QVERIFY2(report.contains("154"), qPrintable(report));

        // Row action 1 asks before it deletes, and the question names the employee.
        page->triggerRowAction(0, 1);
        ConfirmDialog *confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        QCOMPARE(confirm->titleLabel()->text(), QStringLiteral("حذف موظف"));
        QCOMPARE(confirm->messageLabel()->text(), QStringLiteral("هل أنت متأكد من حذف الموظف \"سعاد\"؟"));
        confirm->cancelButton()->click();
        QTRY_VERIFY(!openDialog<ConfirmDialog>());
        // Cancelling leaves both employees in the provider.
        QCOMPARE(s.store()->employees().size(), 2);
        page->table()->setFocus();
        // The Delete key acts on the current row, so a cell is made current first. It leads to the
        // same question as the row button.
        page->table()->setCurrentIndex(page->table()->model()->index(0, 1));
        QTest::keyClick(page->table(), Qt::Key_Delete);
        confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        confirm->confirmButton()->click();
        // The employee left over is the daily one, so the list goes empty although the provider is
        // not.
        QTRY_COMPARE(s.store()->employees().size(), 1);
        QTRY_VERIFY(page->emptyLabel()->isVisible());
    }

    void attendanceMonthTicksStepsAndTransactions()
    {
        StaffSession s;
        // Paid 95 a day now; an absent day recorded at an older wage, and a transaction of the month.
        await(ApiService::addEmployee(employee("e1", "سعاد", "monthly", 3000, QStringLiteral("محاسب"), 95)));
        // Recorded at 120, above the present wage of 95, so a later update shows which of the two
        // wages it takes.
        await(ApiService::addAttendance(dayRecord("e1", QDate(2026, 12, 3), false, 120)));
        await(ApiService::addEmployeeTransaction("e1", movement("e1", "سلفة", 12.5, QDate(2026, 12, 6))));
        // Dated in November: it must stay out of December's table and turn up when the test steps
        // back a month.
        await(ApiService::addEmployeeTransaction("e1", movement("e1", "إضافة", 30, QDate(2026, 11, 6), "قديم")));
        PublishingEmployeeListPage *list = s.openList();
        QVERIFY(list);

        // Enter on the name opens the month.
        list->table()->setFocus();
        list->table()->setCurrentIndex(list->table()->model()->index(0, PublishingEmployeeListPage::Name));
        QTest::keyClick(list->table(), Qt::Key_Return);
        auto *page = currentScreen<PublishingEmployeeMonthlyAttendancePage>(*s.app);
        QVERIFY(page);
        QTRY_VERIFY(!page->isMonthLoading());
        QCOMPARE(page->title(), QStringLiteral("سعاد - ديسمبر 2026"));
        QCOMPARE(page->monthLabel()->text(), QStringLiteral("ديسمبر 2026"));
        // The month is spread over three day tables. The first has ten days and the last has the
        // rest after the 20th, 31 - 20 = 11 in December.
        QCOMPARE(page->dayTable(0)->model()->rowCount(), 10);
        QCOMPARE(page->dayTable(2)->model()->rowCount(), 11);
        // December 1, 2026 is a Tuesday; the label joins the weekday and the day number.
        QCOMPARE(page->dayTable(0)->model()->index(0, 1).data().toString(), QStringLiteral("الثلاثاء 1"));
        // The whole month counts, as on the printed month: the days still to come are absent too.
        QCOMPARE(page->summaryLabel()->text(), QStringLiteral("حضور: 0   •   غياب: 31"));
        // November's movement is missing. An empty description shows as "-", and the amount of
        // 12.5 is rounded to 13 for display only.
        QCOMPARE(rowTexts(page->table(), 0, PublishingEmployeeMonthlyAttendancePage::Actions),
                 (QStringList{"2026/12/06", "سلفة", "-", "13 ج.م"}));
        QCOMPARE(colourOf(page->table(), 0, PublishingEmployeeMonthlyAttendancePage::Type), rgb(0xEF, 0x6C, 0x00));

        // A day without a record: a new present record at the employee's wage.
        QAbstractItemModel *first = page->dayTable(0)->model();
        // Rows count from 0, so row 4 of the first table is the 5th.
        first->setData(first->index(4, AttendanceDaysModel::Present), Qt::Checked, Qt::CheckStateRole);
        QTRY_COMPARE(first->index(4, AttendanceDaysModel::Present).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // Waits for the save to end, so the next tick does not meet a disabled table.
        QTRY_VERIFY(page->dayTable(0)->isEnabled());
        QCOMPARE(page->summaryLabel()->text(), QStringLiteral("حضور: 1   •   غياب: 30"));
        QList<Attendance> records = attendanceOf("e1");
        // The absent day of the 3rd and the new one of the 5th. The later date comes last.
        QCOMPARE(records.size(), 2);
        const Attendance fifth = records.last();
        QCOMPARE(fifth.date, QDate(2026, 12, 5).startOfDay());
        QVERIFY(fifth.isPresent);
        QCOMPARE(fifth.dailyWageAtTime, 95.0);
        // The second click updates the same record.
        first->setData(first->index(4, AttendanceDaysModel::Present), Qt::Unchecked, Qt::CheckStateRole);
        QTRY_COMPARE(first->index(4, AttendanceDaysModel::Present).data(Qt::CheckStateRole).toInt(),
                     int(Qt::Unchecked));
        QTRY_VERIFY(page->dayTable(0)->isEnabled());
        records = attendanceOf("e1");
        // Unticking keeps the record and turns it to absent; it is not deleted, so the count stays
        // at two and the id is unchanged.
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.last().id, fifth.id);
        QVERIFY(!records.last().isPresent);
        // The absent day recorded at 120 becomes present at today's wage and keeps its amounts.
        first->setData(first->index(2, AttendanceDaysModel::Present), Qt::Checked, Qt::CheckStateRole);
        // Row 2 is the 3rd, the day with the older record.
        QTRY_COMPARE(first->index(2, AttendanceDaysModel::Present).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        records = attendanceOf("e1");
        QCOMPARE(records.size(), 2);
        // The helper rebuilds the id from employee and day; the other arguments do not affect it.
        QCOMPARE(records.first().id, dayRecord("e1", QDate(2026, 12, 3), false, 0).id);
        QVERIFY(records.first().isPresent);
        // Ticking replaces the old wage of 120 with the current 95, while overtime and deduction
        // keep the values dayRecord gave them.
        QCOMPARE(records.first().dailyWageAtTime, 95.0);
        QCOMPARE(records.first().overtime, 7.0);
        QCOMPARE(records.first().deduction, 3.0);

        // Edit the transaction: the untouched amount 12.5 shows 13 and is saved as 12.5.
        QTRY_VERIFY(page->table()->isVisible());
        page->triggerRowAction(0, 0);
        EditTransactionDialog *edit = waitForDialog<EditTransactionDialog>();
        QVERIFY(edit);
        // The field shows the rounded amount. Saving what it shows would turn 12.5 into 13, so an
        // untouched amount has to be sent as stored.
        QCOMPARE(edit->amountField()->lineEdit()->text(), QStringLiteral("13"));
        QCOMPARE(edit->dateEdit()->text(), QStringLiteral("2026/12/06"));
        TestSupport::typeText(edit->descriptionField()->lineEdit(), QStringLiteral("سلفة معدلة"));
        edit->saveButton()->click();
        QTRY_VERIFY(!openDialog<EditTransactionDialog>());
        // The last of the first three cells is the description.
        QTRY_COMPARE(rowTexts(page->table(), 0, 3).last(), QStringLiteral("سلفة معدلة"));
        const QList<EmployeeTransaction> moves = transactionsOf("e1");
        QCOMPARE(moves.size(), 2);
        // November's movement comes first in date order, so the edited advance is the last.
        QCOMPARE(moves.last().type, QStringLiteral("سلفة"));
        QCOMPARE(moves.last().amount, 12.5);
        QCOMPARE(moves.last().description, QStringLiteral("سلفة معدلة"));
        // An amount of 0 keeps the dialog open and sends nothing.
        page->triggerRowAction(0, 0);
        edit = waitForDialog<EditTransactionDialog>();
        QVERIFY(edit);
        edit->amountField()->lineEdit()->clear();
        TestSupport::typeText(edit->amountField()->lineEdit(), QStringLiteral("0"));
        edit->saveButton()->click();
        // Checked at once: a refused amount leaves the same dialog open.
        QVERIFY(openDialog<EditTransactionDialog>() == edit);
        edit->cancelButton()->click();
        QTRY_VERIFY(!openDialog<EditTransactionDialog>());

        // Print what the screen holds.
        RecordingPrintService printer;
        // The recorder stands in for the print service until the statement has been captured.
        PrintService::setInstance(&printer);
        page->printButton()->click();
        QTRY_COMPARE(printer.printed.size(), 1);
        PrintService::setInstance(nullptr);
        QCOMPARE(printer.printed.first().name, QStringLiteral("employee_monthly_report"));
        const QString statement =
            TestSupport::compact(TestSupport::pdftotextPages(printer.printed.first().bytes).join(QString()));
        // The new description was saved a moment ago, so the paper has to reflect the edit and not
        // the month as first loaded.
        QVERIFY(statement.contains(TestSupport::compact(QStringLiteral("سلفة معدلة"))));
        QVERIFY(statement.contains(TestSupport::compact(QStringLiteral("ديسمبر 2026"))));
        // The paper counts the absent days as the screen does.
        const QString shownAbsent = page->summaryLabel()->text().section(QStringLiteral("غياب: "), 1);
        // Without this flag the test would pass if the statement had no line for absent days,
        // since the loop would check nothing.
        bool absentLine = false;
        for (const QString &line : TestSupport::pdftotextLines(printer.printed.first().bytes))
            if (TestSupport::compact(line).contains(TestSupport::compact(QStringLiteral("أيام الغياب")))) {
                absentLine = true;
                // The number must stand alone. With 30 absent days, neither 130 nor 300 on the
                // line would match.
                QVERIFY2(line.contains(QRegularExpression(QStringLiteral("(^|\\D)%1(\\D|$)").arg(shownAbsent))),
                         qPrintable(line + QStringLiteral(" / ") + shownAbsent));
            }
        QVERIFY(absentLine);

        // Delete: "إلغاء" sends nothing, "حذف" deletes.
        page->triggerRowAction(0, 1);
        ConfirmDialog *confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        // The question uses the rounded 13 of the table, not the stored 12.5.
        QCOMPARE(confirm->messageLabel()->text(), QStringLiteral("حذف معاملة \"سلفة\" بقيمة 13 ج.م؟"));
        confirm->cancelButton()->click();
        QTRY_VERIFY(!openDialog<ConfirmDialog>());
        QCOMPARE(transactionsOf("e1").size(), 2);
        page->triggerRowAction(0, 1);
        confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        confirm->confirmButton()->click();
        // That was December's one transaction, so the empty text takes the table's place;
        // November's remains on the server.
        QTRY_VERIFY(page->emptyLabel()->isVisible());
        QCOMPARE(page->emptyLabel()->text(), QStringLiteral("لا توجد معاملات مسجلة لهذا الشهر"));
        QCOMPARE(transactionsOf("e1").size(), 1);

        // Month steps across the year.
        page->nextButton()->click();
        // The title changes with the click, before the new month has loaded.
        QCOMPARE(page->title(), QStringLiteral("سعاد - يناير 2027"));
        QTRY_VERIFY(!page->isMonthLoading());
        QCOMPARE(page->summaryLabel()->text(), QStringLiteral("حضور: 0   •   غياب: 31"));
        page->previousButton()->click();
        // Two steps back from January without waiting in between: December, then November.
        page->previousButton()->click();
        QCOMPARE(page->shownMonth(), (StaffDues::Month{2026, 11}));
        QTRY_VERIFY(!page->isMonthLoading());
        QCOMPARE(rowTexts(page->table(), 0, 3), (QStringList{"2026/11/06", "إضافة", "قديم"}));
        // November has 30 days and no attendance records, so all of them count as absent.
        QCOMPARE(page->summaryLabel()->text(), QStringLiteral("حضور: 0   •   غياب: 30"));

        // Back to the list, which recomputes the figures.
        bool recomputed = false;
        connect(s.store(), &PublishingEmployeeProvider::figuresChanged, this, [&] { recomputed = true; });
        // Lets signals from earlier work arrive first. The flag is cleared after that, so what
        // sets it again is the return to the list.
        QTest::qWait(50);
        recomputed = false;
        page->menuButton()->click();
        QTRY_VERIFY(currentScreen<PublishingEmployeeListPage>(*s.app) == list);
        QTRY_VERIFY(recomputed);
        // The one present day is December 3rd; the 5th was ticked and then unticked.
        QTRY_COMPARE(s.store()->getEmployeePresent("e1"), 1);
    }

    void leapFebruaryHasTwentyNineDays()
    {
        StaffSession s;
        // Moves the clock set by the session to a leap year. It must happen before the page is
        // built, since the page opens on the current month.
        Clock::setFixed(QDateTime(QDate(2028, 2, 10), QTime(9, 0)));
        await(ApiService::addEmployee(employee("e1", "سعاد", "monthly", 3000)));
        // Opened directly, without the list. The employee passed in has the same id as the stored
        // one, which ties the ticks to that record.
        auto *page = TestSupport::newScreen<PublishingEmployeeMonthlyAttendancePage>(*s.app, employee("e1", "سعاد",
                                                                                                      "monthly", 3000));
        s.app->navigator()->push(page);
        QTRY_VERIFY(!page->isMonthLoading());
        QCOMPARE(page->title(), QStringLiteral("سعاد - فبراير 2028"));
        // 29 days less the 20 in the first two tables leave 9.
        QCOMPARE(page->dayTable(2)->model()->rowCount(), 9);
        QCOMPARE(page->summaryLabel()->text(), QStringLiteral("حضور: 0   •   غياب: 29"));
        // No transaction this month: the receipt icon above the text.
        QVERIFY(page->emptyLabel()->isVisible());
        QCOMPARE(page->emptyLabel()->text(), QStringLiteral("لا توجد معاملات مسجلة لهذا الشهر"));
        // The pointer is tested first, so a missing icon fails the check and does not crash the
        // test.
        QVERIFY(page->emptyIconLabel() && page->emptyIconLabel()->isVisible());
        QVERIFY(!page->emptyIconLabel()->pixmap().isNull());
        // The icon must end at or above the top of the text, so the two do not overlap.
        QVERIFY(page->emptyIconLabel()->geometry().bottom() <= page->emptyLabel()->geometry().top());
        // The first day table has the keyboard; Space ticks the current day.
        activate(s.app->window());
        QTRY_COMPARE(QApplication::focusWidget(), page->dayTable(0));
        // Row 0 is current without any click, so Space applies to the 1st.
        QCOMPARE(page->dayTable(0)->currentIndex().row(), 0);
        pressKey(Qt::Key_Space);
        // 29 days with one present leave 28 absent.
        QTRY_COMPARE(page->summaryLabel()->text(), QStringLiteral("حضور: 1   •   غياب: 28"));
        const QList<Attendance> ticked = attendanceOf("e1");
        QCOMPARE(ticked.size(), 1);
        QCOMPARE(ticked.first().date, QDate(2028, 2, 1).startOfDay());
        // The save has to finish before the test leaves the month.
        QTRY_VERIFY(page->dayTable(0)->isEnabled());
        // From February: March, February, January, then December 2027. The clicks do not wait for
        // the loads, yet the shown month has to follow each of them across the turn of the year.
        page->nextButton()->click();
        page->previousButton()->click();
        page->previousButton()->click();
        page->previousButton()->click();
        QCOMPARE(page->shownMonth(), (StaffDues::Month{2027, 12}));
        // Ten more steps back from December 2027 lead to February 2027, an ordinary year with 28
        // days, so the last table has 28 - 20 = 8.
        for (int i = 0; i < 10; ++i)
            page->previousButton()->click();
        QTRY_VERIFY(!page->isMonthLoading());
        QCOMPARE(page->dayTable(2)->model()->rowCount(), 8);
        QCOMPARE(page->title(), QStringLiteral("سعاد - فبراير 2027"));

        // The server out of reach: the month's load failure is shown instead of a spinner
        // that never ends, and the retry loads it once the server answers again.
        await(ApiSession::setServerUrl(unreachableApiBase()));
        page->nextButton()->click();
        // The failed load must also end the loading state, or the spinner would go on turning.
        QTRY_VERIFY(!page->isMonthLoading());
        QVERIFY(!page->isLoading());
        QVERIFY(page->loadFailure().startsWith(QStringLiteral("تعذر تحميل بيانات الشهر: ")));
        // The month still moves on to March although its data did not arrive.
        QCOMPARE(page->title(), QStringLiteral("سعاد - مارس 2027"));
        // The address is put back before the retry, which asks for the month that failed and needs
        // no further step.
        await(ApiSession::setServerUrl(s.server.apiBase()));
        page->retryButton()->click();
        QTRY_VERIFY(page->loadFailure().isEmpty() && !page->isMonthLoading());
        // March has 31 days, so 11 rows follow the 20th.
        QCOMPARE(page->dayTable(2)->model()->rowCount(), 11);
    }
};

PUBLISHING_TEST(StaffScreensTest)

#include "staff_screens_test.moc"
