// How one row of cells becomes an import's row map: skip rules, defaults, numbers.
#include "domain/import_rows.h"
#include "support/test_registry.h"

#include <QTest>

using ImportRows::Cells;

namespace {
// A cell without a value. It is not the same as v(""), a cell that holds a text of length 0, and
// the readers treat the two differently in places.
const std::optional<QString> empty = std::nullopt;
std::optional<QString> v(const char *text)
{
    return QString::fromUtf8(text);
}
}

// These tests build the cells by hand and need no workbook. A cell's position in the list is its
// column: the first is A, the second B.
class ImportRowsTest : public QObject
{
    Q_OBJECT
private slots:
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        // An invalid QVariant in either column stands for "no number", so one table can serve both
        // readInteger and readReal.
        QTest::addColumn<QVariant>("integer");
        QTest::addColumn<QVariant>("real");
        QTest::newRow("whole") << "3" << QVariant(3) << QVariant(3.0);
        QTest::newRow("blanks around") << " 12 " << QVariant(12) << QVariant(12.0);
        QTest::newRow("negative") << "-2" << QVariant(-2) << QVariant(-2.0);
        // A fraction is neither rounded nor cut to 3: it is refused as an integer and accepted
        // only as a real.
        QTest::newRow("fraction") << "3.5" << QVariant() << QVariant(3.5);
        QTest::newRow("thousands separator") << "1,500" << QVariant() << QVariant();
        QTest::newRow("word") << "ثلاثة" << QVariant() << QVariant();
        QTest::newRow("empty") << "" << QVariant() << QVariant();
        QTest::newRow("not finite") << "inf" << QVariant() << QVariant();
        // The value lies above 2147483647, the largest 32-bit int, so it must give no integer
        // instead of a wrapped one. A double holds it exactly.
        QTest::newRow("too large for an integer") << "99999999999" << QVariant() << QVariant(99999999999.0);
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, integer);
        QFETCH(QVariant, real);
        const auto i = ImportRows::readInteger(text);
        QCOMPARE(i ? QVariant(*i) : QVariant(), integer);
        const auto r = ImportRows::readReal(text);
        QCOMPARE(r ? QVariant(*r) : QVariant(), real);
    }

    void salesQuantity_data()
    {
        QTest::addColumn<Cells>("cells");
        QTest::addColumn<int>("quantity");
        QTest::newRow("text 3") << Cells{v("ك"), v("3")} << 3;
        // The fraction is no integer, so the quantity falls back to the default 1, not to 3 or 4.
        QTest::newRow("3.5") << Cells{v("ك"), v("3.5")} << 1;
        QTest::newRow("word") << Cells{v("ك"), v("كثير")} << 1;
        QTest::newRow("empty B") << Cells{v("ك"), empty} << 1;
        // The list ends before B here, while the row above has B without a value. Both must give
        // 1, so the cell list may not be indexed without regard to its length.
        QTest::newRow("missing B") << Cells{v("ك")} << 1;
    }
    void salesQuantity()
    {
        QFETCH(Cells, cells);
        QFETCH(int, quantity);
        const auto row = ImportRows::salesItem(cells);
        QVERIFY(row);
        QCOMPARE(row->value("bookName"), QVariant(QStringLiteral("ك")));
        QCOMPARE(row->value("quantity").typeId(), QMetaType::Int);
        QCOMPARE(row->value("quantity").toInt(), quantity);
    }

    void skippedRows()
    {
        // Three ways for A to be unusable: no cells at all, a cell without a value, and the same
        // with B filled. The last shows that a quantity alone does not keep a row.
        QVERIFY(!ImportRows::salesItem({}));
        QVERIFY(!ImportRows::salesItem({empty, v("3")}));
        QVERIFY(!ImportRows::purchaseItem({empty}));
        QVERIFY(!ImportRows::client({}));
        QVERIFY(!ImportRows::book({v("ن"), v("ت")})); // fewer than three cells
        QVERIFY(!ImportRows::book({v("ن"), v("ت"), empty, v("م")})); // C empty
        QVERIFY(!ImportRows::account({empty, v("اسم")}));
        // An account needs both code and name, and a name of "" skips the row just as a missing
        // one does.
        QVERIFY(!ImportRows::account({v("1101"), v("")}));
        // A text of "" is a value for the sales reader (only a cell without value is empty).
        QVERIFY(ImportRows::salesItem({v("")}));
    }

    void purchaseDefaults()
    {
        // Five cells, A to E. B has no value, D is no number and F onwards is missing, so the
        // checks below cover all three ways to reach a default.
        const auto row = ImportRows::purchaseItem({v("كتاب"), empty, v("تصنيف"), v("x"), v("12.5")});
        QVERIFY(row);
        QCOMPARE(row->value("authorName"), QVariant(QString()));
        QCOMPARE(row->value("categoryName"), QVariant(QStringLiteral("تصنيف")));
        QCOMPARE(row->value("quantity"), QVariant(1));
        QCOMPARE(row->value("price"), QVariant(12.5));
        QCOMPARE(row->value("sellingPrice"), QVariant(0.0));
        QCOMPARE(row->value("publisherName"), QVariant(QString()));
        // The map has all ten keys even though only five cells were given.
        QCOMPARE(row->size(), 10);
    }

    void bookNoneAndEmpty()
    {
        // A and B empty: none; D and E empty: none; H to J missing: "" and 0.
        const auto row = ImportRows::book({empty, empty, v("كتاب"), empty, empty, v("1,500"), empty});
        QVERIFY(row);
        // A to E exist here but lack a value, apart from the name in C, so these four fields are
        // none and not "".
        QVERIFY(row->value("publisherName").isNull());
        QVERIFY(row->value("categoryName").isNull());
        QVERIFY(row->value("authorName").isNull());
        QVERIFY(row->value("publicationYear").isNull());
        QCOMPARE(row->value("price"), QVariant(0.0));
        // G has no value and F is not a number, yet both amounts end as 0.0.
        QCOMPARE(row->value("cost"), QVariant(0.0));
        QCOMPARE(row->value("depositNumber"), QVariant(QString()));
        QCOMPARE(row->value("isbn"), QVariant(QString()));
        QCOMPARE(row->value("quantity"), QVariant(0));

        // All ten columns filled: price comes from F, cost from G and quantity from J as numbers,
        // while the year in E stays a text.
        const auto full = ImportRows::book(
            {v("ن"), v("ت"), v("ك"), v("م"), v("2024"), v("150"), v("100"), v("1/2024"), v("978"), v("7")});
        QCOMPARE(full->value("price"), QVariant(150.0));
        QCOMPARE(full->value("quantity"), QVariant(7));
        QCOMPARE(full->value("publicationYear"), QVariant(QStringLiteral("2024")));
    }

    void clientFlags()
    {
        auto row = ImportRows::client({v("شركة"), empty, empty, empty, empty, v("نعم"), empty, v("لا")});
        // The flag depends only on its own cell: it is true although the mobile1 number is empty.
        QCOMPARE(row->value("isWhatsApp1"), QVariant(true));
        QCOMPARE(row->value("isWhatsApp2"), QVariant(false));
        QCOMPARE(row->value("managerName"), QVariant(QString()));
        QCOMPARE(row->value("mobile1"), QVariant(QString()));
        QVERIFY(row->value("address").isNull());
        QVERIFY(row->value("landline").isNull());
        QVERIFY(row->value("mobile2").isNull());
        // The flag's text is compared without trimming, so the trailing blank makes it false. The
        // list ends at F, which leaves the second flag's cell missing, and that is false as well.
        row = ImportRows::client({v("شركة"), v(""), v(""), v(""), v(""), v("نعم ")});
        QCOMPARE(row->value("isWhatsApp1"), QVariant(false));
        QCOMPARE(row->value("isWhatsApp2"), QVariant(false));
    }

    void accountTrimming()
    {
        // A code of one blank is a text, so it passes the skip rule and only afterwards is trimmed
        // to "". The missing type and parent take their defaults.
        auto row = ImportRows::account({v(" "), v(" الصندوق "), empty});
        QVERIFY(row);
        QCOMPARE(row->value("code"), QVariant(QString()));
        QCOMPARE(row->value("name"), QVariant(QStringLiteral("الصندوق")));
        QCOMPARE(row->value("type"), QVariant(QStringLiteral("الأصول")));
        QCOMPARE(row->value("parentCode"), QVariant(QString()));
        // Given values replace the defaults and are trimmed too: " 2 " becomes "2".
        row = ImportRows::account({v("2101"), v("الموردين"), v(" الخصوم "), v(" 2 ")});
        QCOMPARE(row->value("type"), QVariant(QStringLiteral("الخصوم")));
        QCOMPARE(row->value("parentCode"), QVariant(QStringLiteral("2")));
    }

    void rowLabel()
    {
        QCOMPARE(ImportRows::rowLabel(QStringLiteral("SalesItems"), 5),
                 QStringLiteral("الورقة \"SalesItems\" - الصف 5"));
    }
};

PUBLISHING_TEST(ImportRowsTest)
#include "import_rows_test.moc"
