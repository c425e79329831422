// The contact cells of a party as the register and its report show them.
#include "domain/party_rules.h"
#include "support/test_registry.h"

#include <QTest>

Q_DECLARE_METATYPE(PublishingClient)

namespace {
PublishingClient party(const QString &id, const QString &name, bool supplier = false)
{
    PublishingClient p;
    p.id = id;
    p.companyName = name;
    p.isSupplier = supplier;
    return p;
}
}

class PartyRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void contactCells_data()
    {
        QTest::addColumn<PublishingClient>("party");
        QTest::addColumn<QStringList>("cells");
        PublishingClient full = party("a", "مكتبة النيل");
        full.managerName = "أحمد";
        full.address = "القاهرة";
        full.landline = "022";
        full.mobile1 = "0100";
        full.isWhatsApp1 = true;
        full.mobile2 = "0111";
        QTest::newRow("all given") << full
                                   << QStringList{"مكتبة النيل", "أحمد", "القاهرة", "022", "0100 (واتساب)", "0111"};
        PublishingClient bare = party("b", "دار");
        bare.address = QString();
        bare.isWhatsApp2 = true;
        // Absent texts print "-", empty ones stay empty; the mark follows even a dash.
        QTest::newRow("absent and empty") << bare << QStringList{"دار", "", "", "-", "", "- (واتساب)"};
    }
    void contactCells()
    {
        QFETCH(PublishingClient, party);
        QFETCH(QStringList, cells);
        QCOMPARE(Parties::contactReportCells(party), cells);
    }
};

PUBLISHING_TEST(PartyRulesTest)

#include "party_rules_test.moc"
