// The client's own operations against the project's server, started in-process: what the
// server answers must pass the client's strict readers, and its side effects must show.
#include "models/packing_list_model.h"
#include "models/printing_settings_model.h"
#include "models/publishing_quotation_model.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "services/user_accounts_api.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/local_server.h"
#include "support/record_builders.h"
#include "support/test_registry.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace TestSupport;
namespace Records = TestSupport::Records;

namespace {
// Ids are made on the client, before a record is sent, so the test can refer to a record without
// reading it back first.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// Each test starts with an empty server and a client pointed at it but not logged in. The tests
// log in themselves, which lets one of them check what happens without a login.
class EndToEndTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalServer> server;
    // Declared after the server so that it is also destroyed before it.
    std::unique_ptr<ClientSandbox> sandbox;

private slots:
    void init()
    {
        server = std::make_unique<LocalServer>();
        sandbox = std::make_unique<ClientSandbox>();
        // The origin alone saved: the client adds "/api".
        Preferences::instance().setString("server_url", server->origin());
        // Must follow the saving of the address; the comparison below proves that the session took
        // it up.
        await(ApiSession::init());
        QCOMPARE(ApiSession::baseUrl(), server->apiBase());
    }

    // The client side is taken down first, while the server it is connected to still exists.
    void cleanup()
    {
        sandbox.reset();
        server.reset();
    }

    // Follows one sale through its side effects and back: stock falls, a movement appears on the
    // client's account and the next number moves on; deleting the invoice then undoes the stock
    // change and the movement.
    void saleReducesStockAndWritesTheClientMovement()
    {
        const AppUser admin = await(ApiSession::login(LocalServer::adminUsername(), LocalServer::adminPassword()));
        QVERIFY(admin.isAdmin());
        QCOMPARE(admin.password, QString());
        // Logging in also settles which database the session works with, here the one the local
        // server offers.
        QCOMPARE(ApiSession::currentDatabase(), std::optional<QString>(LocalServer::databaseName()));

        const BookCategory category{newId(), QStringLiteral("روايات")};
        await(ApiService::addCategory(category));
        QCOMPARE(await(ApiService::getCategories()), QList<BookCategory>{category});

        // A book of that category and stock, as the catalogue screens save it.
        PublishingBook book = Records::book(newId(), QStringLiteral("بين القصرين"));
        book.categoryId = category.id;
        book.isbn = "978-977";
        book.quantity = 10;
        await(ApiService::saveBook(book));
        PublishingClient client;
        client.id = newId();
        client.companyName = QStringLiteral("مكتبة الشروق");
        await(ApiService::addClient(client));

        // The total of 450 has to agree with the single line below, 3 copies at 150.
        auto invoice = Records::documentHeader<PublishingSalesInvoice>(newId(), "2025-03-01 11:15", 450);
        // Asking for a number does not use it up by itself: an empty server offers 1, and 2 comes
        // only after this invoice has been saved.
        invoice.number = await(ApiService::getNextSalesInvoiceNumber());
        QCOMPARE(invoice.number, 1);
        invoice.partyId = client.id;
        invoice.partyName = client.companyName;
        invoice.paymentSource = "treasury";
        // Header and lines are handed over separately, so the invoice's own items are not filled
        // in here.
        const QList<PublishingSaleItem> lines{Records::saleLine(newId(), book.id, 3, 150)};
        await(ApiService::saveSalesInvoice(invoice, lines));

        const QList<PublishingBook> books = await(ApiService::getBooks());
        QCOMPARE(books.size(), 1);
        // A copy of the whole book with only the stock changed, 10 − 3 = 7, so the comparison also
        // fails if the sale touched any other field.
        PublishingBook expected = book;
        expected.quantity = 7;
        QCOMPARE(books.first(), expected);

        const QList<PublishingTransaction> movements = await(ApiService::getClientTransactions());
        QCOMPARE(movements.size(), 1);
        // The movement carries the invoice's own id, which ties the two together.
        QCOMPARE(movements.first().id, invoice.id);
        QCOMPARE(movements.first().clientId, client.id);
        QCOMPARE(movements.first().type, QStringLiteral("فاتورة مبيعات"));
        QCOMPARE(movements.first().amount, 450.0);
        // The sale is on the client's account: naming a payment source does not by itself make it
        // a cash sale.
        QCOMPARE(movements.first().isCash, false);

        // What comes back reads exactly as the sent maps read.
        const PublishingSalesInvoice stored = PublishingSalesInvoice::fromMap(invoice.toMap(), lines);
        // The expected invoice went through toMap and fromMap with its lines, so both sides of
        // this comparison have been through the same reading.
        QCOMPARE(await(ApiService::getSalesInvoices()), QList<PublishingSalesInvoice>{stored});
        QCOMPARE(await(ApiService::getNextSalesInvoiceNumber()), 2);

        // Deleting puts the 3 copies back, from 7 to 10, and removes the movement with the
        // invoice.
        await(ApiService::deleteSalesInvoice(invoice.id));
        QCOMPARE(await(ApiService::getBooks()).first().quantity, 10);
        QVERIFY(await(ApiService::getClientTransactions()).isEmpty());
    }

    // A single chain on one server, where each step leaves what later ones use: the supplier sells
    // a new title, the title's book is returned, sold and quoted, and the walk-in sale gets a
    // packing list. Reordering the steps changes the stock figures and the numbers expected
    // further down.
    void everyReaderTakesTheServersAnswers()
    {
        await(ApiSession::login(LocalServer::adminUsername(), LocalServer::adminPassword()));
        PublishingClient supplier;
        supplier.id = newId();
        supplier.companyName = QStringLiteral("مطبعة النور");
        supplier.isSupplier = true;
        await(ApiService::addClient(supplier));
        // The flag splits the list in two: true gives suppliers alone, so the same record must be
        // absent from the answer to false.
        QCOMPARE(await(ApiService::getClients(true)), QList<PublishingClient>{supplier});
        QVERIFY(await(ApiService::getClients(false)).isEmpty());

        // A purchase of a title not yet in the catalogue makes the book on the server.
        PublishingPurchaseItem newTitle;
        // No bookId is set on this line, which is what makes it a title the catalogue lacks. The
        // name, author, year and selling price are there for the server to make the book from.
        newTitle.id = newId();
        newTitle.bookName = QStringLiteral("رواية جديدة");
        newTitle.authorName = QStringLiteral("كاتبة");
        newTitle.quantity = 20;
        // What the supplier is paid per copy: 20 × 40 = 800, the total of both the line and the
        // invoice.
        newTitle.price = 40;
        newTitle.total = 800;
        newTitle.publicationYear = "2025";
        newTitle.sellingPrice = 75;
        PublishingPurchaseInvoice purchase;
        purchase.id = newId();
        purchase.number = await(ApiService::getNextPurchaseInvoiceNumber());
        purchase.date = "2025-03-02 09:00";
        purchase.partyId = supplier.id;
        purchase.partyName = supplier.companyName;
        purchase.total = 800;
        purchase.netTotal = 800;
        purchase.paymentSource = "bank";
        await(ApiService::savePurchaseInvoice(purchase, {newTitle}));

        const QList<PublishingBook> books = await(ApiService::getBooks());
        QCOMPARE(books.size(), 1);
        QCOMPARE(books.first().bookName, newTitle.bookName);
        QCOMPARE(books.first().publicationYear, QStringLiteral("2025"));
        // The line's two prices go to different fields of the book: the selling price of 75
        // becomes its price, and the 40 paid becomes its cost.
        QCOMPARE(books.first().price, 75.0);
        QCOMPARE(books.first().cost, 40.0);
        QCOMPARE(books.first().quantity, 20);
        const QList<PublishingPurchaseInvoice> purchases = await(ApiService::getPurchaseInvoices());
        QCOMPARE(purchases.size(), 1);
        // The server writes the new book's id back into the purchase line that was sent without
        // one.
        QCOMPARE(purchases.first().items.first().bookId, std::optional<QString>(books.first().id));
        const QString bookId = books.first().id;

        PublishingPurchaseReturn purchaseReturn;
        purchaseReturn.id = newId();
        purchaseReturn.number = await(ApiService::getNextPurchaseReturnNumber());
        purchaseReturn.date = "2025-03-03 10:00";
        purchaseReturn.partyId = supplier.id;
        // Two of the 20 copies go back at the purchase price: 2 × 40 = 80.
        purchaseReturn.total = 80;
        purchaseReturn.netTotal = 80;
        PublishingPurchaseReturnItem returned;
        returned.id = newId();
        returned.bookId = bookId;
        returned.bookName = newTitle.bookName;
        returned.quantity = 2;
        returned.price = 40;
        returned.total = 80;
        await(ApiService::savePurchaseReturn(purchaseReturn, {returned}));
        // The lines were sent beside the header, so they are added to the local record only now,
        // to make it equal to the stored one as a whole.
        purchaseReturn.items = {returned};
        QCOMPARE(await(ApiService::getPurchaseReturns()), QList<PublishingPurchaseReturn>{purchaseReturn});

        PublishingSalesReturn salesReturn;
        salesReturn.id = newId();
        salesReturn.number = await(ApiService::getNextSalesReturnNumber());
        salesReturn.date = "2025-03-04 10:00";
        // One copy comes back at the selling price of 75, not at the cost of 40. No client is
        // named on this return.
        salesReturn.total = 75;
        salesReturn.netTotal = 75;
        PublishingReturnItem back;
        back.id = newId();
        back.bookId = bookId;
        back.bookName = newTitle.bookName;
        back.quantity = 1;
        back.price = 75;
        back.total = 75;
        await(ApiService::saveSalesReturn(salesReturn, {back}));
        salesReturn.items = {back};
        QCOMPARE(await(ApiService::getSalesReturns()), QList<PublishingSalesReturn>{salesReturn});
        // A purchase return takes copies out of stock and a sales return puts them back, so 20 − 2
        // + 1 = 19.
        QCOMPARE(await(ApiService::getBooks()).first().quantity, 20 - 2 + 1);

        // A walk-in sale shows in the register.
        PublishingSalesInvoice walkIn;
        walkIn.id = newId();
        // Written out rather than asked for, as no sales invoice has been saved on this server
        // yet.
        walkIn.number = 1;
        walkIn.date = "2025-03-05 12:00";
        walkIn.total = 75;
        walkIn.netTotal = 75;
        // A cash sale without a client id: the buyer is known only by the name and phone on the
        // invoice, and those are what the register must show.
        walkIn.isCash = true;
        walkIn.paymentSource = "treasury";
        walkIn.buyerName = QStringLiteral("زائر المعرض");
        walkIn.buyerPhone = "0100";
        await(ApiService::saveSalesInvoice(walkIn, {Records::saleLine(newId(), bookId, 1, 75)}));
        // The trailing underscore is needed because register is a reserved word in C++.
        const QList<QJsonObject> register_ = await(ApiService::getPublicSalesRegister());
        QCOMPARE(register_.size(), 1);
        QCOMPARE(register_.first().value("invoiceId").toString(), walkIn.id);
        QCOMPARE(register_.first().value("buyerName").toString(), *walkIn.buyerName);
        QCOMPARE(register_.first().value("invoiceTotal").toDouble(), 75.0);

        // Quotations and packing lists come back as the maps that were sent.
        PublishingQuotation quotation;
        quotation.id = newId();
        quotation.number = await(ApiService::getNextQuotationNumber());
        quotation.date = "2025-03-06";
        quotation.total = 150;
        quotation.netTotal = 150;
        PublishingQuotationItem quoted;
        quoted.id = newId();
        quoted.bookId = bookId;
        quoted.bookName = newTitle.bookName;
        quoted.quantity = 2;
        quoted.price = 75;
        quoted.total = 150;
        await(ApiService::saveQuotation(quotation.toJson(), {quoted.toJson(quotation.id)}));
        // Can only follow the save, as it refers to the stored quotation by its id. The local
        // record is left as it was, so the flag has to be read from the server's answer.
        await(ApiService::markQuotationAsConverted(quotation.id));
        const QList<QJsonObject> quotations = await(ApiService::getQuotations());
        QCOMPARE(quotations.size(), 1);
        // The lines are passed as an empty list because only the header's flag matters here; it is
        // a number, 1, not a bool.
        QCOMPARE(PublishingQuotation::fromMap(quotations.first(), {}).isConverted, 1);

        PackingList packing;
        packing.id = newId();
        packing.number = await(ApiService::getNextPackingNumber());
        packing.date = "2025-03-06";
        // The packing list points at the walk-in sale by three fields together: the type, the id
        // and the number.
        packing.invoiceType = "sales";
        packing.invoiceId = walkIn.id;
        packing.invoiceNumber = walkIn.number;
        // JSON carried as plain text, with an Arabic key. It must come back character for
        // character, since it is compared as a string below.
        packing.config = QStringLiteral(R"({"السنة":true})");
        PackingListItem parcel;
        parcel.id = newId();
        parcel.bookId = bookId;
        parcel.bookName = newTitle.bookName;
        parcel.quantity = 1;
        parcel.parcelNumber = "1";
        await(ApiService::savePackingList(packing.toJson(), {parcel.toJson(packing.id)}));
        const QList<QJsonObject> packings = await(ApiService::getPackingLists());
        QCOMPARE(packings.size(), 1);
        QCOMPARE(packings.first().value("config").toString(), packing.config);
        // The parcel is handed to fromMap by hand, so this compares the header fields as the
        // server returned them, not the stored lines.
        QCOMPARE(PackingList::fromMap(packings.first(), {parcel}),
                 (PackingList{{packing.id, packing.number, packing.date, std::nullopt, packing.partyName},
                              packing.invoiceType,
                              packing.invoiceId,
                              packing.invoiceNumber,
                              {parcel},
                              packing.config}));

        // Users: the list never carries a password, and the list's record passed back keeps it.
        AppUser editor;
        editor.id = newId();
        editor.username = "sara";
        editor.password = "pw-1";
        editor.displayName = QStringLiteral("سارة");
        editor.role = "editor";
        editor.isActive = true;
        editor.permissions = {"view_bank", "edit_invoices"};
        await(UserAccountsApi::addUser(editor));
        const QList<AppUser> users = await(UserAccountsApi::getUsers());
        // The administrator who is logged in and the editor just added.
        QCOMPARE(users.size(), 2);
        for (const AppUser &u : users)
            QCOMPARE(u.password, QString());
        // Relies on the new user being listed after the administrator.
        AppUser listed = users.last();
        QCOMPARE(listed.permissions, editor.permissions);
        // The listed record has no password in it, yet the update must not wipe the stored one;
        // the login further down proves that. The new permission list replaces the old one, so
        // edit_invoices is dropped.
        await(UserAccountsApi::updateUser(listed.copyWith({"view_bank"})));

        // Company profile, login configuration and logo.
        await(ApiService::saveSettings(JsonWrite::Object{{"company_name", QStringLiteral("دار النشر")},
                                                         {"address", "x"},
                                                         {"phone", "y"},
                                                         {"email", "z"}}));
        const QJsonObject settings = await(ApiService::getSettings());
        QCOMPARE(settings.value("company_name").toString(), QStringLiteral("دار النشر"));
        PrintingSettings::fromMap(settings); // throws when "createdAt" or a cost is unreadable
        const QJsonObject config = await(ApiService::getAppConfig());
        QCOMPARE(config.value("username").toString(), LocalServer::adminUsername());
        // The configuration is sent back just as it was read, so the server must accept its own
        // answer as input.
        await(ApiService::saveAppConfig(JsonWrite::Object::of(config)));
        await(ApiService::saveCompanyLogo("iVBORw0KGgo="));
        QCOMPARE(await(ApiService::getCompanyLogo()), std::optional<QString>("iVBORw0KGgo="));
        // Saving an empty text removes the logo: the next read gives nullopt, not an empty string.
        await(ApiService::saveCompanyLogo(""));
        QCOMPARE(await(ApiService::getCompanyLogo()), std::nullopt);
        // Notes were never written here, so this checks that the reader takes an empty list.
        QVERIFY(await(ApiService::getNotes()).isEmpty());

        // The editor, logged in, works with the permissions kept.
        await(ApiSession::logout());
        // The original password still works after an update that did not carry it.
        const AppUser sara = await(ApiSession::login("sara", "pw-1"));
        // Only the permission kept by the update is left of the two the user was created with.
        QCOMPARE(sara.permissions, QStringList{"view_bank"});
    }

    // Each refusal must arrive through await as an ApiException. QFAIL stands right after the call
    // in each try block, so a request that goes through by mistake fails the test instead of
    // slipping past the catch.
    void refusalsReachTheClientAsReadableArabic()
    {
        try {
            await(ApiSession::login(LocalServer::adminUsername(), "wrong"));
            QFAIL("the login should be refused");
        } catch (const ApiException &error) {
            // displayText() is what the user sees, with its English prefix in front of the
            // server's sentence; message(), used below, gives the sentence alone.
            QCOMPARE(error.displayText(),
                     QStringLiteral("Exception: Login failed: اسم المستخدم أو كلمة المرور غير صحيحة"));
        }
        // A refused login must leave no token behind, and the next step relies on that to make its
        // request without one.
        QVERIFY(!ApiSession::token());
        try {
            await(ApiService::getBooks());
            QFAIL("reads need a login");
        } catch (const ApiException &error) {
            // The server's own words, not "Failed to load books".
            QCOMPARE(error.message(), QStringLiteral("يجب تسجيل الدخول أولاً"));
        }
        await(ApiSession::login(LocalServer::adminUsername(), LocalServer::adminPassword()));
        const PublishingBook saved = Records::book("b-1", "x");
        await(ApiService::saveBook(saved));
        // The same book again under its id is the save already done; another is refused.
        await(ApiService::saveBook(saved));
        // Saving the identical book twice raised no error and made no second record, so a client
        // may repeat a save whose answer it did not receive.
        QCOMPARE(await(ApiService::getBooks()).size(), 1);
        try {
            PublishingBook other = saved;
            // One changed field is enough: the id is the same but the content differs, so the
            // server must refuse it rather than overwrite the saved book.
            other.bookName = "y";
            await(ApiService::saveBook(other));
            QFAIL("an id is saved once");
        } catch (const ApiException &error) {
            QCOMPARE(error.message(), QStringLiteral("يوجد سجل محفوظ بنفس المعرف"));
        }
    }
};

PUBLISHING_TEST(EndToEndTest)
#include "end_to_end_test.moc"
