// The checks a book and a party pass before the store sends them, against fixed lists.
#include "domain/record_rules.h"
#include "support/record_builders.h"
#include "support/test_registry.h"

#include <QTest>

namespace {
// Fills every field the rules ask for, so a test can spoil one field and know which check
// answered. Left out, the ISBN stays a null string, which is how "Gamma" comes to have none.
PublishingBook book(const QString &id, const QString &name, const QString &isbn = QString())
{
    PublishingBook b;
    b.id = id;
    b.bookName = name;
    b.authorName = QStringLiteral("مؤلف");
    b.price = 50;
    b.categoryId = QStringLiteral("cat1");
    b.isbn = isbn;
    return b;
}

using TestSupport::Records::party;

// "Alpha Book" (ISBN "978-1"), "Beta" (ISBN "-"), "Gamma" (none), "Delta" ("978-x").
const QList<PublishingBook> &catalogue()
{
    // Built on the first call and shared by every later row, hence the const reference. The ids
    // matter as much as the names: the update rows pass "b1" as the record being edited and expect
    // clashes with the other three.
    static const QList<PublishingBook> books{book("b1", "Alpha Book", "978-1"), book("b2", "Beta", "-"),
                                             book("b3", "Gamma"), book("b4", "Delta", "978-x")};
    return books;
}

const QList<PublishingClient> &clients()
{
    // The two names sit under different ids, so a row can exclude one record and still clash with
    // the other.
    static const QList<PublishingClient> list{party("c1", "Nile House", false), party("c2", "دار النيل", false)};
    return list;
}

const QList<PublishingClient> &suppliers()
{
    // Kept apart from the clients because validateClient is handed a list of one kind; a name
    // shared across the two lists must not clash.
    static const QList<PublishingClient> list{party("s1", "Paper Co", true)};
    return list;
}
} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row.
// In both tables an empty expected text means the record is accepted; otherwise it is the exact
// message, so a change of wording in the rules has to be made here too.
class RecordRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void validateBook_data()
    {
        // Qt Test checks each streamed cell against its column's type, so prices are written 10.0
        // rather than 10. Plain literals become QString.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("author");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("categoryId");
        QTest::addColumn<QString>("categoryName");
        QTest::addColumn<QString>("isbn");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("isUpdate");
        QTest::addColumn<QString>("expected");

        // Three blanks count as no name; the other required fields are filled, so no other check
        // can answer.
        QTest::newRow("blank name") << "   "
                                    << "a" << 10.0 << "cat1"
                                    << ""
                                    << ""
                                    << "n" << false << "اسم الكتاب إلزامي ولا يمكن أن يكون فارغاً";
        // Name, author, price and category are all missing here, and the name's message is the one
        // expected. This fixes which check comes first.
        QTest::newRow("blank name before blank author") << ""
                                                        << "" << 0.0 << ""
                                                        << ""
                                                        << ""
                                                        << "n" << false << "اسم الكتاب إلزامي ولا يمكن أن يكون فارغاً";
        QTest::newRow("blank author") << "New"
                                      << "  " << 10.0 << "cat1"
                                      << ""
                                      << ""
                                      << "n" << false << "اسم المؤلف إلزامي";
        // Price and category are both missing; the price has to be reported first.
        QTest::newRow("zero price before category") << "New"
                                                    << "a" << 0.0 << ""
                                                    << ""
                                                    << ""
                                                    << "n" << false << "السعر إلزامي ويجب أن يكون أكبر من صفر";
        QTest::newRow("negative price") << "New"
                                        << "a" << -5.0 << "cat1"
                                        << ""
                                        << ""
                                        << "n" << false << "السعر إلزامي ويجب أن يكون أكبر من صفر";
        // Every ordered comparison with NaN is false, so a rule written as "refuse when price <=
        // 0" would let this row through. The rule must refuse whatever is not greater than zero.
        QTest::newRow("price not a number") << "New"
                                            << "a" << qQNaN() << "cat1"
                                            << ""
                                            << ""
                                            << "n" << false << "السعر إلزامي ويجب أن يكون أكبر من صفر";
        QTest::newRow("no category") << "New"
                                     << "a" << 10.0 << ""
                                     << ""
                                     << ""
                                     << "n" << false << "تصنيف الكتاب إلزامي";
        // A category name without an id is enough to satisfy the category rule.
        QTest::newRow("category name only") << "New"
                                            << "a" << 10.0 << ""
                                            << "روايات"
                                            << ""
                                            << "n" << false << "";
        // Trimmed and compared without case this is "Alpha Book". The message quotes the name as
        // typed, outer blanks included.
        QTest::newRow("name in other case with blanks")
            << " alpha BOOK "
            << "a" << 10.0 << "cat1"
            << ""
            << ""
            << "n" << false << "اسم الكتاب \" alpha BOOK \" موجود بالفعل في المخزن";
        // Both the name and the ISBN are already in the catalogue, but on b1 itself, which an
        // update leaves out of the comparison.
        QTest::newRow("update keeps own name") << "Alpha Book"
                                               << "a" << 10.0 << "cat1"
                                               << ""
                                               << "978-1"
                                               << "b1" << true << "";
        // An update leaves out its own record and no other: "beta" belongs to b2 while b1 is being
        // edited.
        QTest::newRow("update to another's name") << "beta"
                                                  << "a" << 10.0 << "cat1"
                                                  << ""
                                                  << ""
                                                  << "b1" << true << "اسم الكتاب \"beta\" موجود بالفعل في المخزن";
        // The id equals b1's, yet the name is refused: a record is left out because isUpdate is
        // true, not because the ids happen to match.
        QTest::newRow("same name as new book with own id")
            << "Alpha Book"
            << "a" << 10.0 << "cat1"
            << ""
            << ""
            << "b1" << false << "اسم الكتاب \"Alpha Book\" موجود بالفعل في المخزن";
        // The name clashes with b3 and the ISBN with b1; the name is reported.
        QTest::newRow("name before isbn") << "gamma"
                                          << "a" << 10.0 << "cat1"
                                          << ""
                                          << "978-1"
                                          << "n" << false << "اسم الكتاب \"gamma\" موجود بالفعل في المخزن";
        // The ISBN is trimmed for the comparison but quoted as typed in the message.
        QTest::newRow("isbn taken") << "New"
                                    << "a" << 10.0 << "cat1"
                                    << ""
                                    << " 978-1 "
                                    << "n" << false << "الترقيم الدولي (ISBN) \" 978-1 \" موجود بالفعل لكتاب آخر";
        // b2 holds "-" as well. A dash stands for "no ISBN", so books may share it.
        QTest::newRow("isbn dash shared") << "New"
                                          << "a" << 10.0 << "cat1"
                                          << ""
                                          << "-"
                                          << "n" << false << "";
        // The blanks have to be trimmed before the dash is recognised, or this value would be
        // treated as a real ISBN.
        QTest::newRow("isbn dash with blanks shared") << "New"
                                                      << "a" << 10.0 << "cat1"
                                                      << ""
                                                      << " - "
                                                      << "n" << false << "";
        // b3 has no ISBN either; two missing ones are not a clash.
        QTest::newRow("no isbn shared") << "New"
                                        << "a" << 10.0 << "cat1"
                                        << ""
                                        << ""
                                        << "n" << false << "";
        QTest::newRow("update keeps own isbn") << "Alpha Book"
                                               << "a" << 10.0 << "cat1"
                                               << ""
                                               << "978-1"
                                               << "b1" << true << "";
        // The name is b1's own and passes, so the check reaches the ISBN, which is b4's.
        QTest::newRow("update to another's isbn")
            << "Alpha Book"
            << "a" << 10.0 << "cat1"
            << ""
            << "978-x"
            << "b1" << true << "الترقيم الدولي (ISBN) \"978-x\" موجود بالفعل لكتاب آخر";
        // Unlike names, ISBNs are compared with case: "978-X" is not b4's "978-x".
        QTest::newRow("isbn differs in case") << "New"
                                              << "a" << 10.0 << "cat1"
                                              << ""
                                              << "978-X"
                                              << "n" << false << "";
    }

    void validateBook()
    {
        QFETCH(QString, name);
        QFETCH(QString, author);
        QFETCH(double, price);
        QFETCH(QString, categoryId);
        QFETCH(QString, categoryName);
        QFETCH(QString, isbn);
        QFETCH(QString, id);
        QFETCH(bool, isUpdate);
        QFETCH(QString, expected);

        PublishingBook b;
        b.id = id;
        b.bookName = name;
        b.authorName = author;
        b.price = price;
        // An empty cell leaves the field as constructed, so these rows cover a category that was
        // never set. One that is set but empty is tested separately below.
        if (!categoryId.isEmpty()) b.categoryId = categoryId;
        if (!categoryName.isEmpty()) b.categoryName = categoryName;
        b.isbn = isbn;
        // No message and an empty expected text compare equal, which lets one comparison serve
        // accepted and refused rows.
        QCOMPARE(RecordRules::validateBook(b, catalogue(), isUpdate).value_or(QString()), expected);
    }

    void emptyCatalogueRefusesOnlyMissingFields()
    {
        // The same name and ISBN as b1 pass here, since there is no record to clash with.
        QVERIFY(!RecordRules::validateBook(book("n", "Alpha Book", "978-1"), {}).has_value());
        PublishingBook noCategory = book("n", "x");
        noCategory.categoryId = QString(); // present but empty counts as missing
        noCategory.categoryName = QString();
        QCOMPARE(RecordRules::validateBook(noCategory, {}).value_or(QString()), QStringLiteral("تصنيف الكتاب إلزامي"));
    }

    void validateClient_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isSupplier");
        QTest::addColumn<QString>("excludeId");
        QTest::addColumn<QString>("expected");

        // The common tail of every refusal, whether the name is taken by a client or by a
        // supplier.
        const QString advice = QStringLiteral(". يرجى استخدام اسم مختلف أو تعديل الحساب الموجود.");
        QTest::newRow("new client") << "Other" << false << ""
                                    << "";
        // Accepted because the test passes the clients alone, and "Paper Co" is in the suppliers'
        // list.
        QTest::newRow("client named like a supplier") << "Paper Co" << false << ""
                                                      << "";
        // Names match without case or outer blanks, as for books, and the message again keeps the
        // typed form.
        QTest::newRow("client in other case with blanks")
            << "  nile HOUSE " << false << ""
            << QStringLiteral("اسم الشركة \"  nile HOUSE \" مسجل بالفعل كعميل") + advice;
        QTest::newRow("arabic client") << "دار النيل" << false << ""
                                       << QStringLiteral("اسم الشركة \"دار النيل\" مسجل بالفعل كعميل") + advice;
        QTest::newRow("supplier taken") << "paper co" << true << ""
                                        << QStringLiteral("اسم الشركة \"paper co\" مسجل بالفعل كمورد") + advice;
        QTest::newRow("supplier named like a client") << "Nile House" << true << ""
                                                      << "";
        // c1 is the record being edited, so its own name does not count against it.
        QTest::newRow("update keeps own name") << "Nile House" << false << "c1"
                                               << "";
        // The name belongs to c1; leaving c2 out of the comparison does not excuse the clash.
        QTest::newRow("exclusion of another record")
            << "Nile House" << false << "c2" << QStringLiteral("اسم الشركة \"Nile House\" مسجل بالفعل كعميل") + advice;
        // The opposite case: c1 is left out, but the name belongs to c2.
        QTest::newRow("update to another client's name")
            << "دار النيل" << false << "c1" << QStringLiteral("اسم الشركة \"دار النيل\" مسجل بالفعل كعميل") + advice;
    }

    void validateClient()
    {
        QFETCH(QString, name);
        QFETCH(bool, isSupplier);
        QFETCH(QString, excludeId);
        QFETCH(QString, expected);

        // An empty cell stands for a new record, with nothing to leave out; the rule expects no
        // value at all for that rather than an empty id.
        const std::optional<QString> exclude = excludeId.isEmpty() ? std::nullopt : std::optional<QString>(excludeId);
        // Picking the list of the right kind is the caller's job. Both branches are const
        // references, so the list is not copied.
        const QList<PublishingClient> &sameKind = isSupplier ? suppliers() : clients();
        QCOMPARE(RecordRules::validateClient(name, isSupplier, sameKind, exclude).value_or(QString()), expected);
    }
};

// The .moc include has to follow the class: Q_OBJECT in a .cpp file needs its generated code
// compiled in the same file.
PUBLISHING_TEST(RecordRulesTest)
#include "record_rules_test.moc"
