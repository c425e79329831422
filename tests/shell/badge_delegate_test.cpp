// Badge cells: what a badge or chip draws (its shape tinted with the cell's colour, its text,
// its icons), read back from a paint device that records the painter's calls, and where the
// chip's icons stand under right to left.
#include "domain/palette.h"
#include "support/mark_contrast.h"
#include "support/test_registry.h"
#include "tables/record_table_model.h"
#include "widgets/kit/record_delegates.h"

#include <QFontDatabase>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>
#include <QTest>

namespace {

struct Row
{
    QString text;
    Rgb colour = 0;
};

// Everything a painter draws, as the engine receives it.
class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    struct Shape
    {
        QRectF bounds;
        QColor brush;
    };
    struct Text
    {
        QString text;
        QPointF at;
        QColor pen;
    };
    QList<Shape> shapes;
    QList<Text> texts;
    QList<QRectF> pixmaps;

    using QPaintEngine::drawImage;
    using QPaintEngine::drawPolygon;
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPath(const QPainterPath &path) override
    {
        shapes.append({painter()->transform().mapRect(path.boundingRect()), painter()->brush().color()});
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode) override
    {
        shapes.append({painter()->transform().mapRect(QPolygonF(QList<QPointF>(points, points + count)).boundingRect()),
                       painter()->brush().color()});
    }
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        texts.append({item.text(), painter()->transform().map(p), painter()->pen().color()});
    }
    void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override
    {
        pixmaps.append(painter()->transform().mapRect(r));
    }
    void drawImage(const QRectF &r, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {
        pixmaps.append(painter()->transform().mapRect(r));
    }
    Type type() const override { return QPaintEngine::User; }

    QStringList allText() const
    {
        QStringList out;
        for (const Text &t : texts)
            out << t.text;
        return out;
    }
};

class RecordingDevice : public QPaintDevice
{
public:
    RecordingEngine engine;
    QPaintEngine *paintEngine() const override { return const_cast<RecordingEngine *>(&engine); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 400;
        case PdmHeight: return 100;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 1;
        }
    }
};

} // namespace

class BadgeDelegateTest : public QObject
{
    Q_OBJECT

    RecordTableModel<Row> model{
        {{.title = QStringLiteral("شارة"),
          .display = [](const Row &r) { return r.text; },
          .color = [](const Row &r) { return r.colour ? std::optional<Rgb>(r.colour) : std::optional<Rgb>(); },
          .icon = [](const Row &) { return QStringLiteral("external-link"); }}}};

    // Paints cell (row, 0) with `delegate` in a cell of 200 x 40 at (100, 30).
    void paintCell(BadgeDelegate &delegate, int row, RecordingDevice &device, Qt::LayoutDirection direction,
                   QStyleOptionViewItem *used = nullptr)
    {
        QStyleOptionViewItem option;
        option.rect = QRect(100, 30, 200, 40);
        option.direction = direction;
        option.font = QFont();
        option.palette = QPalette();
        option.state = QStyle::State_Enabled;
        QPainter painter(&device);
        delegate.paint(&painter, option, model.index(row, 0));
        if (used) *used = option;
    }

private slots:
    void init()
    {
        model.setRecords({{QStringLiteral("1"), rgb(0x2E, 0x7D, 0x32)},
                          {QString(), rgb(0xC6, 0x28, 0x28)},
                          {QStringLiteral("أساسي"), 0},
                          {QStringLiteral("مدين"), rgb(0x2E, 0x7D, 0x32)}});
    }

    // A circle holds its text in the cell's colour on a light tint of it; an empty text
    // still draws the circle; a cell without a colour of its own is indigo.
    void circleDrawsItsTextOnATint_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("code") << 0 << QStringLiteral("1") << QColor(0x2E, 0x7D, 0x32);
        QTest::newRow("empty code") << 1 << QString() << QColor(0xC6, 0x28, 0x28);
        QTest::newRow("no colour") << 2 << QStringLiteral("أساسي") << QColor(0x3F, 0x51, 0xB5);
    }
    void circleDrawsItsTextOnATint()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        BadgeDelegate delegate({.shape = BadgeDelegate::Shape::Circle, .size = 30});
        RecordingDevice device;
        paintCell(delegate, row, device, Qt::RightToLeft);

        QStyleOptionViewItem option;
        option.rect = QRect(100, 30, 200, 40);
        const QRect badge = delegate.badgeRect(option, model.index(row, 0));
        QCOMPARE(badge.size(), QSize(30, 30));
        QVERIFY(option.rect.contains(badge));
        bool tinted = false;
        for (const auto &shape : device.engine.shapes)
            if (shape.bounds.toAlignedRect().intersects(badge) && shape.brush.rgb() == colour.rgb()
                && shape.brush.alpha() < 255)
                tinted = true;
        QVERIFY2(tinted, "the badge's circle is drawn on a light tint of the cell's colour");
        const QString drawn = device.engine.allText().join(QString());
        QCOMPARE(drawn, text);
        for (const auto &t : device.engine.texts) {
            QCOMPARE(t.pen.rgb(), colour.rgb());
            QVERIFY(QRectF(badge).adjusted(-30, -30, 30, 30).contains(t.at));
        }
    }

    // The smaller badge of some rows.
    void sizeFollowsTheRow()
    {
        BadgeDelegate delegate({.shape = BadgeDelegate::Shape::Circle, .size = 32});
        delegate.setSize([](const QModelIndex &index) { return index.row() == 1 ? 22 : 0; });
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 80, 44);
        QCOMPARE(delegate.badgeRect(option, model.index(0, 0)).size(), QSize(32, 32));
        QCOMPARE(delegate.badgeRect(option, model.index(1, 0)).size(), QSize(22, 22));
        QVERIFY(delegate.sizeHint(option, model.index(0, 0)).height() >= 32);
    }

    // A chip draws its whole text, its leading icon at the start of the reading direction and
    // the cell's icon at its end; an empty chip draws nothing.
    void chipDrawsTextAndIcons_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("right to left") << Qt::RightToLeft;
        QTest::newRow("left to right") << Qt::LeftToRight;
    }
    void chipDrawsTextAndIcons()
    {
        QFETCH(Qt::LayoutDirection, direction);
        BadgeDelegate delegate(
            {.shape = BadgeDelegate::Shape::Chip, .size = 28, .leadingIcon = QStringLiteral("user")});
        RecordingDevice device;
        QStyleOptionViewItem option;
        paintCell(delegate, 3, device, direction, &option);
        option.direction = direction;
        const QRect chip = delegate.badgeRect(option, model.index(3, 0));
        QVERIFY(!chip.isEmpty());
        QCOMPARE(chip.height(), 28);
        QCOMPARE(device.engine.allText().join(QString()), QStringLiteral("مدين"));
        QCOMPARE(device.engine.pixmaps.size(), 2);
        const QRectF first = device.engine.pixmaps.at(0), second = device.engine.pixmaps.at(1);
        QVERIFY(chip.contains(first.toAlignedRect()) && chip.contains(second.toAlignedRect()));
        // The leading icon is painted first: at the right edge under right to left.
        if (direction == Qt::RightToLeft)
            QVERIFY(first.left() > second.left());
        else
            QVERIFY(first.left() < second.left());
        const QPointF textAt = device.engine.texts.first().at;
        QVERIFY(textAt.x() > std::min(first.right(), second.right()) - 1);
        QVERIFY(textAt.x() < std::max(first.left(), second.left()) + 1);

        RecordingDevice empty;
        paintCell(delegate, 1, empty, direction);
        QVERIFY(empty.engine.texts.isEmpty());
        QVERIFY(empty.engine.pixmaps.isEmpty());
    }

    // A chip drawn as wide as it asks draws its whole text in the program's own face, at the
    // sizes the lists use (a width rounded down from the text's advance elided it).
    void chipOfItsOwnWidthDrawsItsWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize");
        for (const QString &text : {QStringLiteral("مدين"), QStringLiteral("دائن"), QStringLiteral("أساسي"),
                                    QStringLiteral("ياسر عبد الرحمن")})
            for (int size : {12, 13, 14, 15, 16})
                QTest::addRow("%s %dpx", qPrintable(text), size) << text << size;
    }
    void chipOfItsOwnWidthDrawsItsWholeText()
    {
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        static const int face = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/Cairo-Regular.ttf"));
        static const int bold = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/Cairo-Bold.ttf"));
        QVERIFY(face >= 0 && bold >= 0);
        QFont font(QFontDatabase::applicationFontFamilies(face).value(0));
        font.setPixelSize(pixelSize);
        RecordTableModel<Row> one{{{.title = QStringLiteral("شارة"), .display = [](const Row &r) { return r.text; }}}};
        one.setRecords({{text, rgb(0x2E, 0x7D, 0x32)}});
        for (const QString &icon : {QString(), QStringLiteral("user")}) {
            BadgeDelegate delegate({.shape = BadgeDelegate::Shape::Chip, .size = 26, .leadingIcon = icon});
            QStyleOptionViewItem option;
            option.font = font;
            option.direction = Qt::RightToLeft;
            option.state = QStyle::State_Enabled;
            // The cell is as wide as the delegate asks.
            option.rect = QRect(QPoint(0, 0), delegate.sizeHint(option, one.index(0, 0)));
            RecordingDevice device;
            {
                QPainter painter(&device);
                delegate.paint(&painter, option, one.index(0, 0));
            }
            QCOMPARE(device.engine.allText().join(QString()), text);
        }
    }

    // On a selected row (the program's indigo) a badge, a chip and the mark under a cell's
    // text still read: an indigo chip on the indigo selection, or green text on it, did not.
    void marksReadOnASelectedRow_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("selected");
        for (bool selected : {true, false}) {
            const char *state = selected ? "selected" : "not selected";
            QTest::addRow("indigo circle, %s", state) << "circle" << 2 << selected;
            QTest::addRow("green circle, %s", state) << "circle" << 0 << selected;
            QTest::addRow("indigo chip, %s", state) << "chip" << 2 << selected;
            QTest::addRow("green chip, %s", state) << "chip" << 3 << selected;
            QTest::addRow("green mark under the number, %s", state) << "second line" << 0 << selected;
            QTest::addRow("orange mark under the number, %s", state) << "second line" << 1 << selected;
            QTest::addRow("blue mark under the number, %s", state) << "second line" << 2 << selected;
        }
    }
    void marksReadOnASelectedRow()
    {
        QFETCH(QString, look);
        QFETCH(int, row);
        QFETCH(bool, selected);
        static const QList<std::pair<QString, Rgb>> marks{{QStringLiteral("نقدي"), rgb(0x2E, 0x7D, 0x32)},
                                                          {QStringLiteral("آجل"), rgb(0xEF, 0x6C, 0x00)},
                                                          {QStringLiteral("بنك"), rgb(0x19, 0x76, 0xD2)}};
        RecordTableModel<Row> numbers{{{.title = QStringLiteral("رقم الفاتورة"),
                                        .display = [](const Row &r) { return QStringLiteral("#12\n") + r.text; },
                                        .secondLine = [](const Row &r) { return std::optional<Rgb>(r.colour); }}}};
        numbers.setRecords({{marks.at(0).first, marks.at(0).second},
                            {marks.at(1).first, marks.at(1).second},
                            {marks.at(2).first, marks.at(2).second}});
        QTableView view; // the widget the style draws the cell for
        QStyleOptionViewItem option;
        option.rect = QRect(100, 30, 200, 44);
        option.direction = Qt::RightToLeft;
        option.font = QFont();
        option.widget = &view;
        option.palette = QPalette();
        option.palette.setColor(QPalette::Base, Qt::white);
        option.palette.setColor(QPalette::Text, QColor::fromRgba(Palette::text));
        option.palette.setColor(QPalette::Highlight, QColor::fromRgba(Palette::primary));
        option.palette.setColor(QPalette::HighlightedText, Qt::white);
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        if (selected) option.state |= QStyle::State_Selected;
        option.showDecorationSelected = true;
        QImage image(400, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QRect region;
        {
            QPainter painter(&image);
            if (look == QLatin1String("second line")) {
                RecordItemDelegate delegate;
                delegate.paint(&painter, option, numbers.index(row, 0));
                region = QRect(QPoint(option.rect.left() + 1, option.rect.center().y() + 3),
                               option.rect.bottomRight() - QPoint(1, 1));
            } else {
                BadgeDelegate delegate({.shape = look == QLatin1String("circle") ? BadgeDelegate::Shape::Circle
                                                                                 : BadgeDelegate::Shape::Chip,
                                        .size = 28});
                delegate.paint(&painter, option, model.index(row, 0));
                region = delegate.badgeRect(option, model.index(row, 0));
            }
        }
        const QColor ground = image.pixelColor(option.rect.left() + 2, option.rect.top() + 2);
        QCOMPARE(ground, selected ? QColor::fromRgba(Palette::primary) : QColor(Qt::white));
        const double seen = TestSupport::markContrast(image, region, ground);
        QVERIFY2(seen >= 3, qPrintable(QStringLiteral("reads at %1 to 1").arg(seen)));
    }

    // In a real table the chip column is wide enough for its text and both icons.
    void tableFitsTheChip()
    {
        QTableView view;
        view.setLayoutDirection(Qt::RightToLeft);
        view.setModel(&model);
        auto *delegate =
            new BadgeDelegate({.shape = BadgeDelegate::Shape::Chip, .leadingIcon = QStringLiteral("user")}, &view);
        view.setItemDelegateForColumn(0, delegate);
        view.resizeColumnsToContents();
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QStyleOptionViewItem option;
        option.rect = view.visualRect(model.index(3, 0));
        option.font = view.font();
        const QRect chip = delegate->badgeRect(option, model.index(3, 0));
        QFont bold = view.font();
        bold.setBold(true);
        QVERIFY(chip.width() >= QFontMetrics(bold).horizontalAdvance(QStringLiteral("مدين")) + 2 * 16);
        QVERIFY(option.rect.contains(chip));
    }
};

PUBLISHING_TEST(BadgeDelegateTest)
#include "badge_delegate_test.moc"
