// The generic record table and its filter proxy, each under QAbstractItemModelTester while
// it changes: columns from descriptions, search over chosen columns, the day range with
// both bound days counted, choices, sorting by keys that follow the source.
#include "support/test_registry.h"
#include "tables/record_filter_proxy.h"
#include "tables/record_table_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

// Lets an optional date be stored in a QVariant, which the test columns and QFETCH need. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QDate>)

namespace {
// The record the table is tried with. It stays an aggregate, so the samples can fill it by braces
// and leave trailing fields empty.
struct Movement
{
    QString party;
    QString date; // as stored: "yyyy-MM-dd HH:mm"
    double amount = 0;
    QString kind;
    QString note;
};

// These values are column indexes, so their order has to match the list in movementColumns().
enum Col { Party, Date, Amount, Kind, Note };

// Describes each column by functions over a record. What is left out stays at its default: no sort
// key means sorting by text, no colour or icon function means none is given. The date shows just
// the part before the first space, so "not a date" appears as "not", while its key is read from
// the whole stored text.
QList<RecordColumn<Movement>> movementColumns()
{
    return {
        {.title = QStringLiteral("العميل"), .display = [](const Movement &m) { return m.party; }},
        {.title = QStringLiteral("التاريخ"),
         .display = [](const Movement &m) { return m.date.section(QLatin1Char(' '), 0, 0); },
         .sortKey = [](const Movement &m) { return QVariant(Filters::dayOf(m.date)); }},
        {.title = QStringLiteral("المبلغ"),
         .display = [](const Movement &m) { return QString::number(m.amount); },
         .sortKey = [](const Movement &m) { return QVariant(m.amount); },
         .alignment = Qt::AlignLeading | Qt::AlignVCenter,
         .color =
             [](const Movement &m) { return m.amount < 0 ? std::optional<Rgb>(rgb(0xC6, 0x28, 0x28)) : std::nullopt; }},
        {.title = QStringLiteral("النوع"), .display = [](const Movement &m) { return m.kind; }},
        {.title = QStringLiteral("ملاحظة"),
         .display = [](const Movement &m) { return m.note; },
         .icon = [](const Movement &m) { return m.note.isEmpty() ? QString() : QStringLiteral("info"); }},
    };
}

// The rows are picked for the edges the tests check: the first and last minute of 5 March, a date
// without a time, an unreadable one, two amounts of 9, names differing in letter case, and a note
// repeating a word of another row's name. Expected lists below depend on this order.
QList<Movement> sample()
{
    return {
        {QStringLiteral("مكتبة النيل"), QStringLiteral("2024-03-04 09:00"), 100, QStringLiteral("قبض"), {}},
        {QStringLiteral("Dar Alef"), QStringLiteral("2024-03-05 00:00"), -20, QStringLiteral("صرف"),
         QStringLiteral("x")},
        {QStringLiteral("مكتبة الشروق"), QStringLiteral("2024-03-05 23:59"), 9, QStringLiteral("قبض"), {}},
        {QStringLiteral("dar beta"), QStringLiteral("2024-03-06"), 10, QStringLiteral("صرف"), QStringLiteral("النيل")},
        {QStringLiteral("تالف"), QStringLiteral("not a date"), 5, QStringLiteral("قبض"), {}},
        {QStringLiteral("مكتبة الأمل"), QStringLiteral("2024-03-07 10:00"), 9, QStringLiteral("صرف"), {}},
    };
}

// Reads display texts through the general model interface, so the same helper serves the source
// table and the proxy, each in its own row order.
QStringList column(const QAbstractItemModel &model, int col)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, col).data().toString();
    return out;
}

// A source and its proxy, both watched. Members are built in the order written, so the models
// exist before the testers that point to them, and the testers go first on destruction. The
// records are set after the proxy is connected, so the filling itself is checked on both.
struct Fixture
{
    RecordTableModel<Movement> model{movementColumns()};
    RecordFilterProxy proxy;
    QAbstractItemModelTester modelTester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester proxyTester{&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest};
    Fixture()
    {
        proxy.setSourceModel(&model);
        model.setRecords(sample());
    }
};
} // namespace

class RecordTableModelTest : public QObject
{
    Q_OBJECT
private slots:
    void cellsComeFromTheColumnDescriptions()
    {
        RecordTableModel<Movement> model(movementColumns());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // With no records the columns are already there, since they come from the descriptions and
        // not from the data.
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 5);
        model.setRecords(sample());
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.headerData(Amount, Qt::Horizontal).toString(), QStringLiteral("المبلغ"));
        QCOMPARE(model.index(1, Date).data().toString(), QStringLiteral("2024-03-05"));
        QCOMPARE(model.index(1, Date).data(RecordRoles::SortKey).toDate(), QDate(2024, 3, 5));
        // Without a sort key a column sorts by its text.
        QCOMPARE(model.index(1, Party).data(RecordRoles::SortKey).toString(), QStringLiteral("Dar Alef"));
        // Row 1 holds -20, and only amounts below zero get a colour. Row 0 with 100 gives an
        // invalid QVariant, leaving the view its own colour.
        QCOMPARE(model.index(1, Amount).data(RecordRoles::TextColor).value<Rgb>(), rgb(0xC6, 0x28, 0x28));
        QVERIFY(!model.index(0, Amount).data(RecordRoles::TextColor).isValid());
        QCOMPARE(model.index(1, Amount).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeading | Qt::AlignVCenter));
        QCOMPARE(model.index(1, Note).data(RecordRoles::Icon).toString(), QStringLiteral("info"));
        // An empty note gives an empty icon name, not an invalid value like the missing colour.
        QCOMPARE(model.index(0, Note).data(RecordRoles::Icon).toString(), QString());
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        model.setRecords({});
        QCOMPARE(model.rowCount(), 0);
    }

    // A long list replaced is freed away from the caller; texts still held elsewhere (here a
    // copy of the first list) stay whole, and the new rows are those shown.
    void replacingALongListKeepsWhatOthersHold()
    {
        RecordTableModel<Movement> model(movementColumns());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Ten rows past the model's threshold, so these lists take the path for long ones whatever
        // the threshold is.
        const int rows = int(RecordTableModel<Movement>::releasedAside) + 10;
        QList<Movement> first;
        for (int i = 0; i < rows; ++i)
            first.append({QStringLiteral("مكتبة %1").arg(i), QStringLiteral("2024-03-05"), double(i), {}, {}});
        // QList shares its data between copies, so the model's list and this one use the same
        // strings until one of them lets go.
        const QList<Movement> kept = first;
        model.setRecords(std::move(first));
        // Round 0 replaces the list that is shared with the copy, while rounds 1 and 2 replace
        // lists handed over by move. The length grows by one each time, so the row count changes
        // as well.
        for (int round = 0; round < 3; ++round) {
            QList<Movement> next;
            for (int i = 0; i < rows + round; ++i)
                next.append(
                    {QStringLiteral("دار %1-%2").arg(round).arg(i), QStringLiteral("2024-03-06"), double(i), {}, {}});
            model.setRecords(std::move(next));
        }
        model.setRecords(sample()); // a short list replacing a long one
        // Waits up to ten seconds for the thread pool to finish, so work still running there
        // cannot overlap the checks on the copy.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.index(0, Party).data().toString(), QStringLiteral("مكتبة النيل"));
        QCOMPARE(kept.size(), rows);
        QCOMPARE(kept.last().party, QStringLiteral("مكتبة %1").arg(rows - 1));
    }
};

class RecordFilterProxyTest : public QObject
{
    Q_OBJECT
private slots:
    void searchLooksOnlyAtTheChosenColumns_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("parties");
        // The expected list is the whole sample in list order. The temporary fixture lives until
        // the end of the statement, and the texts are copied out of it.
        QTest::newRow("empty shows all") << QString() << column(Fixture().model, Party);
        QTest::newRow("blanks show all") << QStringLiteral("   ") << column(Fixture().model, Party);
        QTest::newRow("part of a name") << QStringLiteral("مكتبة")
                                        << QStringList{QStringLiteral("مكتبة النيل"), QStringLiteral("مكتبة الشروق"),
                                                       QStringLiteral("مكتبة الأمل")};
        QTest::newRow("letter case ignored, trimmed")
            << QStringLiteral("  DAR ") << QStringList{QStringLiteral("Dar Alef"), QStringLiteral("dar beta")};
        // "النيل" is also the note of "dar beta", a column that is not searched.
        QTest::newRow("other columns ignored") << QStringLiteral("النيل") << QStringList{QStringLiteral("مكتبة النيل")};
        // The word occurs in no name; rows 1, 3 and 5 match by their kind alone.
        QTest::newRow("kind column searched")
            << QStringLiteral("صرف")
            << QStringList{QStringLiteral("Dar Alef"), QStringLiteral("dar beta"), QStringLiteral("مكتبة الأمل")};
        QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList{};
    }
    void searchLooksOnlyAtTheChosenColumns()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, parties);
        Fixture f;
        f.proxy.setSearchColumns({Party, Kind});
        f.proxy.setSearchText(typed);
        QCOMPARE(column(f.proxy, Party), parties);
        // The proxy keeps the text trimmed, so "  DAR " reads back as "DAR" and three blanks as an
        // empty search.
        QCOMPARE(f.proxy.searchText(), typed.trimmed());
    }

    void dayRangeCountsBothBoundDays_data()
    {
        QTest::addColumn<std::optional<QDate>>("from");
        QTest::addColumn<std::optional<QDate>>("to");
        QTest::addColumn<QStringList>("dates");
        const auto day = [](int d) { return std::optional<QDate>(QDate(2024, 3, d)); };
        // The unreadable date ("not a date") always stays.
        QTest::newRow("one day, from midnight to the last minute")
            << day(5) << day(5) << QStringList{"2024-03-05", "2024-03-05", "not"};
        QTest::newRow("bounds are days") << day(4) << day(6)
                                         << QStringList{"2024-03-04", "2024-03-05", "2024-03-05", "2024-03-06", "not"};
        // "not" comes before 7 March because filtering keeps the source order, and the unreadable
        // row stands fifth of six.
        QTest::newRow("the day after the end is out") << day(7) << day(8) << QStringList{"not", "2024-03-07"};
        QTest::newRow("from only") << day(6) << std::optional<QDate>()
                                   << QStringList{"2024-03-06", "not", "2024-03-07"};
        QTest::newRow("to only") << std::optional<QDate>() << day(4) << QStringList{"2024-03-04", "not"};
        QTest::newRow("reversed range is empty but for the unreadable") << day(6) << day(4) << QStringList{"not"};
        QTest::newRow("open") << std::optional<QDate>() << std::optional<QDate>()
                              << QStringList{"2024-03-04", "2024-03-05", "2024-03-05",
                                             "2024-03-06", "not",        "2024-03-07"};
    }
    void dayRangeCountsBothBoundDays()
    {
        QFETCH(std::optional<QDate>, from);
        QFETCH(std::optional<QDate>, to);
        QFETCH(QStringList, dates);
        Fixture f;
        f.proxy.setDateColumn(Date);
        // A bound of nullopt leaves that side open; with both open the filter lets each row
        // through.
        f.proxy.setDateRange({from, to});
        QStringList shown = column(f.proxy, Date);
        for (QString &s : shown)
            s = s.left(3) == QStringLiteral("not") ? QStringLiteral("not") : s;
        QCOMPARE(shown, dates);
    }

    void dateTextsAreReadWhenTheKeyIsAText()
    {
        // A column without a date key: the filter reads the stored text itself.
        RecordTableModel<Movement> model(
            {{.title = QStringLiteral("التاريخ"), .display = [](const Movement &m) { return m.date; }}});
        RecordFilterProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setSourceModel(&model);
        model.setRecords(sample());
        proxy.setDateColumn(0);
        // The key here is the full stored text, such as "2024-03-05 23:59", so the proxy has to
        // find the day in it before comparing. This column shows the text uncut, hence "not a
        // date" in full.
        proxy.setDateRange({QDate(2024, 3, 5), QDate(2024, 3, 5)});
        QCOMPARE(column(proxy, 0), (QStringList{"2024-03-05 00:00", "2024-03-05 23:59", "not a date"}));
    }

    void filtersCombineAndFollowNewLists()
    {
        Fixture f;
        f.proxy.setSearchColumns({Party});
        // Rows 0, 2 and 4 have this kind. The search then drops row 4, and the predicate drops row
        // 2 with its amount of 9, leaving row 0 with 100: a row must pass each filter that is set.
        f.proxy.setChoice(Kind, QStringLiteral("قبض"));
        QCOMPARE(f.proxy.rowCount(), 3);
        f.proxy.setSearchText(QStringLiteral("مكتبة"));
        QCOMPARE(column(f.proxy, Party), (QStringList{QStringLiteral("مكتبة النيل"), QStringLiteral("مكتبة الشروق")}));
        // The predicate is given a source row, so it can look the record up in the model directly,
        // whatever the proxy hides.
        f.proxy.setRowPredicate([&](int row) { return f.model.record(row).amount > 50; });
        QCOMPARE(column(f.proxy, Party), QStringList{QStringLiteral("مكتبة النيل")});
        // An empty function and nullopt switch their filters off; the search stays, and rows 0, 2
        // and 5 match it.
        f.proxy.setRowPredicate({});
        f.proxy.setChoice(Kind, std::nullopt);
        QCOMPARE(f.proxy.rowCount(), 3);
        // A new list is filtered by the same settings.
        QList<Movement> more = sample();
        more.append({QStringLiteral("مكتبة جديدة"), QStringLiteral("2024-04-01 10:00"), 1, QStringLiteral("صرف"), {}});
        f.model.setRecords(more);
        QCOMPARE(f.proxy.rowCount(), 4);
        // The rows shown are now source rows 0, 2, 5 and 6, so proxy row 3 maps to 6. Past the end
        // the answer is -1.
        QCOMPARE(f.proxy.sourceRow(3), 6);
        QCOMPARE(f.proxy.sourceRow(4), -1);
    }

    // A filter that keeps scattered rows is announced as one change of layout, not as a run
    // of removals per gap (a view walks all its rows for each), and a row that stays keeps
    // its persistent index, so the selection and the current row stay on it.
    void aFilterChangeIsOneLayoutChange()
    {
        Fixture f;
        QList<Movement> many;
        // Each third row from 0 gets the cash name: 667 of 2000. Odd rows get the first kind, so
        // 3, 9, 15 and so on match both filters, 333 in all.
        for (int i = 0; i < 2000; ++i)
            many.append({i % 3 ? QStringLiteral("مكتبة %1").arg(i) : QStringLiteral("نقدي"),
                         {},
                         double(i),
                         i % 2 ? QStringLiteral("قبض") : QStringLiteral("صرف"),
                         {}});
        f.model.setRecords(many);
        f.proxy.setSearchColumns({Party});
        // Row 3 is a multiple of three and odd, so it passes both filters; row 1 fails the search
        // at once.
        const QPersistentModelIndex kept = f.proxy.index(3, Party); // "نقدي", row 3
        const QPersistentModelIndex dropped = f.proxy.index(1, Party);
        // The spies are attached after the search columns are chosen, so they count just the four
        // filter changes that follow.
        QSignalSpy removed(&f.proxy, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&f.proxy, &QAbstractItemModel::rowsInserted);
        QSignalSpy layout(&f.proxy, &QAbstractItemModel::layoutChanged);
        f.proxy.setSearchText(QStringLiteral("نقدي"));
        QCOMPARE(f.proxy.rowCount(), 667);
        f.proxy.setChoice(Kind, QStringLiteral("قبض"));
        QCOMPARE(f.proxy.rowCount(), 333);
        f.proxy.setChoice(Kind, std::nullopt);
        f.proxy.setSearchText({});
        QCOMPARE(f.proxy.rowCount(), 2000);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(inserted.count(), 0);
        // One for each call: search set, choice set, choice cleared, search cleared.
        QCOMPARE(layout.count(), 4);
        QVERIFY(kept.isValid());
        QCOMPARE(kept.row(), 3);
        QCOMPARE(kept.data().toString(), QStringLiteral("نقدي"));
        // A persistent index that has become invalid stays so, even though its row is shown again
        // at the end.
        QVERIFY(!dropped.isValid()); // its row left with the first filter
    }

    void sortsByKeysNotTexts_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QStringList>("parties");
        // Amounts 100, -20, 9, 10, 5, 9: numeric order, and the two 9s keep list order.
        QTest::newRow("amount up") << int(Amount) << Qt::AscendingOrder
                                   << QStringList{"Dar Alef",    "تالف",     "مكتبة الشروق",
                                                  "مكتبة الأمل", "dar beta", "مكتبة النيل"};
        // Equal amounts keep list order here too, so this is not simply the ascending list turned
        // round.
        QTest::newRow("amount down") << int(Amount) << Qt::DescendingOrder
                                     << QStringList{"مكتبة النيل", "dar beta", "مكتبة الشروق",
                                                    "مكتبة الأمل", "تالف",     "Dar Alef"};
        // The unreadable date has no key and comes first.
        QTest::newRow("date up") << int(Date) << Qt::AscendingOrder
                                 << QStringList{"تالف",         "مكتبة النيل", "Dar Alef",
                                                "مكتبة الشروق", "dar beta",    "مكتبة الأمل"};
    }
    void sortsByKeysNotTexts()
    {
        QFETCH(int, col);
        QFETCH(Qt::SortOrder, order);
        QFETCH(QStringList, parties);
        Fixture f;
        f.proxy.sort(col, order);
        QCOMPARE(column(f.proxy, Party), parties);
    }

    void sortFollowsANewList()
    {
        Fixture f;
        f.proxy.sort(Amount, Qt::AscendingOrder);
        QCOMPARE(f.proxy.index(0, Party).data().toString(), QStringLiteral("Dar Alef"));
        // Fewer rows, other amounts: the order comes from the new keys, not the old ones.
        f.model.setRecords({{QStringLiteral("b"), {}, 3, {}, {}},
                            {QStringLiteral("a"), {}, 1, {}, {}},
                            {QStringLiteral("c"), {}, 2, {}, {}}});
        // Amounts 3, 1 and 2 come out as 1, 2, 3 with no new call to sort: the proxy keeps the
        // column and order it was given.
        QCOMPARE(column(f.proxy, Party), (QStringList{"a", "c", "b"}));
        f.model.setRecords({{QStringLiteral("x"), {}, 7, {}, {}},
                            {QStringLiteral("y"), {}, -7, {}, {}},
                            {QStringLiteral("z"), {}, 0, {}, {}}});
        // The same row count with new amounts, 7, -7 and 0, gives -7, 0, 7.
        QCOMPARE(column(f.proxy, Party), (QStringList{"y", "z", "x"}));
    }
};

// Both classes are declared in this .cpp file, so the one moc include after them covers the two.
PUBLISHING_TEST(RecordTableModelTest)
PUBLISHING_TEST(RecordFilterProxyTest)

#include "record_table_test.moc"
