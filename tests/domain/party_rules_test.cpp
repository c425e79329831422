// The contact cells of a party as the register and its report show them.
#include "domain/party_rules.h"
#include "support/record_builders.h"
#include "support/test_registry.h"

#include <QTest>

// Checks how a party becomes a row of contact cells and how imported rows become a plan of parties
// and error messages. The declaration lets a whole PublishingClient be a column of a test table.
// The import tests hand planImport the rows, the stored parties of the same kind and a function
// that gives ids, then compare the errors first and the entries after them. Rows are numbered from
// 2 in the messages and in the plan, so the first name is row 2 and the second is row 3.
Q_DECLARE_METATYPE(PublishingClient)

namespace {
using TestSupport::Records::party;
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
        // The cells run name, manager, address, landline, first mobile, second mobile. The
        // WhatsApp mark is added to the number whose own flag is set, here the first.
        QTest::newRow("all given") << full
                                   << QStringList{"مكتبة النيل", "أحمد", "القاهرة", "022", "0100 (واتساب)", "0111"};
        PublishingClient bare = party("b", "دار");
        // Assigning QString() gives the address a value, an empty one, so its cell is blank; the
        // landline, left unset, prints the dash.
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

    void importPlan_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("isSupplier");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("entries");
        // The client list holds "مكتبة النيل"; the supplier list holds "دار الشروق".
        QTest::newRow("all good") << QStringList{"أ", "ب"} << false << QStringList{} << 2;
        // A name made of blanks counts as empty, and the good row before it causes no error.
        QTest::newRow("blank name") << QStringList{"أ", "   "} << false << QStringList{"الصف 3: اسم الشركة فارغ"} << 1;
        // Names are compared without outer blanks and letter case, so " nile " repeats "Nile". The
        // message quotes the second name trimmed but in its own case.
        QTest::newRow("repeated in the file, other case and blanks")
            << QStringList{"Nile", " nile "} << false << QStringList{"الصف 3: اسم الشركة \"nile\" مكرر داخل الملف"}
            << 1;
        const QString taken = QStringLiteral(
            "الصف 2: اسم الشركة \"مكتبة النيل\" مسجل بالفعل كعميل. يرجى استخدام اسم مختلف أو تعديل الحساب الموجود.");
        // A refused name never enters the file's names: the second row gets the same error.
        QTest::newRow("already a client, twice")
            << QStringList{"مكتبة النيل", "مكتبة النيل"} << false
            << QStringList{taken, QString(taken).replace(QStringLiteral("الصف 2"), QStringLiteral("الصف 3"))} << 0;
        // The list handed to planImport holds parties of one kind, so a name used by the other
        // kind does not clash.
        QTest::newRow("a supplier's name is a new client") << QStringList{"دار الشروق"} << false << QStringList{} << 1;
        QTest::newRow("a client's name is a new supplier") << QStringList{"مكتبة النيل"} << true << QStringList{} << 1;
    }
    void importPlan()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, isSupplier);
        QFETCH(QStringList, errors);
        QFETCH(int, entries);
        QList<QVariantMap> rows;
        // The null address variant must end as an absent address, and the blanks around the
        // manager's name must survive.
        for (const QString &name : names)
            rows << QVariantMap{{"companyName", name}, {"managerName", " م "}, {"mobile1", "0100"},
                                {"isWhatsApp1", true}, {"isWhatsApp2", false}, {"address", QVariant()}};
        const QList<PublishingClient> sameKind{isSupplier ? party("s", "دار الشروق") : party("c", "مكتبة النيل")};
        int n = 0;
        // The id function counts through a captured reference, so n has to outlive the call to
        // planImport.
        const Parties::ImportPlan plan =
            Parties::planImport(rows, sameKind, isSupplier,
                                [&n](const PublishingClient &) { return QString::number(++n); });
        QCOMPARE(plan.errors, errors);
        // The checks from here on are for plans without errors; those tables have at least one
        // row, so at(0) is valid.
        if (!errors.isEmpty()) return;
        QCOMPARE(plan.entries.size(), entries);
        QCOMPARE(plan.rows.size(), entries);
        const PublishingClient &first = plan.entries.at(0);
        QCOMPARE(first.companyName, names.at(0).trimmed());
        QCOMPARE(first.managerName, QStringLiteral(" م ")); // not trimmed
        QVERIFY(first.isWhatsApp1 && !first.isWhatsApp2);
        QVERIFY(!first.address);
        QCOMPARE(first.isSupplier, isSupplier);
        // plan.rows runs parallel to plan.entries and holds the row number of each entry.
        QCOMPARE(plan.rows.at(0), 2);
    }

    // Run again after a failure, the import gives its rows the ids of the failed run: a
    // party of the list under the row's own id is the row, stored by that run.
    void aPartyStoredUnderTheRowsOwnIdIsTheRow()
    {
        const QList<PublishingClient> clients{party("earlier", "مكتبة النيل"), party("other", "دار المعارف")};
        // The id depends on the name alone, so a second run gives the same row the same id, as the
        // scenario needs.
        const Parties::IdFor idFor = [](const PublishingClient &p) {
            return p.companyName == QStringLiteral("مكتبة النيل") ? QStringLiteral("earlier") : QStringLiteral("new");
        };
        const QList<QVariantMap> rows{{{"companyName", "مكتبة النيل"}}, {{"companyName", "دار المعارف"}}};
        const Parties::ImportPlan plan = Parties::planImport(rows, clients, false, idFor);
        // Row 2 gets the id "earlier", which is the stored party's own, and passes. Row 3 gets
        // "new" while its name belongs to "other", so it is refused.
        QCOMPARE(plan.errors, QStringList{QStringLiteral("الصف 3: اسم الشركة \"دار المعارف\" مسجل بالفعل كعميل. يرجى "
                                                         "استخدام اسم مختلف أو تعديل الحساب الموجود.")});
        // An error in one row does not empty the plan: the accepted row is still among the
        // entries.
        QCOMPARE(plan.entries.size(), 1);
        QCOMPARE(plan.entries.at(0).id, QStringLiteral("earlier"));
    }
};

PUBLISHING_TEST(PartyRulesTest)

#include "party_rules_test.moc"
