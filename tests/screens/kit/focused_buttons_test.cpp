// A filled button keeps its own colour while it has the keyboard, with a ring near its edge
// to mark it: a green "إيراد خزينة" that kept the focus after its dialog closed was drawn in pale
// navy with a frame, and read as another, inactive control.
#include "screens/screen_session.h"
#include "screens/treasury/house_treasury_page.h"
#include "shell/shell_fixture.h"
#include "support/test_registry.h"
#include "widgets/app_dialog.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

QImage picture(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Points of the fill: 6 px in from the middle of each side, between the ring and the label, and
// 30 px in from either end on the middle line, beside the label, where the style's own focus
// frame would tint it.
QList<QPoint> fillPoints(const QSize &size)
{
    const int w = size.width(), h = size.height();
    return {{6, h / 2}, {w - 7, h / 2}, {w / 2, 6}, {w / 2, h - 7}, {30, h / 2}, {w - 31, h / 2}};
}

// What differs between the two pictures of one button: "" when the fill is the same at every
// point of `fillPoints` and a ring shows along each side, within 4 px of the edge.
QString compareFocused(const QImage &plain, const QImage &focused)
{
    if (plain.size() != focused.size()) return QStringLiteral("the button changed its size");
    for (const QPoint &at : fillPoints(plain.size())) {
        const QColor before = plain.pixelColor(at), now = focused.pixelColor(at);
        if (before != now)
            return QStringLiteral("at (%1, %2) the fill %3 became %4")
                .arg(at.x())
                .arg(at.y())
                .arg(before.name(), now.name());
    }
    // The ring: on each side, the outer 4 px differ somewhere along the middle half.
    const int w = plain.width(), h = plain.height();
    const auto differs = [&](const QRect &band) {
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                if (plain.pixel(x, y) != focused.pixel(x, y)) return true;
        return false;
    };
    const QList<QPair<QString, QRect>> sides = {{QStringLiteral("left"), QRect(0, h / 4, 4, h / 2)},
                                                {QStringLiteral("right"), QRect(w - 4, h / 4, 4, h / 2)},
                                                {QStringLiteral("top"), QRect(w / 4, 0, w / 2, 4)},
                                                {QStringLiteral("bottom"), QRect(w / 4, h - 4, w / 2, 4)}};
    for (const auto &[side, band] : sides)
        if (!differs(band)) return QStringLiteral("no focus mark on the %1 edge").arg(side);
    return {};
}

} // namespace

class FocusedButtonsTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ShellTest::closeAllDialogs(); }

    // Each filled kind of the style, focused by the keyboard and not, on a page.
    void aFilledButtonKeepsItsColourWhenFocused_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"success", "error", "info", "pink", "primary", "accent", "deepOrange"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void aFilledButtonKeepsItsColourWhenFocused()
    {
        QFETCH(QString, kind);
        Theme::apply(*qApp); // the program's style sheet, as at its start
        QWidget window;
        window.setProperty("role", "page");
        window.setAttribute(Qt::WA_StyledBackground);
        auto *layout = new QHBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        auto *button = new QPushButton(QStringLiteral("إيراد خزينة"), &window);
        button->setProperty("kind", kind);
        button->setMinimumSize(300, 40);
        layout->addWidget(field);
        layout->addWidget(button);
        window.show();
        QVERIFY(ShellTest::activate(&window));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        const QImage plain = picture(button);
        // Reached by the keyboard, as a clerk tabbing through a form does.
        QTest::keyClick(field, Qt::Key_Tab);
        QTRY_VERIFY(button->hasFocus());
        const QString failure = compareFocused(plain, picture(button));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // As a clerk meets it: the treasury's green "إيراد خزينة" clicked, its dialog closed, the
    // button holding the keyboard again.
    void theTreasuryIncomeButtonAfterItsDialog()
    {
        ScreenTest::Session session;
        auto *page = session.open<HouseTreasuryPage>();
        QVERIFY(page);
        QVERIFY(ShellTest::activate(page->window()));
        QPushButton *income = page->incomeButton();
        QCOMPARE(income->text(), QStringLiteral("إيراد خزينة"));
        QVERIFY(!income->hasFocus());
        const QImage plain = picture(income);

        QTest::mouseClick(income, Qt::LeftButton);
        auto *dialog = ShellTest::waitForDialog<AppDialog>();
        QVERIFY(dialog);
        QVERIFY(ShellTest::activate(dialog));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!ShellTest::openDialog<AppDialog>());
        QVERIFY(ShellTest::activate(page->window()));
        QTRY_COMPARE(QApplication::focusWidget(), income);
        const QString failure = compareFocused(plain, picture(income));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

PUBLISHING_TEST(FocusedButtonsTest)
#include "focused_buttons_test.moc"
