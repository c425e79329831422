// The client and supplier registers against the in-process server, driven through their
// widgets: add (an empty name sends nothing), edit under the same-kind duplicate rule, delete
// confirmed, refused by the server and accepted, the keyboard, and a user without a key
// refused by the refusal dialog naming the action.
#include "screens/screen_session.h"

#include "platform/print/print_service.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/parties/party_form_dialog.h"
#include "screens/parties/publishing_clients_page.h"
#include "screens/parties/publishing_suppliers_page.h"
#include "screens/slow_file.h"
#include "services/xlsx/xlsx_writer.h"
#include "support/local_server.h"
#include "support/pdf_test_util.h"
#include "support/reading_order.h"
#include "support/test_registry.h"
#include "support/typing.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/form_field.h"
#include "widgets/snack_bar.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUuid>

using namespace ShellTest;
using TestSupport::await;
using TestSupport::LocalServer;

namespace {
using namespace ScreenTest;

// The administrator on the registers.
struct RegistersSession : Session
{
    PublishingProvider *store() { return publishing(); }
};

// Six data cells come back per row, as the first test's comparison shows. The qualified call is
// needed because inside this namespace the plain name would find this function itself and hide the
// shared helper.
QStringList rowTexts(PartyRegister *page, int row)
{
    return ScreenTest::rowTexts(page->table()->model(), row, PartyRegister::Actions);
}

// Clicks row action `action` of a table row.
void clickRowAction(PartyRegister *page, int row, int action)
{
    // The action's rectangle is in the viewport's coordinates, so its centre is mapped to the
    // window only for the check that follows; the click itself uses the viewport position.
    QWidget *viewport = page->table()->viewport();
    const QPoint pos = page->rowActionRect(row, action).center();
    QWidget *window = viewport->window();
    const QPoint inWindow = viewport->mapTo(window, pos);
    // QTest sends a click straight to the given widget, even when something covers it. Looking the
    // point up from the window proves that a user's click would land there too. A failed check
    // leaves this helper without clicking, and the calling test then goes on to its next check.
    QCOMPARE(window->childAt(inWindow), viewport);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pos);
}

// A party with the few fields the tests need; the others keep their defaults. Saving it through
// ApiService puts it on the server without going through any form.
PublishingClient party(const QString &name, bool supplier = false)
{
    PublishingClient p;
    // The id is made here, before anything is saved, so a test can name the record to the server
    // later, as the delete test does with gone.id.
    p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    p.companyName = name;
    p.managerName = QStringLiteral("مدير");
    p.mobile1 = QStringLiteral("0100");
    p.isSupplier = supplier;
    return p;
}

// A workbook laid out as the import template, one company per row.
QString workbook(const QTemporaryDir &dir, const QString &name, const QStringList &companies)
{
    // Column 0 holds the company, 1 the manager, 4 the mobile number and 5 the WhatsApp answer.
    // Only the first heading is written; the companies start below it.
    Xlsx::Writer writer;
    writer.addSheet(QStringLiteral("Clients"), true);
    writer.text(0, 0, QStringLiteral("اسم الشركة"));
    for (int i = 0; i < companies.size(); ++i) {
        // Zero-based row i + 1 is row i + 2 as the user counts: companies.at(1) is on row 3, the
        // number the import's error messages give.
        writer.text(i + 1, 0, companies.at(i));
        writer.text(i + 1, 1, QStringLiteral("مدير"));
        writer.text(i + 1, 4, QStringLiteral("0100"));
        // Only the first company is marked "yes", which is what the import test relies on when it
        // checks isWhatsApp1 on the first one made.
        writer.text(i + 1, 5, i == 0 ? QStringLiteral("نعم") : QStringLiteral("لا"));
    }
    const QString path = dir.filePath(name);
    QFile file(path);
    // The file is closed by its destructor on return, so the bytes are written out before the
    // caller hands the path to an import.
    if (file.open(QIODevice::WriteOnly)) file.write(writer.encode());
    return path;
}

// Every label text inside a widget, joined by new lines.
QString labelsOf(QWidget *widget)
{
    // findChildren searches the whole tree, hidden labels included, so a text missing from the
    // result is nowhere in the widget's labels.
    QStringList texts;
    for (QLabel *l : widget->findChildren<QLabel *>())
        texts << l->text();
    return texts.join(QLatin1Char('\n'));
}

// Gives back what waitForDialog found, so callers verify the pointer before they use the form.
PartyFormDialog *openAddForm(PartyRegister *page)
{
    clickThroughWindow(page->addEntryButton());
    return waitForDialog<PartyFormDialog>();
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one of the same name. Each test builds its own session or environment and its own records, so
// none depends on what another left behind.
class PartyRegistersTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test and each data row, also when a check failed. Several tests end with a
    // dialog still open, and openDialog in the next one could otherwise pick it up.
    void cleanup() { closeAllDialogs(); }

    void addsThroughTheFormAndRefusesADuplicateOnEdit()
    {
        RegistersSession s;
        auto *page = s.open<PublishingClientsPage>();
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("بيانات العملاء"));
        QVERIFY(page->emptyLabel()->isVisible());
        QCOMPARE(page->emptyLabel()->text(), QStringLiteral("لا يوجد عملاء مسجلين حالياً"));

        PartyFormDialog *form = openAddForm(page);
        QVERIFY(form);
        QCOMPARE(form->titleLabel()->text(), QStringLiteral("اضافة عميل جديد"));
        // Focus reaches the field only once the event loop has shown and activated the dialog,
        // hence the retry.
        QTRY_COMPARE(QApplication::focusWidget(), form->nameField()->editor());
        // No name at all: nothing is sent, the field says why.
        form->saveButton()->click();
        QCOMPARE(form->nameField()->error(), QStringLiteral("اسم الشركة مطلوب"));
        TestSupport::typeText(form->nameField()->lineEdit(), QStringLiteral("مكتبة النيل"));
        // The error goes as soon as a name is typed, without another attempt to save.
        QVERIFY(form->nameField()->error().isEmpty());
        TestSupport::typeText(form->managerField()->lineEdit(), QStringLiteral("أحمد"));
        TestSupport::typeText(form->mobile1Field()->lineEdit(), QStringLiteral("0100"));
        form->whatsApp1()->setChecked(true);
        QTest::keyClick(form->mobile1Field()->lineEdit(), Qt::Key_Return); // Enter saves
        QTRY_VERIFY(!openDialog<PartyFormDialog>());
        // Compared without waiting: once the form has closed, the store must already hold the new
        // client.
        QCOMPARE(s.store()->clients().size(), 1);
        QVERIFY(s.store()->suppliers().isEmpty());
        // Empty fields went out as empty texts, shown empty (not "-").
        QCOMPARE(rowTexts(page, 0), (QStringList{"مكتبة النيل", "أحمد", "", "", "0100", ""}));
        QCOMPARE(page->table()->model()->index(0, PartyRegister::Mobile1).data(RecordRoles::Icon).toString(),
                 QStringLiteral("phone"));

        // Saved past the store, straight to the server, so the page learns of it only through the
        // fetch that follows.
        await(ApiService::addClient(party(QStringLiteral("دار ألف"))));
        await(s.store()->fetchClients());
        QCOMPARE(page->entries().size(), 2);

        // Editing "دار ألف" to the first name, in other letter case and blanks: refused.
        page->table()->setFocus();
        // Return acts on the table's current row, so focus and current index must be set before
        // the key is sent. Row 1 is the client just added, after the one from the form.
        page->table()->setCurrentIndex(page->table()->model()->index(1, 0));
        QTest::keyClick(page->table(), Qt::Key_Return); // Enter edits the row
        form = waitForDialog<PartyFormDialog>();
        QVERIFY(form);
        QCOMPARE(form->titleLabel()->text(), QStringLiteral("تعديل بيانات العميل"));
        QCOMPARE(form->nameField()->lineEdit()->text(), QStringLiteral("دار ألف"));
        form->nameField()->lineEdit()->setText(QStringLiteral(" مكتبة النيل "));
        form->saveButton()->click();
        // The message quotes the name as typed, blanks included, although the comparison that
        // refused it ignored them.
        QTRY_COMPARE(snackText(page), QStringLiteral("اسم الشركة \" مكتبة النيل \" مسجل بالفعل كعميل. يرجى استخدام اسم "
                                                     "مختلف أو تعديل الحساب الموجود."));
        // The same dialog must still be open, with its save button usable, so the user can correct
        // the name without filling in the form again.
        QVERIFY(openDialog<PartyFormDialog>() == form);
        QVERIFY(form->saveButton()->isEnabled());
        // Its own name, unchanged, is no duplicate; the id is kept.
        const QString id = page->entries().at(1).id;
        form->nameField()->lineEdit()->setText(QStringLiteral("دار ألف"));
        form->landlineField()->lineEdit()->setText(QStringLiteral("022"));
        form->saveButton()->click();
        QTRY_VERIFY(!openDialog<PartyFormDialog>());
        // Still two records: the edit replaced the client rather than adding a third.
        QCOMPARE(s.store()->clients().size(), 2);
        QCOMPARE(s.store()->clients().at(1).id, id);
        QCOMPARE(s.store()->clients().at(1).landline, std::optional<QString>(QStringLiteral("022")));
        QVERIFY(!s.store()->clients().at(1).isSupplier);
    }

    void supplierRegisterKeepsItsOwnListAndName()
    {
        RegistersSession s;
        await(ApiService::addClient(party(QStringLiteral("مطبعة الأمل"))));
        auto *page = s.open<PublishingSuppliersPage>();
        QVERIFY(page);
        // One client is already on the server, so the empty text here also shows that clients do
        // not leak into the suppliers' list.
        QCOMPARE(page->emptyLabel()->text(), QStringLiteral("لا يوجد موردين مسجلين حالياً"));
        QCOMPARE(page->addEntryButton()->text(), QStringLiteral("اضافة مورد"));
        PartyFormDialog *form = openAddForm(page);
        QVERIFY(form);
        QCOMPARE(form->titleLabel()->text(), QStringLiteral("اضافة مورد جديد"));
        // A client's name is free among the suppliers; blanks are sent as typed.
        form->nameField()->lineEdit()->setText(QStringLiteral("مطبعة الأمل "));
        form->saveButton()->click();
        QTRY_VERIFY(!openDialog<PartyFormDialog>());
        QCOMPARE(s.store()->suppliers().size(), 1);
        QCOMPARE(s.store()->suppliers().at(0).companyName, QStringLiteral("مطبعة الأمل "));
        QVERIFY(s.store()->suppliers().at(0).isSupplier);
        QCOMPARE(page->entries().size(), 1);
        QVERIFY(page->table()->isVisible());
    }

    void deleteAsksThenShowsTheServersRefusalOrRemovesTheRow()
    {
        RegistersSession s;
        const PublishingClient gone = party(QStringLiteral("دار محذوفة"));
        const PublishingClient kept = party(QStringLiteral("مكتبة الشروق"));
        await(ApiService::addClient(gone));
        await(ApiService::addClient(kept));
        auto *page = s.open<PublishingClientsPage>();
        QVERIFY(page);
        // The rows stand in the order they were saved: "gone" is row 0 and "kept" is row 1. The
        // clicks below count on this.
        QCOMPARE(page->entries().size(), 2);

        // Cancelling sends nothing.
        clickRowAction(page, 1, 1);
        auto *confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        QCOMPARE(confirm->titleLabel()->text(), QStringLiteral("تأكيد الحذف"));
        QCOMPARE(confirm->messageLabel()->text(), QStringLiteral("هل أنت متأكد من حذف العميل \"مكتبة الشروق\"؟"));
        clickThroughWindow(confirm->cancelButton());
        QTRY_VERIFY(!openDialog<ConfirmDialog>());
        QCOMPARE(page->entries().size(), 2);

        // Someone else deleted it meanwhile: the server refuses and the screen says why.
        await(ApiService::deleteClient(gone.id));
        // The deletion went straight to the server and the page was not reloaded, so row 0 is
        // still shown and can be clicked.
        clickRowAction(page, 0, 1);
        confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        clickThroughWindow(confirm->confirmButton());
        QTRY_VERIFY(snackText(page).startsWith(QStringLiteral("خطأ في الحذف: السجل غير موجود")));
        QCOMPARE(SnackBar::current(page)->kind(), SnackBar::Kind::Error);
        // A refused delete must also release the row, or its actions would stay blocked.
        QVERIFY(!page->isRowBusy(0));

        // Delete from the keyboard: the row goes once the list is reloaded.
        page->table()->setFocus();
        // Row 1 is still "kept", because the refused delete left both rows in the table.
        page->table()->setCurrentIndex(page->table()->model()->index(1, 0));
        QTest::keyClick(page->table(), Qt::Key_Delete);
        confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        clickThroughWindow(confirm->confirmButton());
        // Two rows become none after a single delete: the reload drops the row just deleted and
        // also the stale one that was already gone from the server.
        QTRY_COMPARE(page->entries().size(), 0);
        QVERIFY(page->emptyLabel()->isVisible());
    }

    void userWithoutTheKeyIsRefusedWithTheActionsLabel_data()
    {
        // One row for each kind and action. The label is the action's name as the refusal dialog
        // must show it.
        QTest::addColumn<bool>("suppliers");
        QTest::addColumn<QString>("action"); // add, edit, delete, import
        QTest::addColumn<QString>("label");
        QTest::newRow("add client") << false << "add"
                                    << "إضافة عميل";
        QTest::newRow("edit client") << false << "edit"
                                     << "تعديل عميل";
        QTest::newRow("delete client") << false << "delete"
                                       << "حذف عميل";
        QTest::newRow("add supplier") << true << "add"
                                      << "إضافة مورد";
        QTest::newRow("edit supplier") << true << "edit"
                                       << "تعديل مورد";
        QTest::newRow("delete supplier") << true << "delete"
                                         << "حذف مورد";
        // Importing creates parties: the add key.
        QTest::newRow("import clients") << false << "import"
                                        << "إضافة عميل";
        QTest::newRow("import suppliers") << true << "import"
                                          << "إضافة مورد";
    }
    void userWithoutTheKeyIsRefusedWithTheActionsLabel()
    {
        QFETCH(bool, suppliers);
        QFETCH(QString, action);
        QFETCH(QString, label);
        RegistersSession s;
        // Saved while the session is still the administrator's, since the editor below may lack
        // the very key that adding needs. Edit and delete also need this row to click on.
        await(ApiService::addClient(party(QStringLiteral("مكتبة النيل"), suppliers)));
        // Every other key of the registers, but not this one's.
        QStringList keys{"add_client",   "edit_client",   "delete_client",
                         "add_supplier", "edit_supplier", "delete_supplier"};
        // The list holds three client keys, then three supplier keys, each in the order add, edit,
        // delete. "delete supplier" removes 3 + 2 = 5, delete_supplier; "import clients" removes 0
        // + 0 = 0, add_client.
        keys.removeAt((suppliers ? 3 : 0) + (action == "add" || action == "import" ? 0 : action == "edit" ? 1 : 2));
        s.becomeEditor(keys);
        // The two page types are different classes, so one side is cast to their shared base; the
        // other then converts by itself. Without the cast the conditional would not compile.
        PartyRegister *page = suppliers ? static_cast<PartyRegister *>(s.open<PublishingSuppliersPage>())
                                        : s.open<PublishingClientsPage>();
        QVERIFY(page);
        QCOMPARE(page->entries().size(), 1);
        if (action == "add")
            clickThroughWindow(page->addEntryButton());
        else if (action == "import")
            clickThroughWindow(page->importButton());
        else
            clickRowAction(page, 0, action == "edit" ? 0 : 1);
        QDialog *refusal = nullptr;
        // The assignment inside the check keeps the dialog that the last retry found. The search
        // accepts any QDialog, so its object name is checked next.
        QTRY_VERIFY((refusal = openDialog<QDialog>()) != nullptr);
        QCOMPARE(refusal->objectName(), QStringLiteral("PermissionDeniedDialog"));
        QCOMPARE(refusal->findChild<QLabel *>(QStringLiteral("DialogText"))->text(),
                 QStringLiteral("ليس لديك صلاحية ") + label + QStringLiteral(".\nيرجى التواصل مع مدير النظام."));
        // The refusal comes in place of the form or the confirmation, not after it.
        QVERIFY(!openDialog<PartyFormDialog>());
        QVERIFY(!openDialog<ConfirmDialog>());
    }

    void importCreatesEveryRowOrNone()
    {
        RegistersSession s;
        await(ApiService::addClient(party(QStringLiteral("مكتبة النيل"))));
        auto *page = s.open<PublishingClientsPage>();
        QVERIFY(page);
        QTemporaryDir dir;
        // The four companies fall on rows 2 to 5. Row 2 is good, row 3 is only blanks, row 4 is
        // already registered, and row 5 equals row 2 once its leading blank is ignored.
        await(page->importFile(workbook(dir, QStringLiteral("bad.xlsx"), {"دار أ", "  ", "مكتبة النيل", " دار أ"})));
        QDialog *errors = nullptr;
        QTRY_VERIFY((errors = openDialog<QDialog>()) != nullptr);
        QCOMPARE(errors->objectName(), QStringLiteral("ImportErrorsDialog"));
        const QString listed = errors->findChild<QLabel *>(QStringLiteral("ErrorsList"))->text();
        QVERIFY2(listed.contains(QStringLiteral("• الصف 3: اسم الشركة فارغ")), qPrintable(listed));
        // Names appear HTML-escaped in the list, so the quotes around them are read back as
        // &quot;.
        QVERIFY(listed.contains(QStringLiteral("• الصف 4: اسم الشركة &quot;مكتبة النيل&quot; مسجل بالفعل كعميل")));
        QVERIFY(listed.contains(QStringLiteral("• الصف 5: اسم الشركة &quot;دار أ&quot; مكرر داخل الملف")));
        // Closed before going on, because the search for the next errors dialog takes any open
        // QDialog and would find this one.
        errors->accept();
        QCOMPARE(s.store()->clients().size(), 1); // nothing was sent

        await(page->importFile(workbook(dir, QStringLiteral("good.xlsx"), {"دار أ", "دار ب"})));
        QCOMPARE(snackText(page), QStringLiteral("تم استيراد العملاء بنجاح"));
        QCOMPARE(page->entries().size(), 3);
        // The order of the two imported clients is not assumed; the one wanted is picked by name.
        const PublishingClient made = page->entries().at(1).companyName == QStringLiteral("دار أ")
                                          ? page->entries().at(1)
                                          : page->entries().at(2);
        QVERIFY(made.isWhatsApp1);
        QVERIFY(!made.isSupplier);
        QVERIFY(page->importButton()->isEnabled());

        await(page->importFile(dir.filePath(QStringLiteral("absent.xlsx"))));
        QTRY_VERIFY((errors = openDialog<QDialog>()) != nullptr);
        QVERIFY(errors->findChild<QLabel *>(QStringLiteral("ErrorsList"))
                    ->text()
                    .contains(QStringLiteral("حدث خطأ أثناء معالجة الملف: ")));
    }

    // The file is read off the interface thread behind the card "ImportProgress": while a
    // file that is slow to arrive is read, the window goes on; the import ends once it is read.
    void importReadsTheFileOffTheInterfaceThread()
    {
        RegistersSession s;
        auto *page = s.open<PublishingClientsPage>();
        QVERIFY(page);
        QTemporaryDir dir;
        // A real workbook is written first and its bytes are handed to the slow file, so the
        // import succeeds once they arrive.
        QFile source(workbook(dir, QStringLiteral("good.xlsx"), {"دار أ"}));
        QVERIFY(source.open(QIODevice::ReadOnly));
        SlowFile slow(dir.filePath(QStringLiteral("slow.xlsx")), source.readAll());
        QVERIFY(slow.made());
        // Not awaited yet: the test must go on while the import is under way.
        auto importing = page->importFile(slow.path());
        QDialog *card = waitForDialogNamed(QStringLiteral("ImportProgress"), 2000);
        QVERIFY(card);
        bool fired = false;
        // A zero timer fires only when the event loop turns. Having fired while the file is still
        // unwritten, it proves that the window was live during the read.
        QTimer::singleShot(0, page, [&fired] { fired = true; });
        QTRY_VERIFY(fired);
        QVERIFY2(!slow.written(), "the window was frozen until the file was read");
        // Must come before the await, since the import cannot end until the file's bytes arrive.
        slow.release();
        await(std::move(importing));
        QCOMPARE(snackText(page), QStringLiteral("تم استيراد العملاء بنجاح"));
        QVERIFY(!dialogNamed(QStringLiteral("ImportProgress")));
    }

    // The server takes the first row and refuses the second (a scripted server answers so,
    // as the real one refuses no well-formed row): the dialog says how many were saved and
    // which row failed and why, and nowhere that nothing was saved.
    void importStoppedPartWaySaysWhatWasSaved_data()
    {
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("total");
        QTest::newRow("1 of 3") << 1 << 3;
        // A lead whose second line nearly fills the dialog (as seen in use).
        QTest::newRow("191 of 1500") << 191 << 1500;
    }
    void importStoppedPartWaySaysWhatWasSaved()
    {
        QFETCH(int, saved);
        QFETCH(int, total);
        TestSupport::ScriptedServer server; // outlives the client's connections
        Environment env;
        scriptLogin(server, QStringLiteral("admin"), {});
        scriptIdentity(server, QStringLiteral("دار النشر"));
        // Answers the requests that have no script of their own, such as the reading of lists,
        // with an empty list.
        server.setFallback({.status = 200, .body = "[]"});
        env.saveServer(server.apiBase());
        MyApp &app = env.startWith([] { return new QWidget; });
        await(app.userProvider()->login(QStringLiteral("admin"), QStringLiteral("pw")));
        auto *page = TestSupport::newScreen<PublishingClientsPage>(app);
        app.navigator()->replace(page);
        // The page's first load must be over before the import starts.
        QTRY_VERIFY(!app.publishingProvider()->isLoading());
        for (int i = 0; i < saved; ++i)
            server.script(QStringLiteral("POST"), QStringLiteral("/api/clients"), 201, "{}");
        // Queued after the successes, so it answers POST number saved + 1: the second in the first
        // data row, the 192nd in the other.
        server.script(QStringLiteral("POST"), QStringLiteral("/api/clients"), 400,
                      json(QJsonObject{{QStringLiteral("error"), QStringLiteral("رقم الموبايل غير صالح")}}));

        QTemporaryDir dir;
        QStringList names;
        // Numbered names keep the companies distinct, so the check for duplicates within the file
        // stops none of them.
        for (int i = 0; i < total; ++i)
            names << QStringLiteral("دار %1").arg(i + 1);
        await(page->importFile(workbook(dir, QStringLiteral("rows.xlsx"), names)));
        QDialog *errors = nullptr;
        QTRY_VERIFY((errors = openDialog<QDialog>()) != nullptr);
        QCOMPARE(errors->objectName(), QStringLiteral("ImportErrorsDialog"));
        auto *lead = errors->findChild<QLabel *>(QStringLiteral("ImportLead"));
        QCOMPARE(lead->text(), QStringLiteral("تم حفظ %1 من %2 صفوف، ثم توقف الاستيراد عند الخطأ التالي. "
                                              "احذف الصفوف المحفوظة من الملف قبل المحاولة مرة أخرى:")
                                   .arg(saved)
                                   .arg(total));
        const QString listed = errors->findChild<QLabel *>(QStringLiteral("ErrorsList"))->text();
        // The failing company is number saved + 1 and the heading takes row 1, which gives row
        // saved + 2: row 3 when one was saved, row 193 when 191 were.
        QVERIFY2(listed.contains(QStringLiteral("• الصف %1: رقم الموبايل غير صالح").arg(saved + 2)),
                 qPrintable(listed));
        QVERIFY(!labelsOf(errors).contains(QStringLiteral("لم يتم حفظ أي بيانات")));
        // Sending stops at the refusal: 2 requests for 3 rows, or 192 for 1500.
        QCOMPARE(countRequests(server, QStringLiteral("POST"), QStringLiteral("/api/clients")), saved + 1);
        // No letter of the wrapped lead is cut at the label's edges.
        QVERIFY(QTest::qWaitForWindowExposed(errors));
        const QImage shot = lead->grab().toImage();
        // The middle of the bottom line is taken as plain background. In the two outermost
        // columns, a pixel more than 40 grey levels darker counts as ink: with a background of
        // 250, anything below 210 fails.
        const QRgb background = shot.pixel(shot.width() / 2, shot.height() - 1);
        for (int x : {0, shot.width() - 1})
            for (int y = 0; y < shot.height(); ++y)
                QVERIFY2(qGray(shot.pixel(x, y)) >= qGray(background) - 40,
                         qPrintable(QStringLiteral("ink at x=%1 y=%2").arg(x).arg(y)));
    }

    void templateIsWrittenAndOfferedToOpen()
    {
        RegistersSession s;
        auto *page = s.open<PublishingSuppliersPage>();
        QVERIFY(page);
        clickThroughWindow(page->templateButton());
        // The path follows a left-to-right mark, so that it reads as written, its first slash
        // at the left.
        const QString lead = QStringLiteral("تم تحميل النموذج بنجاح في: \u200E");
        QTRY_VERIFY2(snackText(page).startsWith(lead), qPrintable(snackText(page)));
        // The lead includes the direction mark, so what remains is the bare path and can be looked
        // up on disk.
        const QString path = snackText(page).mid(lead.size());
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("clients_import_template.xlsx"));
        SnackBar *bar = SnackBar::current(page);
        // An empty answer means the path reads in the right order, so the comparison is with an
        // empty string.
        QCOMPARE(TestSupport::readsLeftToRight(bar->text(), path, bar->font()), QString());
        QCOMPARE(bar->actionButton()->text(), QStringLiteral("فتح"));
        QCOMPARE(bar->durationMs(), 0); // stays until dismissed
        QVERIFY(page->templateButton()->isEnabled());
    }

    void printsTheListAsShownUnderItsJobName()
    {
        RegistersSession s;
        RecordingPrintService printer;
        // The instance is shared by the whole program, so the recorder goes in before the print
        // button is clicked.
        PrintService::setInstance(&printer);
        await(ApiService::addClient(party(QStringLiteral("مطبعة الأمل"), true)));
        auto *page = s.open<PublishingSuppliersPage>();
        QVERIFY(page);
        clickThroughWindow(page->printButton());
        QTRY_COMPARE(printer.printed.size(), 1);
        // Taken out as soon as the job is recorded, because the recorder is a local object and the
        // shared pointer must not outlive it.
        PrintService::setInstance(nullptr);
        QCOMPARE(printer.printed.at(0).name, QStringLiteral("publishing_suppliers_report"));
        // Both the page's text and the expected words go through compact, so they are compared in
        // the same form.
        const QString text = TestSupport::compact(TestSupport::PdfReader(printer.printed.at(0).bytes).allText());
        QVERIFY(text.contains(TestSupport::compact(QStringLiteral("تقرير موردي النشر"))));
        QVERIFY(text.contains(TestSupport::compact(QStringLiteral("مطبعة الأمل"))));
        QTRY_VERIFY(page->printButton()->isEnabled());
    }
};

// Registers the class with the test runner. As Q_OBJECT is used in a source file rather than a
// header, the generated .moc must be included after the class.
PUBLISHING_TEST(PartyRegistersTest)

#include "party_registers_test.moc"
