// The reading threads' room is sized from the long lists of the last start: a long list's
// answer size is kept in the preferences by its path, a short one is not, and the room those
// sizes make is none for a small office and a quarter of a large one's records per thread; a
// first start learns a large office's room from its first long answer.
#include "models/transaction_models.h"
#include "platform/preferences.h"
#include "services/list_readers.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QTest>

using namespace TestSupport;

namespace {
constexpr qsizetype kMb = 1024 * 1024;

// An answer of `count` client movements of about 200 bytes each.
QByteArray movementsAnswer(int count)
{
    QByteArray whole = "[";
    for (int i = 0; i < count; ++i)
        whole += QByteArray(i ? "," : "") + "{\"id\":\"m" + QByteArray::number(i)
                 + "\",\"amount\":12.5,\"date\":\"2024-01-01\",\"statement\":\"" + QByteArray(140, 'x') + "\"}";
    return whole + "]";
}

QStringList keptLists()
{
    return Preferences::instance().getStringList(QStringLiteral("long_list_bytes")).value_or(QStringList());
}

qsizetype fetchMovements(const QString &path)
{
    return await(ListReaders::fetchList<PublishingTransaction>(ApiRequest::get(path).failure(QStringLiteral("fetch"))))
        .size();
}
} // namespace

class ReadingRoomTest : public QObject
{
    Q_OBJECT
private slots:
    void roomFollowsTheLongListsBytes_data()
    {
        QTest::addColumn<qsizetype>("bytes");
        QTest::addColumn<qsizetype>("room");
        QTest::newRow("a first start") << qsizetype(0) << qsizetype(0);
        // A tenth of the reference office: 13 MB of long lists.
        QTest::newRow("a small office") << 13 * kMb << qsizetype(0);
        QTest::newRow("just under the least room") << 51 * kMb << qsizetype(0);
        QTest::newRow("half the reference office") << 80 * kMb << 25 * kMb;
        QTest::newRow("the reference office, at most") << 240 * kMb << qsizetype(ListReaders::kShareOfFullLoad);
    }
    void roomFollowsTheLongListsBytes()
    {
        QFETCH(qsizetype, bytes);
        QFETCH(qsizetype, room);
        QCOMPARE(qsizetype(ListReaders::readingRoomFor(bytes)), room);
    }

    // What a read keeps for the next start: a long answer's bytes under its path, nothing of a
    // short one, and the entry gone once the list has become short.
    void longListsKeptByPath()
    {
        ScriptedServer server;
        ClientSandbox sandbox;
        sandbox.connect(server.apiBase(), tokenFor(std::nullopt));
        const QByteArray longAnswer = movementsAnswer(8000);
        QVERIFY(longAnswer.size() > ListReaders::kLongListBytes);
        server.script(QStringLiteral("GET"), QStringLiteral("/api/client-transactions"), 200, longAnswer);
        server.script(QStringLiteral("GET"), QStringLiteral("/api/house-treasury"), 200, movementsAnswer(20));

        QCOMPARE(fetchMovements(QStringLiteral("/client-transactions")), qsizetype(8000));
        QCOMPARE(fetchMovements(QStringLiteral("/house-treasury")), qsizetype(20));
        const QStringList kept = keptLists();
        const QStringList entries = kept.filter(QStringLiteral(" /client-transactions"));
        QCOMPARE(entries.size(), 1);
        // The answer's bytes, but for what stands after its last element.
        const qsizetype bytes = entries.first().section(QLatin1Char(' '), 0, 0).toLongLong();
        QVERIFY2(bytes > longAnswer.size() - 16 && bytes <= longAnswer.size(), qPrintable(entries.first()));
        QVERIFY2(!kept.join(QLatin1Char('|')).contains(QStringLiteral("/house-treasury")),
                 qPrintable(kept.join(QLatin1Char('|'))));

        server.clear();
        server.script(QStringLiteral("GET"), QStringLiteral("/api/client-transactions"), 200, movementsAnswer(10));
        QCOMPARE(fetchMovements(QStringLiteral("/client-transactions")), qsizetype(10));
        QVERIFY2(!keptLists().join(QLatin1Char('|')).contains(QStringLiteral("/client-transactions")),
                 qPrintable(keptLists().join(QLatin1Char('|'))));
    }

    // A first start has no sizes to go by: a small office's answers leave the threads without
    // room, and the first answer as long as a large office's gives them a large office's room.
    void aFirstStartLearnsItsRoomFromALongAnswer()
    {
        ScriptedServer server;
        ClientSandbox sandbox;
        sandbox.connect(server.apiBase(), tokenFor(std::nullopt));
        QCOMPARE(qsizetype(ListReaders::readingRoom()), qsizetype(0));
        // About 13 MB, more than any list of a tenth of the reference office.
        const QByteArray small = movementsAnswer(65000);
        QVERIFY(small.size() < ListReaders::kLearnedRoomFrom);
        server.script(QStringLiteral("GET"), QStringLiteral("/api/client-transactions"), 200, small);
        QCOMPARE(fetchMovements(QStringLiteral("/client-transactions")), qsizetype(65000));
        QCOMPARE(qsizetype(ListReaders::readingRoom()), qsizetype(0));

        const QByteArray large = movementsAnswer(90000);
        QVERIFY(large.size() > ListReaders::kLearnedRoomFrom);
        server.clear();
        server.script(QStringLiteral("GET"), QStringLiteral("/api/sales-returns"), 200, large);
        QCOMPARE(fetchMovements(QStringLiteral("/sales-returns")), qsizetype(90000));
        QCOMPARE(qsizetype(ListReaders::readingRoom()), qsizetype(ListReaders::kShareOfFullLoad));
    }
};

PUBLISHING_TEST(ReadingRoomTest)
#include "reading_room_test.moc"
