/*
 * Fills an empty publishing business with linked records in one fixed order. Categories and
 * clients go in first, then books, then purchases, sales, returns, a quotation and a packing list,
 * and last the money movements, staff and a second user. Later records are built from the ids,
 * names and numbers of earlier local objects, so a return or packing list points at an invoice
 * already sent. Each write is awaited before the next one starts. Ids and dates are fixed, all
 * documents falling in March 2025, so each run sends the same data.
 */
#include "sweep/sweep_seed.h"

#include "models/accounting_models.h"
#include "models/app_user.h"
#include "models/employee_models.h"
#include "models/journal_entry.h"
#include "models/packing_list_model.h"
#include "models/publishing_quotation_model.h"
#include "providers/publishing_provider.h"
#include "services/api_service.h"
#include "services/user_accounts_api.h"
#include "support/await.h"
#include "support/record_builders.h"

#include <QJsonObject>

namespace Sweep {

using TestSupport::await;
namespace Records = TestSupport::Records;

// The store is dereferenced for the bank movement, so it must not be null; the other writes do not
// use it. Ids are literals, so a second run against the same data would send the same ids again.
void seedBusiness(PublishingProvider *store)
{
    await(ApiService::addCategory(BookCategory{QStringLiteral("c-1"), QStringLiteral("روايات")}));
    await(ApiService::addCategory(BookCategory{QStringLiteral("c-2"), QStringLiteral("شعر")}));
    // The last argument is true for the supplier alone and false for the three buyers, which is
    // how the one record type serves both sides.
    const PublishingClient supplier = Records::fullClient(QStringLiteral("sup-1"), QStringLiteral("مطبعة الأمل"), true);
    const PublishingClient client = Records::fullClient(QStringLiteral("cl-1"), QStringLiteral("مكتبة النور"), false);
    const PublishingClient other =
        Records::fullClient(QStringLiteral("cl-2"), QStringLiteral("دار الشروق للتوزيع"), false);
    const PublishingClient walkIn = Records::fullClient(QStringLiteral("cl-cash"), QStringLiteral("عميل نقدى"), false);
    for (const PublishingClient &p : {supplier, client, other, walkIn})
        await(ApiService::addClient(p));
    // The category is given twice, by id and by name, and both must match a category added above:
    // "c-1" goes with the same name here as there.
    const PublishingBook road =
        Records::fullBook(QStringLiteral("b-1"), QStringLiteral("الطريق إلى الشمس"), QStringLiteral("نجيب الكاتب"),
                          QStringLiteral("c-1"), QStringLiteral("روايات"), 120, 80, QStringLiteral("9789770000011"));
    const PublishingBook poems =
        Records::fullBook(QStringLiteral("b-2"), QStringLiteral("ديوان النيل"), QStringLiteral("سعاد الشاعرة"),
                          QStringLiteral("c-2"), QStringLiteral("شعر"), 75, 40, QStringLiteral("9789770000028"));
    const PublishingBook night =
        Records::fullBook(QStringLiteral("b-3"), QStringLiteral("ليالي القاهرة"), QStringLiteral("نجيب الكاتب"),
                          QStringLiteral("c-1"), QStringLiteral("روايات"), 95, 60, QStringLiteral("9789770000035"));
    for (const PublishingBook &b : {road, poems, night})
        await(ApiService::saveBook(b));

    // Bought from the supplier, part of it sent back.
    QList<PublishingPurchaseItem> bought;
    // Summed from the lines as they are built, so the header's total cannot drift from its items
    // when a quantity or cost changes.
    double boughtTotal = 0;
    for (const PublishingBook &b : {road, poems}) {
        // The line id comes from the book id, giving "pl-b-1" and "pl-b-2". Purchase lines are
        // priced at the book's cost, unlike the sale lines below, which are built from the whole
        // book.
        auto item =
            Records::bookLine<PublishingPurchaseItem>(QStringLiteral("pl-") + b.id, b.id, b.bookName, 10, b.cost);
        item.authorName = b.authorName;
        boughtTotal += item.total;
        bought << item;
    }
    auto purchase =
        Records::documentHeader<PublishingPurchaseInvoice>("pi-1", "2025-03-02 09:00", boughtTotal, supplier);
    purchase.number = 1;
    await(ApiService::savePurchaseInvoice(purchase, bought));
    // Two of the ten copies bought go back, at the same cost they were bought for.
    const auto backLine =
        Records::bookLine<PublishingPurchaseReturnItem>(QStringLiteral("prl-1"), road.id, road.bookName, 2, road.cost);
    auto sentBack =
        Records::documentHeader<PublishingPurchaseReturn>("pr-1", "2025-03-04 10:00", backLine.total, supplier);
    sentBack.number = 1;
    // Id and number are both copied from the purchase, which ties the return to it. The purchase's
    // number has to be set before this point.
    sentBack.originalInvoiceId = purchase.id;
    sentBack.originalInvoiceNumber = purchase.number;
    await(ApiService::savePurchaseReturn(sentBack, {backLine}));

    // Sold on credit, in cash in dollars, and to a walk-in buyer; one sale partly returned.
    QList<PublishingSaleItem> sold{Records::bookLine<PublishingSaleItem>(QStringLiteral("sl-1"), road, 3),
                                   Records::bookLine<PublishingSaleItem>(QStringLiteral("sl-2"), poems, 2)};
    double soldTotal = 0;
    // Taken by reference, since the cost is written into the list that is saved and later packed.
    // The choice has two outcomes because only road and poems are sold here; a third book in the
    // list would wrongly get the cost of poems.
    for (PublishingSaleItem &l : sold) {
        l.cost = l.bookId == road.id ? road.cost : poems.cost;
        soldTotal += l.total;
    }
    auto credit = Records::documentHeader<PublishingSalesInvoice>("si-1", "2025-03-05 11:00", soldTotal, client);
    credit.number = 1;
    await(ApiService::saveSalesInvoice(credit, sold));

    PublishingSaleItem dollarLine = Records::bookLine<PublishingSaleItem>(QStringLiteral("sl-3"), night, 4);
    dollarLine.cost = night.cost;
    // The header starts from the line total in pounds, 380; the dollar figures are worked out
    // further down, once the currency and the rate are set.
    auto dollars = Records::documentHeader<PublishingSalesInvoice>("si-2", "2025-03-06 12:30", dollarLine.total, other);
    dollars.number = 2;
    dollars.currencyName = QStringLiteral("دولار");
    dollars.multiplyBy = 1;
    dollars.divideBy = 50;
    dollars.isCash = true;
    dollars.paymentSource = QStringLiteral("bank");
    // 4 × 95 = 380 pounds at 1/50: 2 dollars a copy, 8 in all, as the editor rounds them.
    dollars.items = {dollarLine};
    // Needs the rate and the items in place first. 95 / 50 = 1.9 is rounded to 2 a copy before
    // multiplying, so four copies make 8 and not the 7.6 that 380 / 50 would give.
    Records::workOutTotals(dollars);
    // The lines passed are the invoice's own, not dollarLine, so header and lines are saved as
    // they stand after the totals were worked out.
    await(ApiService::saveSalesInvoice(dollars, dollars.items));

    PublishingSaleItem walkInLine = Records::bookLine<PublishingSaleItem>(QStringLiteral("sl-4"), poems, 1);
    walkInLine.cost = poems.cost;
    auto walkInSale =
        Records::documentHeader<PublishingSalesInvoice>("si-3", "2025-03-07 16:45", walkInLine.total, walkIn);
    walkInSale.number = 3;
    // The client is the shared walk-in record, so the actual buyer's name and phone are kept on
    // the invoice itself.
    walkInSale.buyerName = QStringLiteral("حسن محمود");
    walkInSale.buyerPhone = QStringLiteral("01222222222");
    walkInSale.isCash = true;
    walkInSale.paymentSource = QStringLiteral("treasury");
    await(ApiService::saveSalesInvoice(walkInSale, {walkInLine}));

    // One of the three copies of road sold on the credit invoice comes back, leaving two with the
    // client.
    PublishingReturnItem returnLine = Records::bookLine<PublishingReturnItem>(QStringLiteral("srl-1"), road, 1);
    returnLine.cost = road.cost;
    auto returned =
        Records::documentHeader<PublishingSalesReturn>("sr-1", "2025-03-08 10:15", returnLine.total, client);
    returned.number = 1;
    returned.originalInvoiceId = credit.id;
    returned.originalInvoiceNumber = credit.number;
    await(ApiService::saveSalesReturn(returned, {returnLine}));

    PublishingQuotationItem quoteLine = Records::bookLine<PublishingQuotationItem>(QStringLiteral("ql-1"), night, 5);
    quoteLine.cost = night.cost;
    auto quote = Records::documentHeader<PublishingQuotation>("q-1", "2025-03-09 09:30", quoteLine.total, client);
    quote.number = 1;
    quote.items = {quoteLine};
    // A quotation is sent as JSON, header and lines apart; each line is given the quotation's id
    // to tie it to the header.
    await(ApiService::saveQuotation(quote.toJson(), {quoteLine.toJson(quote.id)}));

    PackingList packing;
    packing.id = QStringLiteral("pk-1");
    packing.number = 1;
    packing.date = QStringLiteral("2025-03-05 15:00");
    packing.invoiceType = QStringLiteral("sales");
    packing.invoiceId = credit.id;
    packing.invoiceNumber = credit.number;
    packing.partyName = client.companyName;
    QHash<QString, bool> columns;
    // Switches on each column the packing list knows, by asking for its keys, so a column added
    // there is covered here with no change.
    for (const QString &key : PackingList::configKeys())
        columns.insert(key, true);
    packing.config = PackingList::encodeConfig(columns);
    QList<JsonWrite::Object> packed;
    // Each sold line is packed in full: three copies of road in parcel 1 and two of poems in
    // parcel 2. The line is kept both as JSON for the request and as an object in packing.items,
    // which must be filled before packing.toJson() is called.
    for (const PublishingSaleItem &l : sold) {
        PackingListItem item;
        item.id = QStringLiteral("pkl-") + l.id;
        item.bookId = l.bookId;
        item.bookName = l.bookName;
        item.authorName = l.bookId == road.id ? road.authorName : poems.authorName;
        item.quantity = l.quantity;
        item.parcelNumber = l.bookId == road.id ? QStringLiteral("1") : QStringLiteral("2");
        packed << item.toJson(packing.id);
        packing.items << item;
    }
    await(ApiService::savePackingList(packing.toJson(), packed));

    // Money: the client pays into the treasury, an expense, a bank deposit.
    HouseTransaction paid;
    paid.id = QStringLiteral("h-1");
    paid.type = QStringLiteral("إيراد");
    paid.amount = 200;
    paid.date = QStringLiteral("2025-03-10 10:00");
    paid.description = QStringLiteral("دفعة من الحساب");
    // The client is named on this receipt only; the expense below belongs to no client. The two
    // movements together leave 150 in hand.
    paid.clientId = client.id;
    paid.clientName = client.companyName;
    await(ApiService::addHouseTransaction(paid));
    HouseTransaction spent;
    spent.id = QStringLiteral("h-2");
    spent.type = QStringLiteral("مصاريف");
    spent.amount = 50;
    spent.date = QStringLiteral("2025-03-11 13:00");
    spent.description = QStringLiteral("أدوات مكتبية");
    await(ApiService::addHouseTransaction(spent));
    // The one write that goes through the store and not through a static API call. Designated
    // initializers must follow the order in which the struct declares its members.
    await(store->addBankDirectTransaction(BankDirectTransaction{.accountIdentity = QStringLiteral("client"),
                                                                .amount = 300,
                                                                .clientId = client.id,
                                                                .date = QStringLiteral("2025-03-12 09:00"),
                                                                .isRevenue = true,
                                                                .statement = QStringLiteral("تحويل من العميل")}));

    // A manual journal entry: rent paid in cash.
    Account rent;
    rent.id = QStringLiteral("acc-rent");
    rent.code = QStringLiteral("6102");
    rent.name = QStringLiteral("الإيجار");
    rent.type = AccountType::expense;
    await(ApiService::addAccount(rent));
    // Builds one side of the entry; each call fills either debit or credit and passes 0 for the
    // other, under one shared memo.
    const auto entryLine = [](const QString &id, const QString &account, double debit, double credit) {
        return JournalItem{.id = id,
                           .accountId = account,
                           .debit = debit,
                           .credit = credit,
                           .memo = QStringLiteral("إيجار مارس")};
    };
    JournalEntry rentEntry{.id = QStringLiteral("je-1"),
                           .date = QStringLiteral("2025-03-13 12:00:00.000"),
                           .description = QStringLiteral("إيجار المكتب عن شهر مارس")};
    // The two lines balance, 500 against 500. Only the rent account is added here; "acc_cash" is
    // used by its id and has to exist already.
    rentEntry.items = {entryLine(QStringLiteral("jl-1"), rent.id, 500, 0),
                       entryLine(QStringLiteral("jl-2"), QStringLiteral("acc_cash"), 0, 500)};
    await(ApiService::addJournalEntry(rentEntry));

    // Staff: a monthly employee with an advance and a day off, a daily one.
    Employee clerk;
    clerk.id = QStringLiteral("e-1");
    clerk.name = QStringLiteral("ياسر عبد الرحمن");
    clerk.job = QStringLiteral("محاسب");
    clerk.phone = QStringLiteral("01033333333");
    clerk.address = QStringLiteral("الجيزة");
    clerk.hireDate = QDateTime(QDate(2020, 1, 5), QTime(9, 0));
    clerk.type = QStringLiteral("monthly");
    clerk.monthlySalary = 6000;
    clerk.dailyWage = 200;
    clerk.division = QStringLiteral("publishing");
    await(ApiService::addEmployee(clerk));
    // Copied from the clerk, so phone, address, hire date and division carry over; id, name, job,
    // type and pay have to be replaced.
    Employee packer = clerk;
    packer.id = QStringLiteral("e-2");
    packer.name = QStringLiteral("كريم سعيد");
    packer.job = QStringLiteral("عامل تعبئة");
    packer.type = QStringLiteral("daily");
    packer.monthlySalary = 0;
    packer.dailyWage = 150;
    await(ApiService::addEmployee(packer));
    EmployeeTransaction advance;
    advance.id = QStringLiteral("t-1");
    advance.employeeId = clerk.id;
    advance.type = QStringLiteral("سلفة");
    advance.amount = 500;
    advance.date = QDate(2025, 3, 3).startOfDay();
    advance.description = QStringLiteral("سلفة على الراتب");
    advance.division = QStringLiteral("publishing");
    await(ApiService::addEmployeeTransaction(clerk.id, advance));
    // One day for each employee: the comparison makes the packer present and the clerk absent. The
    // wage is copied into the record, 200 and 150, so the day carries its own figure. Both get the
    // same overtime and deduction, even the absent clerk.
    for (const Employee &e : {clerk, packer}) {
        Attendance day;
        day.id = QStringLiteral("a-") + e.id;
        day.employeeId = e.id;
        day.date = QDate(2025, 3, 4).startOfDay();
        day.isPresent = e.id == packer.id;
        day.dailyWageAtTime = e.dailyWage;
        day.overtime = 20;
        day.deduction = 10;
        day.division = QStringLiteral("publishing");
        await(ApiService::addAttendance(day));
    }

    // A second user for the user management screen.
    await(UserAccountsApi::addUser(AppUser(QStringLiteral("u-clerk"), QStringLiteral("clerk"),
                                           QStringLiteral("clerk-password-1"), QStringLiteral("أمين المخزن"),
                                           QStringLiteral("editor"), true, {QStringLiteral("view_warehouse")})));
}

// "clerk" has to match the user name seeded above, so renaming that user means changing it here
// too. "admin" is not added by seedBusiness.
QStringList seededLatinWords()
{
    // User names are typed in Latin letters; the rest of the seed is Arabic and digits.
    return {QStringLiteral("admin"), QStringLiteral("clerk")};
}

} // namespace Sweep
