// The general journal's cards under QAbstractItemModelTester: which entries a range of days
// keeps (bounds included, an unreadable day always), and what a card says of its entry and
// lines (the receivables' name for a client's account, "مجهول", an empty memo, empty cells).
#include "support/test_registry.h"
#include "tables/journal_cards_model.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <QTextLayout>

namespace {
// A reference type also brings a reference id, "doc-" and the entry's id; without one both stay
// unset, as in an entry that belongs to no document.
JournalEntry entry(const QString &id, const QString &date, QList<JournalItem> items = {},
                   std::optional<QString> referenceType = std::nullopt)
{
    JournalEntry e;
    e.id = id;
    e.date = date;
    e.description = QStringLiteral("قيد ") + id;
    e.referenceType = referenceType;
    if (referenceType) e.referenceId = QStringLiteral("doc-") + id;
    e.items = items;
    return e;
}

// Without a parent the account stands at the top of the chart; with one it is shown under the
// parent's name when that is the receivables account.
Account account(const QString &id, const QString &name, std::optional<QString> parent = std::nullopt)
{
    Account a;
    a.id = id;
    a.name = name;
    a.parentId = parent;
    return a;
}
} // namespace

class JournalCardsModelTest : public QObject
{
    Q_OBJECT
private slots:
    void rangeKeepsItsDays_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("shown");
        // An invalid date marks an open bound in the table of cases; the test turns it into
        // nullopt before calling the model.
        const QDate none;
        QTest::newRow("no range") << none << none << QStringList{"a", "b", "c", "bad"};
        // Entry "a" lies at the very start of the first day and "b" in the last second of the
        // final one, so comparing against midnight of the end day would lose "b".
        QTest::newRow("bounds included") << QDate(2025, 3, 7) << QDate(2025, 3, 9) << QStringList{"a", "b", "bad"};
        QTest::newRow("from only") << QDate(2025, 3, 8) << none << QStringList{"b", "c", "bad"};
        QTest::newRow("to only") << none << QDate(2025, 3, 7) << QStringList{"a", "bad"};
        // No day can satisfy a reversed range, which leaves just the entry whose date cannot be
        // read.
        QTest::newRow("start after end") << QDate(2025, 3, 9) << QDate(2025, 3, 7) << QStringList{"bad"};
    }
    void rangeKeepsItsDays()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, shown);
        JournalCardsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Dates come with a time, without one and unreadable, so each form passes through the
        // filter. The empty second argument is a chart with no accounts.
        model.setJournal({entry("a", "2025-03-07 00:00:00.000"), entry("b", "2025-03-09 23:59:59.000"),
                          entry("c", "2025-04-01"), entry("bad", "غير معروف")},
                         {});
        model.setRange(from.isValid() ? std::optional<QDate>(from) : std::nullopt,
                       to.isValid() ? std::optional<QDate>(to) : std::nullopt);
        QStringList ids;
        for (int row = 0; row < model.rowCount(); ++row)
            ids << model.entry(row).id;
        QCOMPARE(ids, shown);
        // A new journal keeps the range.
        model.setJournal({entry("a", "2025-03-07"), entry("late", "2030-01-01")}, {});
        // With "from only" the range starts on 8 March, so "a" of 7 March must stay hidden and its
        // row be negative; in the cases that showed it before, it must be found again.
        QCOMPARE(model.rowOfEntry("a") >= 0, shown.contains("a"));
    }

    // Laid out right to left, a card's day reads year first, as it is written: the year at the
    // left of the month and day.
    void cardDayReadsYearFirst()
    {
        JournalCardsModel model;
        model.setJournal({entry("a", "2025-03-07 10:00:00.000")}, {});
        const QString day = model.card(0).day;
        QTextLayout layout(day);
        QTextOption option;
        // Arabic text before the digits would let the bidi algorithm turn the date's parts round
        // at the hyphens. The left-to-right mark in front of the year, seen in the expected texts
        // below, keeps them in order.
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        // Positions can be asked for only once a line exists between beginLayout and endLayout;
        // the width of 400 is there to hold the whole day on one line.
        QTextLine line = layout.createLine();
        line.setLineWidth(400);
        layout.endLayout();
        const double yearX = line.cursorToX(int(day.indexOf(QStringLiteral("2025"))), QTextLine::Leading);
        const double monthX = line.cursorToX(int(day.indexOf(QStringLiteral("03"))), QTextLine::Leading);
        // Searched from the end so that the match is the day, the last part of the date.
        const double dayX = line.cursorToX(int(day.lastIndexOf(QStringLiteral("07"))), QTextLine::Leading);
        QVERIFY2(yearX < monthX && monthX < dayX,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(yearX).arg(monthX).arg(dayX)));
    }

    void cardSaysWhatItsEntryHolds()
    {
        JournalCardsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<Account> chart{account("acc_receivable", "العملاء"),
                                   account("client_1", "مكتبة الشروق", "acc_receivable"),
                                   account("acc_cash", "الخزينة")};
        // The first entry covers the line cases: a client's account with an empty memo, an account
        // absent from the chart, and a line with no memo and no amounts. The other two differ in
        // reference type, "sale" and "manual".
        model.setJournal({entry("m", "2025-03-07 10:00:00.000",
                                {JournalItem{"1", "client_1", 250, 0, QString()},
                                 JournalItem{"2", "gone", 0, 250, QStringLiteral("دفعة")},
                                 JournalItem{"3", "acc_cash", 0, 0, std::nullopt}}),
                          entry("s", "2025-03-08", {JournalItem{"4", "acc_cash", 10, 0, std::nullopt}},
                                QStringLiteral("sale")),
                          entry("k", "2025-03-09", {JournalItem{"5", "acc_cash", 10, 0, std::nullopt}},
                                QStringLiteral("manual"))},
                         chart);
        const JournalCardsModel::Card manual = model.card(0);
        QCOMPARE(manual.day, QStringLiteral("التاريخ: \u200E2025-03-07"));
        QCOMPARE(manual.reference, QStringLiteral("المرجع: بدون"));
        QCOMPARE(manual.statement, QStringLiteral("البيان: قيد m"));
        QCOMPARE(manual.lines.size(), 3);
        // An empty memo is still a memo and prints as "()"; the third line's memo is nullopt, so
        // no second row of text appears for it.
        QCOMPARE(manual.lines[0].accountText(), QStringLiteral("العملاء\n()"));
        QCOMPARE(manual.lines[0].debit, QStringLiteral("250.00"));
        QCOMPARE(manual.lines[0].credit, QStringLiteral("-"));
        QCOMPARE(manual.lines[1].accountText(), QStringLiteral("مجهول\n(دفعة)"));
        QCOMPARE(manual.lines[1].credit, QStringLiteral("250.00"));
        QCOMPARE(manual.lines[2].accountText(), QStringLiteral("الخزينة"));
        QCOMPARE(manual.lines[2].debit, QStringLiteral("-"));
        QVERIFY(!manual.editable); // three lines do not fit the two-line form
        QVERIFY(manual.deletable);
        QCOMPARE(model.shape(0).lines, 3);
        QCOMPARE(model.shape(0).memos, 2);
        // A document's entry is not the user's to change; one marked "manual" is.
        QCOMPARE(model.card(1).reference, QStringLiteral("المرجع: doc-s"));
        // Both entries carry a reference id, so it is the type that decides: "sale" locks the
        // entry while "manual" leaves it deletable.
        QVERIFY(!model.card(1).deletable && !model.card(1).editable);
        QVERIFY(model.card(2).deletable);
        QCOMPARE(model.index(1).data().toString(), QStringLiteral("التاريخ: \u200E2025-03-08"));
    }
};

PUBLISHING_TEST(JournalCardsModelTest)
#include "journal_cards_model_test.moc"
