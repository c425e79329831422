// The permission checklist under QAbstractItemModelTester: a row per catalogue entry with
// its number and label, ticks shown from the set given, and a tick by the user announced
// without changing the set shown.
#include "domain/permission_catalogue.h"
#include "support/test_registry.h"
#include "tables/permission_checklist_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

class PermissionChecklistTest : public QObject
{
    Q_OBJECT
private slots:
    void rowsFollowTheCatalogue()
    {
        PermissionChecklistModel model;
        QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
        // The count is written out on purpose of being exact: a permission added to the catalogue
        // fails here until both uses of 39 are changed.
        QCOMPARE(model.rowCount(), 39);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("#"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("الصلاحية"));
        for (int row = 0; row < 39; ++row) {
            // Numbers start at 1 while rows start at 0, so row 0 shows "1" and row 38 shows "39".
            QCOMPARE(model.data(model.index(row, 0)).toString(), QString::number(row + 1));
            QCOMPARE(model.data(model.index(row, 1)).toString(), Permissions::catalogue().at(row).label);
            QCOMPARE(model.keyAt(row), Permissions::catalogue().at(row).key);
        }
        // Only the label column takes a tick; the number beside it cannot be checked.
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable));
    }

    void ticksShowTheSetAndAnnounceChanges()
    {
        PermissionChecklistModel model;
        QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The second key is in no catalogue entry; it must neither disturb the known one nor cause
        // a further change signal.
        model.setKeys({QString::fromLatin1(Permissions::viewBank), QStringLiteral("no_such_key")});
        QCOMPARE(changed.count(), 1);
        // Row 15 is where viewBank stands in the catalogue, shown as number 16. An entry inserted
        // before it would move this row.
        QCOMPARE(model.data(model.index(15, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.data(model.index(0, 1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        QSignalSpy toggled(&model, &PermissionChecklistModel::toggled);
        // True means that the tick was taken as a request and announced, not that the set has
        // changed.
        QVERIFY(model.setData(model.index(0, 1), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model.setData(model.index(15, 1), Qt::Unchecked, Qt::CheckStateRole));
        // Already so, or not a check: nothing announced.
        QVERIFY(!model.setData(model.index(1, 1), Qt::Unchecked, Qt::CheckStateRole));
        // Column 0 refuses a tick even for a row that is unticked.
        QVERIFY(!model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(toggled.count(), 2);
        // Each signal carries the permission's key and the state asked for, in the order of the
        // calls: row 0 turned on, then row 15 turned off.
        QCOMPARE(toggled.at(0).at(0).toString(), QString::fromLatin1(Permissions::editInvoices));
        QCOMPARE(toggled.at(0).at(1).toBool(), true);
        QCOMPARE(toggled.at(1).at(0).toString(), QString::fromLatin1(Permissions::viewBank));
        QCOMPARE(toggled.at(1).at(1).toBool(), false);
        // The shown set changes only when the screen says so.
        QCOMPARE(model.data(model.index(15, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }
};

PUBLISHING_TEST(PermissionChecklistTest)
#include "permission_checklist_test.moc"
