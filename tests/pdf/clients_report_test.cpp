// The contact report of the registers, read back from its PDF: landscape pages, title and
// subtitle, the column titles, one row per party in the order given with "-" for absent
// texts and the WhatsApp mark, and the title row again on every page of a long list.
#include "services/reports/list_reports.h"
#include "support/await.h"
#include "support/pdf_test_util.h"
#include "support/test_registry.h"

#include <QTest>

using namespace TestSupport;

namespace {
PublishingClient party(const QString &name, const QString &mobile1, bool whatsApp1,
                       std::optional<QString> mobile2 = std::nullopt, bool whatsApp2 = false)
{
    PublishingClient p;
    p.id = name;
    p.companyName = name;
    p.managerName = QStringLiteral("مدير ") + name;
    p.mobile1 = mobile1;
    p.isWhatsApp1 = whatsApp1;
    p.mobile2 = mobile2;
    p.isWhatsApp2 = whatsApp2;
    return p;
}

bool inOrder(const QString &text, const QStringList &parts)
{
    qsizetype from = 0;
    for (const QString &part : parts) {
        from = text.indexOf(compact(part), from);
        if (from < 0) return false;
    }
    return true;
}
}

class ClientsReportTest : public QObject
{
    Q_OBJECT
private slots:
    void contactListOfTheGivenParties()
    {
        PublishingClient withAddress = party(QStringLiteral("مكتبة النيل"), QStringLiteral("01001"), true);
        withAddress.address = QStringLiteral("شارع قصر النيل");
        withAddress.landline = QStringLiteral("0223");
        const QList<PublishingClient> parties{
            withAddress,
            party(QStringLiteral("دار الشروق"), QStringLiteral("01002"), false, QStringLiteral("01112"), true),
            party(QStringLiteral("مطبعة الأمل"), QStringLiteral("01003"), false, std::nullopt, true),
        };
        const PdfReader pdf(await(ListReports::generatePublishingClientsReport(parties)));
        QVERIFY(pdf.isValid());
        QCOMPARE(pdf.pageCount(), 1);
        QCOMPARE(pdf.pageSize(0).toSize(), QSizeF(841.89, 595.28).toSize());
        const QString text = compact(pdf.allText());
        QVERIFY(text.contains(compact(QStringLiteral("تقرير العملاء"))));
        QVERIFY(text.contains(compact(QStringLiteral("بيانات الاتصال والعناوين"))));
        for (const char *title : {"اسم الشركة", "المدير", "العنوان", "تليفون أرضي", "موبايل 1", "موبايل 2"})
            QVERIFY2(text.contains(compact(QString::fromUtf8(title))), title);
        // The columns run from the left edge, so a right-to-left reading meets the last first.
        QVERIFY(inOrder(text, {"موبايل 2", "موبايل 1", "تليفون أرضي", "العنوان", "المدير", "اسم الشركة"}));
        // Rows in the order given; the mark follows the number, or the dash of a missing one.
        QVERIFY(inOrder(text, {"مكتبة النيل", "دار الشروق", "مطبعة الأمل"}));
        QVERIFY(text.contains(compact(QStringLiteral("شارع قصر النيل"))));
        // Brackets come back mirrored from right-to-left text: compare without them.
        QString marks = text;
        marks.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        QCOMPARE(marks.count(QStringLiteral("واتساب")), 3);
        QVERIFY(marks.contains(QStringLiteral("01001واتساب")));
        QVERIFY(marks.contains(QStringLiteral("01112واتساب")));
        QVERIFY(marks.contains(QStringLiteral("-واتساب")));
        QVERIFY(!marks.contains(QStringLiteral("01002واتساب")) && !marks.contains(QStringLiteral("01003واتساب")));
    }

    void supplierTitleAndTitleRowOnEveryPage()
    {
        QList<PublishingClient> parties;
        for (int i = 1; i <= 60; ++i)
            parties.append(party(QStringLiteral("مورد رقم %1").arg(i), QStringLiteral("0100%1").arg(i), false));
        const PdfReader pdf(
            await(ListReports::generatePublishingClientsReport(parties, QStringLiteral("تقرير موردي النشر"))));
        QVERIFY(pdf.pageCount() >= 2);
        QVERIFY(compact(pdf.pageText(0)).contains(compact(QStringLiteral("تقرير موردي النشر"))));
        for (int page = 1; page < pdf.pageCount(); ++page) {
            const QString text = compact(pdf.pageText(page));
            QVERIFY(text.contains(compact(QStringLiteral("اسم الشركة"))));
            QVERIFY(!text.contains(compact(QStringLiteral("تقرير موردي النشر")))); // the header stands once
        }
        QVERIFY(inOrder(compact(pdf.allText()), {"مورد رقم 1", "مورد رقم 30", "مورد رقم 60"}));
    }
};

PUBLISHING_TEST(ClientsReportTest)

#include "clients_report_test.moc"
