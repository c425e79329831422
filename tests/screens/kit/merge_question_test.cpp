// The question a document editor asks when a book is added a second time, as it looks: its
// title "الكتاب موجود بالفعل" and its "نعم، أضف العدد" drawn in orange.
#include "screens/editor_test_util.h"
#include "screens/sales/sales_document_editor.h"
#include "screens/sales/sales_invoice_page.h"
#include "screens/screen_session.h"
#include "shell/shell_fixture.h"
#include "support/mark_contrast.h"
#include "support/test_registry.h"
#include "widgets/confirm_dialog.h"
#include "widgets/theme.h"

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

struct EditorWorld : ScreenTest::Session, ScreenTest::Shelf
{
    EditorWorld() : ScreenTest::Session(Start::Later) {}
};

// The colour of the text drawn in `label`: the commonest of the pixels far from its ground.
QColor inkOf(QWidget *widget)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor ground = TestSupport::dominantColour(image, image.rect());
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            if (TestSupport::contrast(c, ground) > 2.5) ++counts[c.rgb()];
        }
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), best = it.key();
    return most > 0 ? QColor::fromRgb(best) : QColor();
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 60;
}

QString named(const QColor &c)
{
    return c.isValid() ? c.name() : QStringLiteral("none");
}

} // namespace

class MergeQuestionTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ShellTest::closeAllDialogs(); }

    void theQuestionIsOrange()
    {
        EditorWorld world;
        auto *page = world.startOn<SalesInvoicePage>();
        world.stock(world);
        EditorTest::clickThrough(page->addButton());
        auto *editor = ShellTest::waitForDialog<SalesDocumentEditor>();
        QVERIFY(editor);
        for (int i = 0; i < 2; ++i) {
            TestSupport::typeText(editor->barcodeField(), QStringLiteral("978-1"));
            EditorTest::enter(editor->barcodeField());
            EditorTest::type(editor->quantityField(), QStringLiteral("1"));
            EditorTest::enter(editor->quantityField());
        }
        auto *question = ShellTest::waitForDialog<ConfirmDialog>();
        QVERIFY(question);
        QTRY_VERIFY(question->isVisible());
        QCOMPARE(question->titleLabel()->text(), QStringLiteral("الكتاب موجود بالفعل"));
        QCOMPARE(question->confirmButton()->text(), QStringLiteral("نعم، أضف العدد"));

        // The title's letters are orange, as the confirming button's fill, under white letters.
        const QColor title = inkOf(question->titleLabel());
        QVERIFY2(near(title, Theme::deepOrange), qPrintable(named(title)));
        const QImage button = question->confirmButton()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor fill = TestSupport::dominantColour(button, button.rect().adjusted(4, 4, -4, -4));
        QVERIFY2(near(fill, Theme::deepOrange), qPrintable(named(fill)));
        QVERIFY2(near(inkOf(question->confirmButton()), Theme::white),
                 qPrintable(named(inkOf(question->confirmButton()))));
        // "إلغاء" stays plain, and the question's text is not orange.
        QVERIFY(!near(inkOf(question->cancelButton()), Theme::deepOrange));
        QVERIFY(!near(inkOf(question->messageLabel()), Theme::deepOrange));

        question->confirmButton()->click();
        QTRY_COMPARE(editor->state().lines().size(), 1);
        QCOMPARE(editor->state().lines().at(0).quantity, 2);
    }
};

PUBLISHING_TEST(MergeQuestionTest)
#include "merge_question_test.moc"
