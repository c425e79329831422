// The program's day boxes as a clerk meets them: a document editor's day and an empty filter
// bound change only through the calendar and typed keys (a wheel notch or a press in the
// spin box's hidden step area leaves them as they were), and the calendar names the months
// as Egypt does, with Western digits.
#include "screens/catalogue/publishing_statistics_page.h"
#include "screens/editor_test_util.h"
#include "screens/sales/quotation_page.h"
#include "screens/sales/sales_document_editor.h"
#include "screens/sales/sales_invoice_page.h"
#include "screens/screen_session.h"
#include "screens/treasury/bank_transactions_page.h"
#include "shell/shell_fixture.h"
#include "support/day_picker.h"
#include "support/test_registry.h"
#include "widgets/kit/day_field.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

namespace {

const QStringList kEgyptianMonths{QStringLiteral("يناير"),  QStringLiteral("فبراير"), QStringLiteral("مارس"),
                                  QStringLiteral("أبريل"),  QStringLiteral("مايو"),   QStringLiteral("يونيو"),
                                  QStringLiteral("يوليو"),  QStringLiteral("أغسطس"),  QStringLiteral("سبتمبر"),
                                  QStringLiteral("أكتوبر"), QStringLiteral("نوفمبر"), QStringLiteral("ديسمبر")};

// A sales invoice editor open over its screen, with the sample books on the shelf.
struct EditorWorld : ScreenTest::Session, ScreenTest::Shelf
{
    EditorWorld() : ScreenTest::Session(Start::Later) {}

    SalesDocumentEditor *openEditor()
    {
        auto *page = startOn<SalesInvoicePage>();
        stock(*this);
        EditorTest::clickThrough(page->addButton());
        return ShellTest::waitForDialog<SalesDocumentEditor>();
    }
};

// What the style makes of a point of the box while it has a calendar.
QStyle::SubControl partAt(QDateEdit *box, const QPoint &at)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    return box->style()->hitTestComplexControl(QStyle::CC_ComboBox, &option, at, box);
}

// The box's hidden step area, from its style: the points of its middle line outside its text
// and its arrow, which the spin box under it reads as its up and down buttons (the frame and
// the band left of the arrow), and the centres of the spin box's own button rectangles.
QList<QPoint> stepArea(QDateEdit *box)
{
    QList<QPoint> points;
    for (int x = 0; x < box->width(); ++x) {
        const QPoint at(x, box->height() / 2);
        if (box->childAt(at)) continue; // the text, which takes its own presses
        const QStyle::SubControl part = partAt(box, at);
        if (part == QStyle::SubControl(QStyle::SC_SpinBoxUp) || part == QStyle::SubControl(QStyle::SC_SpinBoxDown))
            points << at;
    }
    QStyleOptionSpinBox spin;
    spin.initFrom(box);
    spin.frame = true;
    spin.buttonSymbols = QAbstractSpinBox::UpDownArrows;
    spin.subControls =
        QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    spin.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    for (QStyle::SubControl button : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown})
        points << box->style()->subControlRect(QStyle::CC_SpinBox, &spin, button, box).center();
    return points;
}

void turnWheel(QWidget *target, const QPoint &at, int notches)
{
    QWheelEvent wheel(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

// Every way the spin box would step the box without a pick: wheel notches over its text and
// its frame, presses (single and double) over its step area. A press that lands on the arrow
// may open the calendar, which is closed again picking nothing. Answers what went wrong.
QString stepEverywhere(QDateEdit *box)
{
    const QDate before = box->date();
    const QString shown = box->text();
    auto *text = box->findChild<QLineEdit *>();
    const QList<QPoint> area = stepArea(box);
    if (area.size() < 10) return QStringLiteral("only %1 points of step area found").arg(area.size());
    for (int notches : {1, -1, 3, -3}) {
        turnWheel(text, text->rect().center(), notches);
        turnWheel(box, area.first(), notches);
        if (box->date() != before) return QStringLiteral("a wheel of %1 made %2").arg(notches).arg(box->text());
    }
    for (const QPoint &at : area) {
        QTest::mouseClick(box, Qt::LeftButton, {}, at);
        QTest::mouseDClick(box, Qt::LeftButton, {}, at);
        if (QCalendarWidget *calendar = box->calendarWidget(); calendar && calendar->isVisible()) {
            TestSupport::dismissDayPicker(calendar);
            (void)QTest::qWaitFor([calendar] { return !calendar->isVisible(); }, 2000);
        }
        if (box->date() != before || box->text() != shown)
            return QStringLiteral("a press at (%1, %2) made %3").arg(at.x()).arg(at.y()).arg(box->text());
    }
    return {};
}

} // namespace

class DayBoxesTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ShellTest::closeAllDialogs(); }

    // The editor's day: no wheel or step-area press moves it; typed keys and the calendar do.
    void anEditorsDayChangesOnlyWhenPickedOrTyped()
    {
        EditorWorld world;
        SalesDocumentEditor *editor = world.openEditor();
        QVERIFY(editor);
        QDateEdit *box = editor->dateField();
        box->setDate(QDate(2026, 12, 17));
        QCOMPARE(box->text(), QStringLiteral("2026-12-17"));
        const QString failure = stepEverywhere(box);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(box->date(), QDate(2026, 12, 17));

        // Typed: the year, then the day.
        box->setFocus();
        box->setSelectedSection(QDateTimeEdit::YearSection);
        QTest::keyClicks(box, QStringLiteral("2025"));
        QCOMPARE(box->date(), QDate(2025, 12, 17));
        box->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(box, QStringLiteral("05"));
        QCOMPARE(box->date(), QDate(2025, 12, 5));
        QCOMPARE(box->text(), QStringLiteral("2025-12-05"));

        // Picked from the calendar its arrow opens.
        QCalendarWidget *calendar = TestSupport::openDayPicker(box);
        QVERIFY(calendar);
        TestSupport::pickDay(calendar, QDate(2026, 1, 2));
        QTRY_VERIFY(!calendar->isVisible());
        QCOMPARE(box->date(), QDate(2026, 1, 2));
    }

    // An empty filter bound stays empty: the statistics' figures are not cut to a period
    // nobody chose. A wheel over it scrolls the page instead.
    void anEmptyFilterBoundStaysEmpty()
    {
        ScreenTest::Session session;
        auto *page = session.open<PublishingStatisticsPage>();
        QVERIFY(page);
        for (DayField *field : {page->fromField(), page->toField()}) {
            QVERIFY(!field->day());
            const QString empty = field->text(); // the bound's name, "من تاريخ" or "إلى تاريخ"
            QVERIFY(empty.contains(QStringLiteral("تاريخ")));
            const QString failure = stepEverywhere(field);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QVERIFY(!field->day());
            QCOMPARE(field->text(), empty);
        }
        QVERIFY(page->clearDatesButton()->isHidden());
        // The wheel goes on to what holds the box: a page taller than the window scrolls.
        DayField *field = page->fromField();
        for (QWidget *w = field->parentWidget(); w; w = w->parentWidget()) {
            auto *scroll = qobject_cast<QScrollArea *>(w);
            if (!scroll || scroll->verticalScrollBar()->maximum() == 0) continue;
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            const int bottom = scroll->verticalScrollBar()->value();
            turnWheel(field, field->rect().center(), 1);
            QVERIFY(scroll->verticalScrollBar()->value() < bottom);
            break;
        }
        QVERIFY(!field->day());

        // Picked, it holds the day.
        QCalendarWidget *calendar = TestSupport::openDayPicker(field);
        QVERIFY(calendar);
        TestSupport::pickDay(calendar, QDate(2024, 5, 1));
        QTRY_VERIFY(!calendar->isVisible());
        QCOMPARE(field->day(), std::optional<QDate>(QDate(2024, 5, 1)));
        QCOMPARE(field->text(), QStringLiteral("2024/05/01"));
    }

    // The calendar's month button and its menu read the Egyptian names; its year and days
    // are written with Western digits.
    void theCalendarNamesTheMonthsAsEgyptDoes()
    {
        EditorWorld world;
        SalesDocumentEditor *editor = world.openEditor();
        QVERIFY(editor);
        editor->dateField()->setDate(QDate(2026, 6, 17));
        QCalendarWidget *calendar = TestSupport::openDayPicker(editor->dateField());
        QVERIFY(calendar);
        auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        auto *year = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
        QVERIFY(month && year && month->menu());
        QCOMPARE(month->text(), QStringLiteral("يونيو"));
        QCOMPARE(year->text(), QStringLiteral("2026"));
        QStringList listed;
        for (const QAction *action : month->menu()->actions())
            listed << action->text();
        QCOMPARE(listed, kEgyptianMonths);
        // July and August, picked from the menu, read the same on the button.
        for (int m : {7, 8}) {
            month->menu()->actions().at(m - 1)->trigger();
            QCOMPARE(month->text(), kEgyptianMonths.at(m - 1));
        }
        auto *grid = calendar->findChild<QAbstractItemView *>();
        QVERIFY(grid);
        QStringList days;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            for (int column = 0; column < grid->model()->columnCount(); ++column)
                days << grid->model()->index(row, column).data().toString();
        QVERIFY(days.contains(QStringLiteral("17")));
        QVERIFY(days.contains(QStringLiteral("31")));
        TestSupport::dismissDayPicker(calendar);
        QTRY_VERIFY(!calendar->isVisible());
        QCOMPARE(editor->dateField()->date(), QDate(2026, 6, 17));
    }

    // Every day's name over the calendar's columns is whole ("الخميس" was cut to "الخمي..."),
    // and the calendar lies within the screen's free area, at its first opening and at every
    // later one (opened again, a filter bound's at the window's right edge ran off the screen):
    // in an editor's day box and in the rightmost "من تاريخ" of the sales list, the
    // quotations and the bank.
    void theCalendarsDayNamesAreWhole_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("editor's day") << "editor";
        QTest::newRow("sales list") << "sales";
        QTest::newRow("quotations") << "quotations";
        QTest::newRow("bank") << "bank";
    }

    void theCalendarsDayNamesAreWhole()
    {
        QFETCH(QString, screen);
        EditorWorld world;
        QDateEdit *box = nullptr;
        if (screen == QStringLiteral("editor")) {
            SalesDocumentEditor *opened = world.openEditor();
            QVERIFY(opened);
            box = opened->dateField();
        } else {
            QWidget *page = nullptr;
            if (screen == QStringLiteral("sales")) page = world.startOn<SalesInvoicePage>();
            if (screen == QStringLiteral("quotations")) page = world.startOn<QuotationPage>();
            if (screen == QStringLiteral("bank")) page = world.startOn<BankTransactionsPage>();
            QVERIFY(page);
            page->window()->activateWindow();
            // The first bound, at the right edge of a right-to-left window.
            const QList<DayField *> fields = page->findChildren<DayField *>();
            QVERIFY(!fields.isEmpty());
            const auto rightEdge = [](QWidget *w) { return w->mapToGlobal(QPoint(w->width(), 0)).x(); };
            box = fields.first();
            for (DayField *field : fields)
                if (field->isVisible() && rightEdge(field) > rightEdge(box)) box = field;
            QVERIFY(box->isVisible());
            QVERIFY(box->text().contains(QStringLiteral("من تاريخ")));
        }
        for (int opening = 1; opening <= 3; ++opening) {
            QCalendarWidget *calendar = TestSupport::openDayPicker(box);
            QVERIFY(calendar);
            auto *grid = calendar->findChild<QAbstractItemView *>();
            QVERIFY(grid);
            const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
            QStringList cut;
            int named = 0;
            for (int column = 0; column < grid->model()->columnCount(); ++column) {
                const QModelIndex header = grid->model()->index(0, column);
                const QString name = header.data().toString();
                if (name.isEmpty()) continue;
                ++named;
                QFont font = grid->font();
                if (const QVariant own = header.data(Qt::FontRole); own.isValid())
                    font = own.value<QFont>().resolve(font);
                // Laid out at its exact advance, which the whole pixels of QFontMetrics round down.
                const int needed = int(std::ceil(QFontMetricsF(font).horizontalAdvance(name))) + margin + 1;
                const int width = grid->visualRect(header).width();
                if (needed > width) cut << QStringLiteral("%1 needs %2 of %3").arg(name).arg(needed).arg(width);
            }
            QCOMPARE(named, 7);
            QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("opening %1: %2").arg(opening).arg(cut.join("; "))));
            // Within the screen's free area, wider or not.
            const QRect popup = calendar->window()->frameGeometry();
            const QRect available = calendar->screen()->availableGeometry();
            QVERIFY2(available.contains(popup),
                     qPrintable(QStringLiteral("opening %1: the calendar at x %2 to %3 leaves the screen's %4 to %5")
                                    .arg(opening)
                                    .arg(popup.left())
                                    .arg(popup.right())
                                    .arg(available.left())
                                    .arg(available.right())));
            TestSupport::dismissDayPicker(calendar);
            QTRY_VERIFY(!calendar->isVisible());
        }
    }
};

PUBLISHING_TEST(DayBoxesTest)
#include "day_boxes_test.moc"
