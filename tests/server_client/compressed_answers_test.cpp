// Long lists reach a client on another machine gzip-compressed, in pieces compressed side by
// side and sent as they are done, one stream in all: the client's network layer must read
// that stream back to the very records that were saved.
#include "domain/document_math.h"
#include "gzip_stream.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/local_server.h"
#include "support/test_registry.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <algorithm>

using namespace TestSupport;

namespace {
// A coroutine, so the url and token are taken by value and live in its frame across the co_await.
// The encoding is written through a pointer, which must stay valid until the task has finished.
QCoro::Task<QByteArray> rawGzipAnswer(QString url, QByteArray token, QByteArray *encoding)
{
    // Declared before the reply so that it is destroyed after it. The manager is the reply's
    // parent, and going first it would delete a reply that the unique_ptr also owns.
    QNetworkAccessManager nam;
    // The braces matter: with parentheses this line would declare a function.
    QNetworkRequest request{QUrl(url)};
    // This manager knows nothing of the client's session, so the token has to be added by hand.
    request.setRawHeader("Authorization", "Bearer " + token);
    // Asked for by hand, the answer is handed over as it came, not unpacked.
    request.setRawHeader("Accept-Encoding", "gzip");
    // The co_await resumes once the reply has finished, so readAll() below gets the complete body.
    std::unique_ptr<QNetworkReply> reply(co_await nam.get(request));
    *encoding = reply->rawHeader("Content-Encoding");
    co_return reply->readAll();
}
} // namespace

class CompressedAnswersTest : public QObject
{
    Q_OBJECT

private slots:
    // Saves two long quotations, then reads the same list three ways: as raw gzip bytes unpacked
    // here, as JSON objects through the client's network layer, and as typed records. The first
    // two must be equal, and lines picked from the end and the middle must hold what was saved.
    void piecedGzipListsReadBackToTheSavedRecords()
    {
        // Both are locals, so the sandbox is destroyed before the server, however the test ends.
        LocalServer server(LocalServer::Answers::Compressed);
        ClientSandbox sandbox;
        sandbox.connect(server.origin());
        await(ApiSession::login(LocalServer::adminUsername(), LocalServer::adminPassword()));

        // Two quotations of 4,000 lines: about 2 MB of list, many pieces on any machine.
        constexpr int kLines = 4000;
        for (int q = 1; q <= 2; ++q) {
            const QString id = QStringLiteral("q-%1").arg(q);
            QList<JsonWrite::Object> items;
            double linesTotal = 0;
            // Every value follows from the index: quantities cycle through 1 to 13, and a book's
            // name carries both its line and its quotation. A line lost, repeated or moved between
            // quotations can thus be recognised.
            for (int i = 0; i < kLines; ++i) {
                // Multiples of 12.5 are exact in binary, so the sum gathers no rounding error.
                // Each run of 13 lines adds 1,137.5, and 4,000 lines come to 349,775.
                linesTotal += 12.5 * (i % 13 + 1);
                items.append(JsonWrite::Object{{"id", QStringLiteral("%1-l%2").arg(id).arg(i)},
                                               {"quotationId", id},
                                               {"bookId", QStringLiteral("b-%1").arg(i % 97)},
                                               {"bookName", QStringLiteral("كتاب رقم %1 من عرض %2").arg(i).arg(q)},
                                               {"quantity", i % 13 + 1},
                                               {"price", 12.5},
                                               {"total", 12.5 * (i % 13 + 1)}});
            }
            // The header's figures are those its lines give.
            const double total = DocumentMath::netTotal(linesTotal, 0, 0).net;
            await(ApiService::saveQuotation(JsonWrite::Object{{"id", id},
                                                              {"quotationNumber", q},
                                                              {"date", "2025-03-06"},
                                                              {"total", total},
                                                              {"netTotal", total}},
                                            items));
        }

        QByteArray encoding;
        // Awaited on the spot, so the address of the local encoding stays valid for the
        // coroutine's whole life.
        const QByteArray raw = await(rawGzipAnswer(server.apiBase() + "/quotations",
                                                   ApiSession::token().value_or(QString()).toUtf8(), &encoding));
        QCOMPARE(encoding, QByteArray("gzip"));
        // The two bytes that open every gzip stream; on failure the first 16 bytes received are
        // shown in hex.
        QVERIFY2(raw.startsWith("\x1f\x8b"), raw.left(16).toHex().constData());
        // Measured on the compressed bytes, not on the list they unpack to.
        QVERIFY2(raw.size() > 20'000, "the list is long enough to be compressed in several pieces");

        const QList<QJsonObject> maps = await(ApiService::getQuotations());
        QCOMPARE(maps.size(), 2);
        // zlib's own reader takes it as one stream too, to the same records.
        const QJsonArray unpacked =
            QJsonDocument::fromJson(
                QByteArray::fromStdString(pubserver::archive::gunzip(raw.toStdString(), 64 * 1024 * 1024)))
                .array();
        // Text that does not parse gives an empty array, so this also catches a damaged stream.
        QCOMPARE(unpacked.size(), 2);
        // Compared by position, so both requests must list the quotations in the same order.
        for (int q = 0; q < 2; ++q)
            QCOMPARE(unpacked[q].toObject(), maps[q]);
        const QList<PublishingQuotation> records = await(ApiService::loadQuotations());
        QCOMPARE(records.size(), 2);
        for (int q = 0; q < 2; ++q) {
            const QJsonArray lines = maps[q].value("items").toArray();
            QCOMPARE(lines.size(), kLines);
            QCOMPARE(records[q].items.size(), kLines);
            const QString id = maps[q].value("id").toString();
            // The number is taken from the id because the list may put either quotation first.
            const int number = id == "q-1" ? 1 : 2;
            // The last line, number 3999, shows that the end of the stream arrived and in its
            // place.
            QCOMPARE(lines.last().toObject().value("bookName").toString(),
                     QStringLiteral("كتاب رقم %1 من عرض %2").arg(kLines - 1).arg(number));
            // 1234 leaves 12 when divided by 13, so the quantity is 13.
            QCOMPARE(lines[1234].toObject().value("quantity").toInt(), 1234 % 13 + 1);
            const auto line =
                std::find_if(records[q].items.begin(), records[q].items.end(),
                             [&](const PublishingQuotationItem &item) { return item.id == id + "-l2345"; });
            // Must come before the iterator is used, as a missing line would leave it at end().
            QVERIFY(line != records[q].items.end());
            // 2345 leaves 5 when divided by 13, so the quantity is 6.
            QCOMPARE(line->quantity, 2345 % 13 + 1);
        }
    }
};

PUBLISHING_TEST(CompressedAnswersTest)
#include "compressed_answers_test.moc"
