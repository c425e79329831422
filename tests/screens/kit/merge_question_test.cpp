// The question a document editor asks when a book is added a second time, as it looks: its
// title "الكتاب موجود بالفعل" and its "نعم، أضف العدد" drawn in orange, and its text laid out
// with no paragraph ending on a word alone ("2؟" under the question).
#include "domain/document_editor_state.h"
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

// The left and right ends of the letters of each line `label` draws, top to bottom: the bands
// of its picture's rows that hold ink, a dot below its letters (a blank row or two under them)
// counted with its line.
QList<QPair<int, int>> inkedLines(QWidget *label)
{
    constexpr int kDotGap = 3;
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor ground = TestSupport::dominantColour(image, image.rect());
    QList<QPair<int, int>> lines;
    int lastInked = -kDotGap - 2;
    for (int y = 0; y < image.height(); ++y) {
        int left = image.width(), right = -1;
        for (int x = 0; x < image.width(); ++x)
            if (TestSupport::contrast(QColor::fromRgb(image.pixel(x, y)), ground) > 1.5) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        if (right < 0) continue;
        if (y - lastInked <= kDotGap + 1) {
            lines.last().first = std::min(lines.last().first, left);
            lines.last().second = std::max(lines.last().second, right);
        } else {
            lines.append({left, right});
        }
        lastInked = y;
    }
    return lines;
}

// The lines drawn shorter than a quarter of the longest (a word left alone, as "2؟" under
// the question), or why none could be read.
QString shortLines(QWidget *label)
{
    const QList<QPair<int, int>> lines = inkedLines(label);
    if (lines.size() < 2) return QStringLiteral("%1 lines drawn").arg(lines.size());
    int longest = 0;
    for (const auto &[left, right] : lines)
        longest = std::max(longest, right - left + 1);
    QStringList found;
    for (int i = 0; i < lines.size(); ++i)
        if (const int width = lines.at(i).second - lines.at(i).first + 1; 4 * width < longest)
            found << QStringLiteral("line %1 of %2: %3 px of %4").arg(i + 1).arg(lines.size()).arg(width).arg(longest);
    return found.join(QStringLiteral("; "));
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
        // The sum stays on the question's line.
        QVERIFY2(shortLines(question->messageLabel()).isEmpty(), qPrintable(shortLines(question->messageLabel())));

        question->confirmButton()->click();
        QTRY_COMPARE(editor->state().lines().size(), 1);
        QCOMPARE(editor->state().lines().at(0).quantity, 2);
    }

    // The question's text for books of short and long names and counts of one to four
    // digits, in an invoice and a quotation: kept as written, and no line left with a word
    // alone.
    void noParagraphEndsOnAWordAlone_data()
    {
        QTest::addColumn<bool>("quotation");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("more");
        QTest::newRow("invoice, 1 and 1") << false << QStringLiteral("كثيب") << 1 << 1;
        QTest::newRow("quotation, 1 and 1") << true << QStringLiteral("الأيام") << 1 << 1;
        QTest::newRow("quotation, a short name") << true << QStringLiteral("كثيب") << 1 << 1;
        QTest::newRow("invoice, 10 and 990") << false << QStringLiteral("الأيام") << 10 << 990;
        QTest::newRow("invoice, a long name")
            << false << QStringLiteral("موسوعة تاريخ الأدب العربي من الجاهلية إلى العصر الحديث") << 3 << 2;
        QTest::newRow("quotation, a longer name")
            << true
            << QStringLiteral("الأعمال الكاملة للشاعر في مجلدات ثلاثة مع شروح وتعليقات وفهارس تفصيلية للأعلام والأماكن")
            << 25 << 120;
    }
    void noParagraphEndsOnAWordAlone()
    {
        QFETCH(bool, quotation);
        QFETCH(QString, name);
        QFETCH(int, first);
        QFETCH(int, more);
        Theme::apply(*qApp); // the program's style sheet, as at its start
        DocumentEditorState state(quotation ? DocumentEditorState::Kind::Quotation
                                            : DocumentEditorState::Kind::SalesInvoice);
        PublishingBook book;
        book.id = QStringLiteral("b1");
        book.bookName = name;
        book.price = 50;
        book.quantity = 5000;
        int ids = 0;
        const auto newId = [&ids] { return QStringLiteral("line-%1").arg(++ids); };
        state.commit(state.prepareEntry(book, QString::number(first), QStringLiteral("50"), newId));
        const LineEntry entry = state.prepareEntry(book, QString::number(more), QStringLiteral("50"), newId);
        QCOMPARE(entry.outcome, LineEntry::Outcome::ConfirmMerge);

        ConfirmDialog question(nullptr, QStringLiteral("الكتاب موجود بالفعل"), entry.message,
                               QStringLiteral("نعم، أضف العدد"), QStringLiteral("إلغاء"), ConfirmDialog::Tone::Caution);
        question.show();
        QVERIFY(QTest::qWaitForWindowExposed(&question));
        QLabel *label = question.messageLabel();
        QCOMPARE(label->text(), entry.message);
        QVERIFY2(shortLines(label).isEmpty(), qPrintable(shortLines(label)));
        QVERIFY(question.frameGeometry().width() <= question.screen()->availableGeometry().width());
    }
};

PUBLISHING_TEST(MergeQuestionTest)
#include "merge_question_test.moc"
