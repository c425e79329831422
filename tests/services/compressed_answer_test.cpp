// A long list reaches the client gzip-compressed. Unpacked it is far larger than what it
// took on the wire (a list of repeated records packs a hundred to one), so the network
// layer's guard against "decompression bombs" must not cut our own server's answers: the
// list arrives whole. And a compressed body that is cut short or damaged is a failure with
// an Arabic text, never a short or empty list.
#include "models/app_user.h"
#include "models/publishing_book_model.h"
#include "services/api_service.h"
#include "services/error_text.h"
#include "services/user_accounts_api.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QTest>
#include <functional>

using namespace TestSupport;

namespace {
// Records repeated to `bytes` of JSON and one distinct record last, so that a list cut
// anywhere shows.
QByteArray repeatedList(const QByteArray &record, const QByteArray &last, qsizetype bytes)
{
    QByteArray list;
    list.reserve(bytes + record.size() + last.size() + 2);
    list.append('[');
    while (list.size() < bytes)
        list.append(record).append(',');
    list.append(last).append(']');
    return list;
}

constexpr qsizetype kListBytes = 20 * 1024 * 1024;

// The gzip form of the list as sent: whole, cut short, or with bytes in its middle damaged.
QByteArray sentBody(const QByteArray &list, const QString &damage)
{
    QByteArray packed = gzip(list);
    if (damage == QLatin1String("truncated")) packed.truncate(packed.size() / 2);
    if (damage == QLatin1String("corrupted"))
        for (qsizetype i = packed.size() / 2; i < packed.size() / 2 + 64; ++i)
            packed[i] = char(~packed[i]);
    return packed;
}

// A list read through the client: its length and last record's text, or the failure.
struct Outcome
{
    qsizetype count = -1;
    QString last;
    std::optional<QString> failure;
};

Outcome readList(const std::function<QCoro::Task<QPair<qsizetype, QString>>()> &read)
{
    Outcome outcome;
    try {
        const QPair<qsizetype, QString> got = await(read(), 60000);
        outcome.count = got.first;
        outcome.last = got.second;
    } catch (const AppException &e) {
        outcome.failure = errorText(e);
    }
    return outcome;
}

bool hasLatinLetter(const QString &text)
{
    for (const QChar c : text)
        if (c.isLetter() && c.script() == QChar::Script_Latin) return true;
    return false;
}
} // namespace

class CompressedAnswerTest : public QObject
{
    Q_OBJECT
private slots:
    void largeCompressedListsArriveWholeOrFail_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("damage");
        // Categories are read while they arrive (a list stream), users from the whole answer.
        for (const char *route : {"categories", "users"})
            for (const char *damage : {"none", "truncated", "corrupted"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(route, damage))) << route << damage;
    }
    void largeCompressedListsArriveWholeOrFail()
    {
        QFETCH(QString, route);
        QFETCH(QString, damage);
        ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase(), "head.payload.sig");

        const bool categories = route == QLatin1String("categories");
        const QByteArray record = categories ? QByteArray(R"({"id":"c1","name":"تصنيف مكرر"})")
                                             : QByteArray(R"({"id":"u1","username":"reader","role":"editor"})");
        const QByteArray last = categories ? QByteArray(R"({"id":"c2","name":"الأخير"})")
                                           : QByteArray(R"({"id":"u2","username":"last","role":"editor"})");
        const QByteArray list = repeatedList(record, last, kListBytes);
        const qsizetype expected = list.count(categories ? "\"id\":\"c" : "\"id\":\"u");
        ScriptedResponse answer;
        answer.body = sentBody(list, damage);
        answer.contentType = "application/json; charset=utf-8";
        answer.contentEncoding = "gzip";
        server.script("GET", categories ? "/api/books/categories" : "/api/users", answer);

        const Outcome outcome = readList([categories]() -> QCoro::Task<QPair<qsizetype, QString>> {
            if (categories) {
                const QList<BookCategory> got = co_await ApiService::getCategories();
                co_return qMakePair(got.size(), got.isEmpty() ? QString() : got.last().name);
            }
            const QList<AppUser> got = co_await UserAccountsApi::getUsers();
            co_return qMakePair(got.size(), got.isEmpty() ? QString() : got.last().username);
        });
        // The request asked for compressed answers and got one.
        QVERIFY(server.lastRequest().header("Accept-Encoding").contains(QStringLiteral("gzip")));
        if (damage == QLatin1String("none")) {
            QVERIFY2(!outcome.failure, qPrintable(outcome.failure.value_or(QString())));
            QCOMPARE(outcome.count, expected);
            QCOMPARE(outcome.last, categories ? QStringLiteral("الأخير") : QStringLiteral("last"));
            return;
        }
        QVERIFY2(outcome.failure, qPrintable(QStringLiteral("read %1 records").arg(outcome.count)));
        QVERIFY2(!outcome.failure->isEmpty() && !hasLatinLetter(*outcome.failure), qPrintable(*outcome.failure));
    }
};

PUBLISHING_TEST(CompressedAnswerTest)
#include "compressed_answer_test.moc"
