/*
 * Replaces the client's shared preferences and secret store for a test, and builds sample records
 * with fixed values. connectTo installs both and then runs ApiService::init; disconnect takes both
 * out again, so a test pairs the two calls and keeps the temporary directory alive between them.
 * The record builders touch no shared state and give the same values on each call. Their ids refer
 * to one another: the sales return names invoice inv-1, number 17, and its line names book b-1.
 */
#pragma once
// Shared set-up of the resource operation tests: the client pointed at a scripted server
// with a token held, through the same start-up the program runs, and sample records.
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "services/api_service.h"
#include "support/await.h"
#include "support/scripted_server.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <memory>

namespace ApiServiceFixture {

inline const QString token = QStringLiteral("header.payload.signature");

// Temporary preferences and secret store; the base address becomes the server's "/api".
inline void connectTo(const TestSupport::ScriptedServer &server, const QTemporaryDir &dir)
{
    // Must come first, so that the address set on the next line lands in this temporary file and
    // not in whatever was installed before. The address and the token both have to be stored
    // before init runs at the end.
    Preferences::install(std::make_unique<Preferences>(dir.filePath("preferences.ini")));
    Preferences::instance().setString("server_url", server.origin());
    auto secrets = std::make_shared<MemorySecretStore>();
    TestSupport::await(secrets->write("auth_token", token));
    SecretStore::install(secrets);
    TestSupport::await(ApiService::init());
}

// Clears the two installed objects only; nothing here reverses ApiService::init.
inline void disconnect()
{
    Preferences::install(nullptr);
    SecretStore::install(nullptr);
}

// Runs an operation and drops its result.
template <typename T>
QCoro::Task<void> discard(QCoro::Task<T> task)
{
    // The task is a by-value parameter, so it lives in this coroutine's frame while suspended. An
    // exception from the operation passes through to the awaiting caller.
    co_await std::move(task);
}

inline QJsonObject objectOf(const QByteArray &body)
{
    // A body that doesn't parse, or that holds an array, gives an empty object and no error.
    return QJsonDocument::fromJson(body).object();
}

inline QJsonValue jsonOf(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isArray()) return document.array();
    if (document.isObject()) return document.object();
    // Reached when the body doesn't parse. Undefined keeps that case apart from an empty array or
    // object.
    return QJsonValue(QJsonValue::Undefined);
}

inline PublishingBook sampleBook()
{
    PublishingBook book;
    book.id = "b-1";
    book.categoryId = "c-1";
    book.categoryName = QStringLiteral("روايات");
    book.bookName = QStringLiteral("الطريق");
    book.authorName = QStringLiteral("كاتب");
    book.publicationYear = "2024";
    book.price = 120;
    book.cost = 80;
    book.quantity = 5;
    return book;
}

inline PublishingClient sampleClient()
{
    PublishingClient client;
    client.id = "cl-1";
    client.companyName = QStringLiteral("مكتبة النور");
    client.managerName = QStringLiteral("أحمد");
    client.mobile1 = "01000000000";
    client.isWhatsApp1 = true;
    return client;
}

inline HouseTransaction sampleHouseTransaction()
{
    HouseTransaction movement;
    movement.id = "h-1";
    movement.type = QStringLiteral("إيراد");
    movement.amount = 250;
    movement.date = "2025-01-02 10:30";
    movement.description = QStringLiteral("بيع نقدي");
    movement.clientName = QStringLiteral("زائر");
    return movement;
}

inline Account sampleAccount()
{
    Account account;
    account.id = "acc-1";
    account.code = "1101";
    account.name = QStringLiteral("الصندوق");
    account.type = AccountType::asset;
    account.parentId = "acc-0";
    return account;
}

inline PublishingSaleItem saleLine(const QString &id, const QString &bookId, int quantity, double price)
{
    PublishingSaleItem line;
    line.id = id;
    line.bookId = bookId;
    line.bookName = "Book " + bookId;
    line.quantity = quantity;
    line.price = price;
    // No discount enters the total: 2 copies at 100 give 200.
    line.total = quantity * price;
    line.cost = 10;
    return line;
}

inline PublishingSalesInvoice sampleInvoice()
{
    PublishingSalesInvoice invoice;
    invoice.id = "inv-1";
    invoice.invoiceNumber = 17;
    invoice.date = "2025-01-02 10:30";
    invoice.clientId = "cl-1";
    invoice.total = 300;
    invoice.netTotal = 300;
    invoice.isCash = true;
    invoice.paymentSource = "treasury";
    return invoice;
}

inline PublishingSalesReturn sampleSalesReturn()
{
    PublishingSalesReturn salesReturn;
    salesReturn.id = "sr-1";
    salesReturn.returnNumber = 4;
    salesReturn.originalInvoiceId = "inv-1";
    salesReturn.originalInvoiceNumber = 17;
    salesReturn.date = "2025-01-03 09:00";
    salesReturn.total = 100;
    salesReturn.netTotal = 100;
    salesReturn.paymentSource = "bank";
    return salesReturn;
}

// One copy at 100 makes up the whole total of sampleSalesReturn.
inline PublishingReturnItem returnLine(const QString &id)
{
    PublishingReturnItem line;
    line.id = id;
    line.bookId = "b-1";
    line.bookName = "Book";
    line.quantity = 1;
    line.price = 100;
    line.total = 100;
    return line;
}

inline PublishingPurchaseInvoice samplePurchaseInvoice()
{
    PublishingPurchaseInvoice invoice;
    invoice.id = "pi-1";
    invoice.invoiceNumber = 9;
    invoice.date = "2025-01-04 12:00";
    invoice.total = 500;
    invoice.netTotal = 500;
    return invoice;
}

// 10 copies at 50 give the 500 that samplePurchaseInvoice carries.
inline PublishingPurchaseItem purchaseLine(const QString &id)
{
    PublishingPurchaseItem line;
    line.id = id;
    line.bookId = "b-2";
    line.bookName = "Book 2";
    line.quantity = 10;
    line.price = 50;
    line.total = 500;
    return line;
}

inline PublishingPurchaseReturn samplePurchaseReturn()
{
    PublishingPurchaseReturn purchaseReturn;
    purchaseReturn.id = "pr-1";
    purchaseReturn.returnNumber = 2;
    purchaseReturn.date = "2025-01-05 08:15";
    purchaseReturn.total = 50;
    purchaseReturn.netTotal = 50;
    return purchaseReturn;
}

// One copy at 50 matches the total of samplePurchaseReturn.
inline PublishingPurchaseReturnItem purchaseReturnLine(const QString &id)
{
    PublishingPurchaseReturnItem line;
    line.id = id;
    line.bookId = "b-2";
    line.bookName = "Book 2";
    line.quantity = 1;
    line.price = 50;
    line.total = 50;
    return line;
}

} // namespace ApiServiceFixture
