// The journal's day range, how a journal line names its account, and the manual entry form:
// its date text, amount reading, missing fields, and an entry written and read back.
#include "domain/journal_rules.h"
#include "support/test_registry.h"

#include <QTest>
#include <QTimeZone>

namespace {

// Feeds JournalRules fixed inputs and compares its answers with literal values. In the
// table-driven checks a slot ending in _data fills rows, and QTest runs the slot of the same name
// once per row, fetching columns by name. The other slots call the rules directly. The helpers
// build a small chart of accounts afresh for each call, so no case can disturb another. The last
// slot joins the steps: a typed form becomes a journal entry, and that entry is turned back into a
// form.
Account account(const QString &id, const QString &name, const std::optional<QString> &parent = std::nullopt)
{
    Account a;
    a.id = id;
    a.name = name;
    a.parentId = parent;
    return a;
}

// Three parents with one child each. The first two parents are the receivable and payable accounts
// whose names replace a child's, and rent is an ordinary parent that must not do so.
QList<Account> chart()
{
    return {account("acc_receivable", "العملاء"), account("client_1", "مكتبة النيل", QString("acc_receivable")),
            account("acc_payable", "الموردون"),   account("supplier_1", "مطبعة الأمل", QString("acc_payable")),
            account("rent", "الإيجار"),           account("rent_office", "إيجار المكتب", QString("rent"))};
}

using OptDate = std::optional<QDate>;

} // namespace

// QTest passes column values through QVariant, so these types are declared as metatypes. The macro
// specialises a Qt template and has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<QDate>)
Q_DECLARE_METATYPE(std::optional<QString>)

class JournalRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void dayRangeCountsBothBounds_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<OptDate>("from");
        QTest::addColumn<OptDate>("to");
        QTest::addColumn<bool>("inside");
        const OptDate none;
        const OptDate first = QDate(2025, 3, 1), last = QDate(2025, 3, 31);
        QTest::newRow("no bounds") << "2019-01-01 10:00" << none << none << true;
        QTest::newRow("on the start day") << "2025-03-01 23:59:59.999" << first << last << true;
        // 10:00 is later than the midnight that begins 31 March, so comparing moments with the
        // bare end date would drop this entry. The bound has to be compared by day.
        QTest::newRow("on the end day") << "2025-03-31 10:00" << first << last << true;
        QTest::newRow("day before") << "2025-02-28 10:00" << first << last << false;
        QTest::newRow("day after") << "2025-04-01" << first << last << false;
        QTest::newRow("only a start") << "2025-05-01 10:00" << first << none << true;
        QTest::newRow("only an end, after") << "2025-05-01 10:00" << none << last << false;
        // Reversed bounds are not swapped: 15 March lies before the start of 31 March, so the
        // entry is outside.
        QTest::newRow("start after end") << "2025-03-15 10:00" << last << first << false;
        // A date text that gives no day is kept even with both bounds set, so such an entry does
        // not vanish from a filtered journal.
        QTest::newRow("unreadable day") << "أمس" << first << last << true;
    }
    void dayRangeCountsBothBounds()
    {
        QFETCH(QString, date);
        QFETCH(OptDate, from);
        QFETCH(OptDate, to);
        QFETCH(bool, inside);
        QCOMPARE(JournalRules::isInDateRange(date, from, to), inside);
    }

    void lineAccountText_data()
    {
        QTest::addColumn<QString>("accountId");
        QTest::addColumn<std::optional<QString>>("memo");
        QTest::addColumn<QString>("shown");
        QTest::newRow("own name") << "rent" << std::optional<QString>() << "الإيجار";
        QTest::newRow("client shows receivables") << "client_1" << std::optional<QString>() << "العملاء";
        QTest::newRow("supplier shows payables") << "supplier_1" << std::optional<QString>() << "الموردون";
        QTest::newRow("other parent keeps own name") << "rent_office" << std::optional<QString>() << "إيجار المكتب";
        // An id that the chart does not hold gives a fixed word for "unknown" rather than an empty
        // text or the id.
        QTest::newRow("unknown account") << "gone" << std::optional<QString>() << "مجهول";
        QTest::newRow("memo") << "rent" << std::optional<QString>("مارس") << "الإيجار\n(مارس)";
        // An absent memo and an empty one differ: an optional holding "" still adds the second
        // line, with nothing between its brackets.
        QTest::newRow("empty memo") << "rent" << std::optional<QString>("") << "الإيجار\n()";
    }
    void lineAccountText()
    {
        QFETCH(QString, accountId);
        QFETCH(std::optional<QString>, memo);
        QFETCH(QString, shown);
        QCOMPARE(JournalRules::lineAccountText(chart(), JournalItem{"l1", accountId, 0, 250, memo}), shown);
    }

    void amountsReadAndWritten_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("amount");
        QTest::newRow("blanks around") << "  250 " << 250.0;
        QTest::newRow("decimal point") << "12.5" << 12.5;
        // The text is refused as a whole and reads as 0, not as 1.5 and not as the 1 before the
        // comma.
        QTest::newRow("comma is no separator") << "1,5" << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        // The sign survives reading, so a caller that needs a positive amount has to test for it
        // separately.
        QTest::newRow("negative") << "-5" << -5.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void amountsReadAndWritten()
    {
        QFETCH(QString, typed);
        QFETCH(double, amount);
        QCOMPARE(JournalRules::readAmount(typed), amount);
    }

    void entryDatesWrittenAndReadBack()
    {
        // No time specification is given, so this is local time, and its text carries no zone
        // mark. The UTC value below ends in Z.
        const QDateTime local(QDate(2025, 3, 7), QTime(14, 5, 9, 250));
        QCOMPARE(JournalRules::entryDateText(local), QStringLiteral("2025-03-07 14:05:09.250"));
        QCOMPARE(JournalRules::entryDateText(QDate(2025, 3, 7).startOfDay()),
                 QStringLiteral("2025-03-07 00:00:00.000"));
        const QDateTime utc(QDate(2025, 3, 7), QTime(4, 0), Qt::UTC);
        QCOMPARE(JournalRules::entryDateText(utc), QStringLiteral("2025-03-07 04:00:00.000Z"));
        QCOMPARE(JournalRules::readEntryDate("2025-03-07 14:05:09.250"), std::optional<QDateTime>(local));
        QCOMPARE(JournalRules::readEntryDate("2025-03-07 04:00:00.000Z")->timeSpec(), Qt::UTC);
        // Digits past the milliseconds are cut, not rounded: .250731 gives 250 ms, where rounding
        // would give 251.
        QCOMPARE(JournalRules::readEntryDate("2025-03-07 14:05:09.250731")->time(), QTime(14, 5, 9, 250));
        QCOMPARE(JournalRules::readEntryDate("2025-03-07")->time(), QTime(0, 0));
        // Text in another order of day, month and year yields an empty optional, which callers
        // must test before dereferencing.
        QVERIFY(!JournalRules::readEntryDate("07/03/2025"));
    }

    void missingFieldsAreTestedAsTyped_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("debit");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<bool>("complete");
        QTest::newRow("complete") << "إيجار"
                                  << "150" << true << true << true;
        // Three blanks pass as a description, because the text is tested without trimming. The
        // empty text in the next row does not.
        QTest::newRow("blank description counts") << "   "
                                                  << "150" << true << true << true;
        QTest::newRow("no description") << ""
                                        << "150" << true << true << false;
        QTest::newRow("no amount") << "إيجار"
                                   << "" << true << true << false;
        QTest::newRow("no debit account") << "إيجار"
                                          << "150" << false << true << false;
        QTest::newRow("no credit account") << "إيجار"
                                           << "150" << true << false << false;
    }
    void missingFieldsAreTestedAsTyped()
    {
        QFETCH(QString, description);
        QFETCH(QString, amount);
        QFETCH(bool, debit);
        QFETCH(bool, credit);
        QFETCH(bool, complete);
        // The date is filled in for every row, so an incomplete result comes from one of the four
        // columns.
        JournalRules::ManualForm form{description, amount, QDateTime::currentDateTime(),
                                      debit ? std::optional<QString>("rent") : std::nullopt,
                                      credit ? std::optional<QString>("acc_cash") : std::nullopt};
        // missingFields returns a message when something is missing and nothing when the form is
        // complete, hence the negation.
        QCOMPARE(!JournalRules::missingFields(form), complete);
        // The message is the same whichever field is missing. It is dereferenced only for
        // incomplete rows, after the check above has shown that it exists.
        if (!complete) QCOMPARE(*JournalRules::missingFields(form), QStringLiteral("يرجى إكمال جميع الحقول"));
    }

    void manualEntryWrittenAndReadBack()
    {
        // The same account stands on both sides, so the two lines can be told apart only by their
        // id and by the side that holds the amount.
        const JournalRules::ManualForm form{"   ", "150", QDateTime(QDate(2025, 3, 7), QTime(0, 0)), QString("rent"),
                                            QString("rent")};
        // The amount is passed as a number beside the form's text, and the ids come from the
        // caller, which lets the lines be compared whole.
        const JournalEntry entry = JournalRules::manualEntry(form, 150, "e1", "l1", "l2");
        QCOMPARE(entry.description, QStringLiteral("   "));
        QCOMPARE(entry.date, QStringLiteral("2025-03-07 00:00:00.000"));
        QVERIFY(!entry.referenceId && !entry.referenceType);
        QCOMPARE(entry.items.size(), 2);
        // The debit line comes first and the credit line second, each with 0 on its other side and
        // no memo.
        QCOMPARE(entry.items[0], (JournalItem{"l1", "rent", 150, 0, std::nullopt}));
        QCOMPARE(entry.items[1], (JournalItem{"l2", "rent", 0, 150, std::nullopt}));

        const JournalRules::ManualForm back = JournalRules::formOf(entry);
        // The amount does not come back as typed: "150" became the number 150, which is written
        // with one decimal as "150.0".
        QCOMPARE(back.amount, QStringLiteral("150.0"));
        QCOMPARE(back.debitAccountId, std::optional<QString>("rent"));
        QCOMPARE(back.creditAccountId, std::optional<QString>("rent"));
        QCOMPARE(back.date, form.date);
    }
};

PUBLISHING_TEST(JournalRulesTest)
#include "journal_rules_test.moc"
