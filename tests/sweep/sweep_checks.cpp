/*
 * Walks the widgets of a window as it stands and records, as lines of text, what a user would see
 * wrong in it. window() lets pending events run, then makes three passes: table cells with their
 * coloured marks, the texts of the other widgets, and the geometry. dialog() is a separate entry
 * that window() does not call; it looks at the default button and raises notices of its own. Table
 * cells are painted a second time onto a device that keeps strings instead of pixels, so that a
 * text shortened by its delegate can be set against the model's. The passes report through add(),
 * which drops a line it already holds. Sizes and positions are read live, so the window must be on
 * show when it is checked.
 */
#include "sweep/sweep_checks.h"

#include "support/mark_contrast.h"
#include "tables/record_table_model.h"
#include "widgets/kit/record_delegates.h"
#include "widgets/snack_bar.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <cmath>

namespace Sweep {

namespace {

// Counted from row 0 with hidden rows included, so a table of 500 rows has rows 0 to 19 looked at.
constexpr int kRowsLooked = 20; // rows of each table looked at
// The one-character ellipsis. Three separate full stops do not count as a shortened text.
constexpr QChar kEllipsis = QChar(0x2026);

// The texts a painter draws, as its engine receives them.
class TextEngine : public QPaintEngine
{
public:
    // Claiming every feature keeps QPainter from emulating what an engine lacks, which could turn
    // texts and pictures into other drawing calls that are not recorded here.
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QStringList texts;
    int pictures = 0; // icons and images
    using QPaintEngine::drawImage;
    // QPainter does not become active on a device whose engine returns false here, and nothing
    // would be recorded.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // Pen, font and clip changes are ignored, so a text is recorded even where a clip would cut it
    // off on a real screen.
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++pictures; }
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { ++pictures; }
    // Called once per laid-out item, not once per string: a line that mixes scripts or fonts can
    // arrive in several pieces.
    void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
};

class TextDevice : public QPaintDevice
{
public:
    // Mutable because paintEngine() is const yet has to hand out a pointer that can be changed.
    // The engine lives inside the device, so a painter must end before the device goes.
    mutable TextEngine engine;
    QPaintEngine *paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        // The dpi decides how large a font given in points comes out: at 96 dpi, 12 points are 16
        // pixels.
        switch (m) {
        case PdmWidth: return 4000;
        case PdmHeight: return 400;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        // Qt divides this metric by the same scale, so the device reads back as having a pixel
        // ratio of exactly 1.
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 1;
        }
    }
};

// The view's own option for a cell (the view keeps it protected).
struct ViewOption : QAbstractItemView
{
    // No ViewOption object is ever made. Deriving from the view class only gives this function the
    // right to name the protected member.
    static QStyleOptionViewItem of(const QAbstractItemView *view)
    {
        QStyleOptionViewItem option;
        // Naming the member through ViewOption satisfies the access rule, while the pointer's type
        // is that of the base class, so it can be applied to any view. The call stays virtual: a
        // view that overrides the function fills the option its own way.
        const auto init = &ViewOption::initViewItemOption;
        (view->*init)(&option);
        return option;
    }
};

// A label named total becomes QLabel#total. Without an object name only the class is left, so two
// unnamed widgets with the same fault and the same numbers give one line, and add() keeps it once.
QString describe(const QWidget *w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) name += QLatin1Char('#') + w->objectName();
    return name;
}

// Markup is stripped before a text is measured or searched, so "<b>Total</b>" counts as the width
// of "Total" and tag names are not taken for words. Automatic format is settled by Qt's own test
// for rich text.
QString plainText(const QString &text, Qt::TextFormat format)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text))) return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// The widest line decides, rounded up: lines of 80.2 and 95.4 pixels give 96. An empty text gives
// 0.
int advance(const QFont &font, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, int(std::ceil(QFontMetricsF(font).horizontalAdvance(line))));
    return widest;
}

// findChildren() also returns what belongs to a child dialog or a popup; comparing window() leaves
// those out, as they are not part of the window being checked.
bool shown(const QWidget *w, const QWidget *window)
{
    return w->isVisible() && w->window() == window && w->width() > 0 && w->height() > 0;
}

// True when the widget sits in the viewport of a scroll area below `window`: whatever of it
// lies past the window can be scrolled to.
bool scrollable(const QWidget *w, const QWidget *window)
{
    // The walk starts at the parent, so the viewport of an area is not itself scrollable by that
    // area, and neither are its scroll bars. Only what lies inside the viewport is.
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
        if (area && area->viewport() == p) return true;
    }
    return false;
}

// Starts at the widget itself, so the notice is left out along with its labels and buttons.
// Notices come and go, and would otherwise be judged as part of the screen.
bool inNotice(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (qobject_cast<const SnackBar *>(p)) return true;
    return false;
}

// The words a dialog's confirming button starts with.
bool confirms(const QString &text)
{
    // Compared with the start of the caption, so a longer one such as "حفظ وطباعة" passes by its
    // first word. An empty caption matches none of them.
    static const QStringList words{QStringLiteral("حفظ"),     QStringLiteral("تأكيد"),   QStringLiteral("موافق"),
                                   QStringLiteral("نعم"),     QStringLiteral("حذف"),     QStringLiteral("إضافة"),
                                   QStringLiteral("دخول"),    QStringLiteral("تسجيل"),   QStringLiteral("تحويل"),
                                   QStringLiteral("استعادة"), QStringLiteral("تطبيق"),   QStringLiteral("تحديث"),
                                   QStringLiteral("اتصال"),   QStringLiteral("إنشاء"),   QStringLiteral("طباعة"),
                                   QStringLiteral("متابعة"),  QStringLiteral("استيراد"), QStringLiteral("مسح")};
    const QString t = text.trimmed();
    for (const QString &w : words)
        if (t.startsWith(w)) return true;
    return false;
}

} // namespace

// Words are kept in lower case because english() lowers each word before looking it up. It looks
// up one run of letters at a time, so an entry with a space or a digit in it can never match: a
// full name has to be given as separate words. Repeated calls add to the set.
void Checks::allowData(const QStringList &words)
{
    for (const QString &w : words)
        m_data.insert(w.toLower());
}

// The whole line is the key: the same fault on two screens is two findings, and so is one whose
// measured numbers differ. The list keeps the order in which findings were first met.
void Checks::add(const QString &screen, const QString &check, const QString &detail)
{
    const Finding f{screen, check, detail};
    if (m_seen.contains(f.line())) return;
    m_seen.insert(f.line());
    m_findings.append(f);
}

void Checks::window(QWidget *window, const QString &screen)
{
    // Raised before the picture is saved, since the count is its file name: the third window
    // becomes 003.png.
    ++m_windows;
    if (qEnvironmentVariableIsSet("SWEEP_TRACE")) qInfo("window: %s", qPrintable(screen));
    // Pictures of what was swept, for a person to look at.
    if (const QString folder = qEnvironmentVariable("SWEEP_PICTURES"); !folder.isEmpty())
        window->grab().save(QStringLiteral("%1/%2.png").arg(folder).arg(m_windows, 3, 10, QLatin1Char('0')));
    // Layout requests and other posted events run first, so that the passes read settled sizes
    // rather than those from before the last change.
    QCoreApplication::processEvents();
    tables(window, screen);
    texts(window, screen);
    extent(window, screen);
}

// Reports a text at most once, by its first Latin word that is not allowed. With data set, the
// words given to allowData() pass too; callers leave it unset for texts that are the program's
// own, such as column titles. "PDF report" gets past "pdf" and is reported for "report".
void Checks::english(const QString &text, const QString &where, const QString &screen, bool data)
{
    // Names the program keeps in Latin letters, as every Arabic program writes them.
    static const QSet<QString> names{QStringLiteral("isbn"), QStringLiteral("pdf"), QStringLiteral("excel"),
                                     QStringLiteral("xlsx"), QStringLiteral("sql")};
    // At least two letters in a row, so "A4" or a lone "x" between numbers is not a word.
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z]+"));
    // One such sign exempts the whole text, including other words around the address.
    if (text.contains(QLatin1Char('@')) || text.contains(QStringLiteral("://"))) return; // addresses
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured().toLower();
        if (names.contains(w) || (data && m_data.contains(w))) continue;
        add(screen, Check::english, where + QStringLiteral(": \"") + text.simplified().left(80) + QLatin1Char('"'));
        return;
    }
}

void Checks::tables(QWidget *window, const QString &screen)
{
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        // Headers are read through their table's titles.
        if (!shown(view, window) || !view->model() || qobject_cast<QHeaderView *>(view)) continue;
        // A calendar's empty days before the first of the month are blank on purpose.
        bool calendar = false;
        for (const QWidget *p = view; p && !calendar; p = p->parentWidget())
            calendar = p->inherits("QCalendarWidget");
        const QAbstractItemModel *model = view->model();
        // Null for lists and trees, which is why each test of hidden rows, hidden columns and
        // header lengths below asks for it first.
        auto *table = qobject_cast<QTableView *>(view);
        const QString name = describe(view);
        // Column titles.
        for (int c = 0; c < model->columnCount(); ++c) {
            if (table && table->isColumnHidden(c)) continue;
            english(model->headerData(c, Qt::Horizontal).toString(), name + QStringLiteral(" title"), screen, false);
        }
        // A table wider than its view needs a way to its far columns.
        // Rows below a table's edge with no scroll bar to reach them.
        if (table && table->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
            && table->verticalHeader()->length() > table->viewport()->height() + 1)
            add(screen, Check::pastWindow,
                QStringLiteral("%1 rows are %2 px high in a view of %3 px with no scroll bar")
                    .arg(name)
                    .arg(table->verticalHeader()->length())
                    .arg(table->viewport()->height()));
        // A header's length is the sum of its visible sections. Columns of 800 px in a viewport of
        // 640 px are reported even if a scroll bar reaches them; the detail only adds that there
        // is none when the bar is switched off.
        if (table && !calendar) {
            const int wide = table->horizontalHeader()->length();
            if (wide > table->viewport()->width() + 1)
                add(screen, Check::pastWindow,
                    QStringLiteral("%1 columns are %2 px wide in a view of %3 px%4")
                        .arg(name)
                        .arg(wide)
                        .arg(table->viewport()->width())
                        .arg(table->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                                 ? QStringLiteral(" with no scroll bar")
                                 : QString()));
        }
        // Fetched once per view and copied for each cell, so what one cell changes in its option
        // does not reach the next.
        const QStyleOptionViewItem base = ViewOption::of(view);
        // Gathers blank cells by column, so a column that is empty in rows 2 and 5 gives one
        // finding naming both rather than two findings.
        QMap<int, QStringList> blankRows; // column -> rows
        const int rows = std::min(model->rowCount(), kRowsLooked);
        for (int r = 0; r < rows; ++r) {
            if (table && table->isRowHidden(r)) continue;
            for (int c = 0; c < model->columnCount(); ++c) {
                if (table && (table->isColumnHidden(c) || table->columnWidth(c) <= 0)) continue;
                const QModelIndex index = model->index(r, c);
                QAbstractItemDelegate *delegate = view->itemDelegateForIndex(index);
                // Skipped before anything is read, so these cells are reported neither as blank
                // nor for their words.
                if (qobject_cast<RowActionsDelegate *>(delegate)) continue;
                const QString title = model->headerData(c, Qt::Horizontal).toString();
                const QString where = QStringLiteral("%1 row %2 column \"%3\"").arg(name).arg(r + 1).arg(title);
                const QString text = index.data(Qt::DisplayRole).toString();
                if (QWidget *cellWidget = view->indexWidget(index)) {
                    Q_UNUSED(cellWidget); // checked with the window's widgets
                    continue;
                }
                // Comes before the rectangle test: a cell without a visible rectangle still has
                // its words checked, and only the checks on what is drawn are left out.
                english(text, where, screen, true);
                // Draw the cell as the view does and read back what was written.
                QStyleOptionViewItem option(base);
                option.rect = view->visualRect(index);
                if (option.rect.isEmpty()) continue;
                // Keeps the drawing from depending on whether the view happens to have the focus.
                option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
                TextDevice device;
                {
                    // The block ends the painter before its device is read and destroyed.
                    QPainter painter(&device);
                    delegate->paint(&painter, option, index);
                }
                // Pieces are joined with nothing between them because one word may have been split
                // over several items. Separate lines run together as well, so the result is good
                // for searching but not for comparing with the model's text as a whole.
                const QString drawn = device.engine.texts.join(QString());
                // Filled shapes are not recorded by the engine, so a cell that holds nothing but a
                // coloured rectangle counts as drawing nothing. A check state counts by its role
                // alone.
                const bool drawsSomething = !drawn.trimmed().isEmpty() || device.engine.pictures > 0
                                            || index.data(Qt::CheckStateRole).isValid();
                // An untitled column may stay empty, and an empty text is no fault where the
                // delegate draws a picture or a text of its own.
                if (text.trimmed().isEmpty() && !title.isEmpty() && !drawsSomething && !calendar)
                    blankRows[c] << QString::number(r + 1);
                if (text.isEmpty()) continue;
                // Chips are also measured against their size hint, since they may be cut without
                // showing an ellipsis: a hint of 92 px in a cell of 80 px is reported, while one
                // pixel over is let pass.
                const bool isChip =
                    qobject_cast<BadgeDelegate *>(delegate) || index.data(RecordRoles::ChipColor).isValid();
                // The three tests form one chain, so a cell yields at most one of these findings.
                // An ellipsis the model's own text contains is not the work of the delegate and
                // does not count.
                if (drawn.contains(kEllipsis) && !text.contains(kEllipsis))
                    add(screen, Check::elided,
                        QStringLiteral("%1 %2 shows \"%3\" for \"%4\"")
                            .arg(where, isChip ? QStringLiteral("chip") : QStringLiteral("cell"), drawn.simplified(),
                                 text.simplified()));
                else if (text.contains(QLatin1Char('\n'))
                         && delegate->sizeHint(option, index).height() > option.rect.height() + 1)
                    add(screen, Check::elided,
                        QStringLiteral("%1 shows %2 lines (\"%3\") in a row %4 px high that needs %5")
                            .arg(where)
                            .arg(text.count(QLatin1Char('\n')) + 1)
                            .arg(text.simplified())
                            .arg(option.rect.height())
                            .arg(delegate->sizeHint(option, index).height()));
                else if (isChip && delegate->sizeHint(option, index).width() > option.rect.width() + 1)
                    add(screen, Check::elided,
                        QStringLiteral("%1 chip \"%2\" needs %3 px in a cell of %4 px")
                            .arg(where, text.simplified())
                            .arg(delegate->sizeHint(option, index).width())
                            .arg(option.rect.width()));
            }
        }
        for (auto it = blankRows.cbegin(); it != blankRows.cend(); ++it)
            add(screen, Check::blankCell,
                QStringLiteral("%1 column \"%2\" shows nothing (rows %3 of %4)")
                    .arg(name, model->headerData(it.key(), Qt::Horizontal).toString(),
                         it.value().join(QStringLiteral(", ")))
                    .arg(model->rowCount()));
        // Runs after the cells have been read, as it changes the view's selection for a moment.
        if (!calendar) marks(view, name, screen);
    }
}

// Works in three steps: collect the region of each mark, grab one image of the viewport with row 0
// selected, then compare each region with its own row's colour in that image. One image serves for
// both the selected row and the plain ones.
void Checks::marks(QAbstractItemView *view, const QString &name, const QString &screen)
{
    // Badges, chips and the coloured line under a cell's text, with the first row selected as
    // a click leaves it: a mark in the selection's own colour would vanish into it.
    QAbstractItemModel *model = view->model();
    QItemSelectionModel *selection = view->selectionModel();
    // Without a selection model, a row or a mode that allows selecting, there is no selected row
    // to show a mark against, and the view is skipped altogether.
    if (!selection || model->rowCount() == 0 || view->selectionMode() == QAbstractItemView::NoSelection) return;
    auto *table = qobject_cast<QTableView *>(view);
    const QStyleOptionViewItem base = ViewOption::of(view);
    // Regions are in viewport coordinates and are taken before the image, so they fit it only as
    // long as the view does not scroll and the model does not change in between.
    struct Mark
    {
        QModelIndex index;
        QRect region;
    };
    QList<Mark> marks;
    const int rows = std::min(model->rowCount(), kRowsLooked);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            if (table && (table->isColumnHidden(c) || table->isRowHidden(r))) continue;
            const QModelIndex index = model->index(r, c);
            // Rows in sight, whole: a row cut by the view's edge shows part of its mark.
            const QRect cell = view->visualRect(index);
            if (!view->viewport()->rect().contains(cell) || index.data(Qt::DisplayRole).toString().trimmed().isEmpty())
                continue;
            QStyleOptionViewItem option(base);
            option.rect = view->visualRect(index);
            // A cell gives one mark at most, the badge first. A badge is cut to its cell, which
            // may leave an empty region that is passed over later. For a second line in a cell
            // from y 100 to 139, the middle is 119 and the region runs from 122 to 138.
            if (auto *badge = qobject_cast<BadgeDelegate *>(view->itemDelegateForIndex(index)))
                marks.append({index, badge->badgeRect(option, index) & cell});
            else if (index.data(RecordRoles::ChipColor).isValid())
                marks.append({index, cell.adjusted(1, 1, -1, -1)});
            else if (index.data(RecordRoles::SecondLineColor).isValid()
                     && index.data(Qt::DisplayRole).toString().contains(QLatin1Char('\n')))
                // Under the first line, which reaches down to just below the middle.
                marks.append(
                    {index, QRect(QPoint(cell.left() + 1, cell.center().y() + 3), cell.bottomRight() - QPoint(1, 1))});
        }
    }
    if (marks.isEmpty()) return;
    // Saved because this is a live view whose selection must be the same afterwards. select()
    // leaves the current index alone, but it emits selectionChanged, so slots connected to that
    // signal do run.
    const QItemSelection before = selection->selection();
    selection->select(model->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // grab() paints at once, so no event loop is needed between selecting and reading. On a
    // display with a ratio of 2, a viewport of 400x300 gives an image of 800x600, which fails the
    // size test below.
    const QImage image = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Put back before the size test, so that the early return does not leave row 0 selected. An
    // empty saved selection simply clears it.
    selection->select(before, QItemSelectionModel::ClearAndSelect);
    if (image.size() != view->viewport()->size()) return; // a scaled screen: pixels are not the view's
    for (const Mark &m : std::as_const(marks)) {
        if (m.region.isEmpty()) continue;
        // Cut to the image so that the pixel reads below stay within it.
        const QRect cell = view->visualRect(m.index) & image.rect();
        // The row's own colour, along the cell's edge.
        QImage edge(cell.width(), 2, QImage::Format_RGB32);
        for (int x = 0; x < cell.width(); ++x) {
            edge.setPixel(x, 0, image.pixel(cell.left() + x, cell.top() + 1));
            edge.setPixel(x, 1, image.pixel(cell.left() + x, cell.bottom() - 1));
        }
        const QColor row = TestSupport::dominantColour(edge, edge.rect());
        const double seen = TestSupport::markContrast(image, m.region, row);
        // A contrast of exactly 3 to 1 passes; 2.9 is reported.
        if (seen >= 3) continue;
        // Row 0 was the one selected when the image was taken, whatever the user's own selection
        // is.
        const bool selected = m.index.row() == 0;
        add(screen, Check::markHidden,
            QStringLiteral("%1 row %2%3 column \"%4\": \"%5\" reads at a contrast of %6 to 1")
                .arg(name)
                .arg(m.index.row() + 1)
                .arg(selected ? QStringLiteral(" (selected)") : QString())
                .arg(model->headerData(m.index.column(), Qt::Horizontal).toString(),
                     m.index.data(Qt::DisplayRole).toString().simplified())
                .arg(seen, 0, 'f', 1));
    }
}

// Each widget falls into the first branch that fits its class. Measured widths mostly get a pixel
// of slack, so that rounding alone raises no finding.
void Checks::texts(QWidget *window, const QString &screen)
{
    if (auto *dialog = qobject_cast<QDialog *>(window))
        english(dialog->windowTitle(), QStringLiteral("window title"), screen, true);
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!shown(w, window) || inNotice(w)) continue;
        const QString name = describe(w);
        if (auto *label = qobject_cast<QLabel *>(w)) {
            // Measured as it reads on screen, with any markup removed.
            const QString text = plainText(label->text(), label->textFormat());
            if (text.trimmed().isEmpty()) continue;
            english(text, name + QStringLiteral(" \"") + text.simplified().left(40) + QLatin1Char('"'), screen, true);
            const QString where = QStringLiteral("%1 \"%2\"").arg(name, text.simplified());
            // A label that shortens its own text holds the ellipsis in text() itself. The
            // shortened text fits, so measuring it would find nothing.
            if (text.contains(kEllipsis)) add(screen, Check::elided, where + QStringLiteral(" is elided"));
            // The contents rectangle already leaves out the frame; the margin comes off on top of
            // that. A width of 100 with a margin of 4 leaves 92.
            const QRect room =
                label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
            if (label->wordWrap()) {
                // A wrapped text breaks to fit the width, so only its height can be too large. The
                // height for a width includes the label's margins, hence the comparison with the
                // full height and not with the room inside.
                const int needs = label->heightForWidth(label->width());
                if (needs > label->height() + 1)
                    add(screen, Check::elided,
                        QStringLiteral("%1 needs %2 px of height, has %3").arg(where).arg(needs).arg(label->height()));
            } else {
                const int needs = advance(label->font(), text);
                if (needs > room.width() + 1)
                    add(screen, Check::elided,
                        QStringLiteral("%1 needs %2 px, has %3").arg(where).arg(needs).arg(room.width()));
                const int lines = int(text.count(QLatin1Char('\n'))) + 1;
                // Three lines of 17 px need 51 px: a room of 48 px is reported, one of 49 px
                // passes.
                const int high = QFontMetrics(label->font()).height() * lines;
                if (high > room.height() + 2)
                    add(screen, Check::elided,
                        QStringLiteral("%1 needs %2 px of height, has %3").arg(where).arg(high).arg(room.height()));
            }
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            // Mnemonic markers are taken out of a copy, since they are not drawn as characters and
            // would add to the measured width.
            const QString text = QString(button->text()).remove(QLatin1Char('&'));
            if (text.trimmed().isEmpty()) continue;
            english(text, name + QStringLiteral(" \"") + text.simplified() + QLatin1Char('"'), screen, false);
            const QString where = QStringLiteral("%1 \"%2\"").arg(name, text.simplified());
            if (text.contains(kEllipsis)) add(screen, Check::elided, where + QStringLiteral(" is elided"));
            if (auto *push = qobject_cast<QPushButton *>(button)) {
                // Filled by hand because the button's own initStyleOption() is protected. The flat
                // and menu flags are carried over because a style may reserve space by them.
                QStyleOptionButton option;
                option.initFrom(push);
                option.text = push->text();
                option.icon = push->icon();
                option.iconSize = push->iconSize();
                if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
                if (push->menu()) option.features |= QStyleOptionButton::HasMenu;
                const QRect room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
                // The icon counts with a gap of 4 px: a text of 70 px beside an icon of 16 px
                // needs 90 px, so a room of 88 px is reported and one of 89 px passes.
                const int needs =
                    advance(push->font(), text) + (push->icon().isNull() ? 0 : push->iconSize().width() + 4);
                if (needs > room.width() + 1)
                    add(screen, Check::elided,
                        QStringLiteral("%1 needs %2 px, has %3").arg(where).arg(needs).arg(room.width()));
            } else {
                auto *tool = qobject_cast<QToolButton *>(button);
                // Such a button keeps a text without showing it, so its width does not matter. Its
                // words have already been checked above.
                if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) continue;
                // Check boxes, radio buttons and tool buttons are held to their size hint instead:
                // with a hint of 120 px, a width of 118 px is reported and 119 px passes.
                if (button->width() < button->sizeHint().width() - 1)
                    add(screen, Check::elided,
                        QStringLiteral("%1 needs %2 px, has %3")
                            .arg(where)
                            .arg(button->sizeHint().width())
                            .arg(button->width()));
            }
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            // Only the placeholder is read; what the field contains is left alone.
            english(edit->placeholderText(), name + QStringLiteral(" placeholder"), screen, false);
        } else if (auto *box = qobject_cast<QComboBox *>(w)) {
            // All choices are read for words, but only the current one is measured, as it alone is
            // drawn in the closed box.
            for (int i = 0; i < box->count(); ++i)
                english(box->itemText(i), name + QStringLiteral(" choice"), screen, true);
            // An editable box shows its text in a line edit, which scrolls to what does not fit.
            if (!box->isEditable()) {
                const int needs = advance(box->font(), box->currentText());
                QStyleOptionComboBox option;
                option.initFrom(box);
                option.editable = false;
                const QRect room =
                    box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
                if (!box->currentText().isEmpty() && needs > room.width() + 1)
                    add(screen, Check::elided,
                        QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                            .arg(name, box->currentText())
                            .arg(needs)
                            .arg(room.width()));
            }
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            english(group->title(), name + QStringLiteral(" title"), screen, false);
        } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                english(tabs->tabText(i), name + QStringLiteral(" tab"), screen, false);
                const int needs = advance(tabs->font(), tabs->tabText(i));
                // The tab's rectangle includes its padding, so this reports only a text that is
                // wider than the whole tab.
                if (needs > tabs->tabRect(i).width())
                    add(screen, Check::elided,
                        QStringLiteral("%1 tab \"%2\" needs %3 px, has %4")
                            .arg(name, tabs->tabText(i))
                            .arg(needs)
                            .arg(tabs->tabRect(i).width()));
            }
        }
    }
}

void Checks::extent(QWidget *window, const QString &screen)
{
    // A fixed size rather than that of the display in use, so the result does not depend on the
    // machine the sweep runs on.
    const QRect screenRect(0, 0, 1366, 768);
    if (window->isWindow() && qobject_cast<QDialog *>(window)) {
        // Includes the title bar and borders the window system adds, since they need room on the
        // screen too.
        const QRect frame = window->frameGeometry();
        if (frame.width() > screenRect.width() || frame.height() > screenRect.height())
            add(screen, Check::pastWindow,
                QStringLiteral("%1 is %2x%3, larger than the screen")
                    .arg(describe(window))
                    .arg(frame.width())
                    .arg(frame.height()));
    }
    // One pixel of slack on each side: a window of 800x600 accepts what lies within 802x602
    // starting at -1,-1.
    const QRect area = window->rect().adjusted(-1, -1, 1, 1);
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!shown(w, window) || inNotice(w)) continue;
        const QRect at(w->mapTo(window, QPoint(0, 0)), w->size());
        if (area.contains(at) || scrollable(w, window)) continue;
        // Only the outermost part that sticks out: its children follow it.
        const QWidget *parent = w->parentWidget();
        // A panel that passes the edge is reported once, and the labels in it are not reported
        // again. A child that sticks out although its parent lies inside is reported for itself.
        // Direct children of the window have no such parent to ask about.
        if (parent && parent != window) {
            const QRect parentAt(parent->mapTo(window, QPoint(0, 0)), parent->size());
            if (!area.contains(parentAt)) continue;
        }
        add(screen, Check::pastWindow,
            QStringLiteral("%1 at %2,%3 %4x%5 reaches past the window of %6x%7")
                .arg(describe(w))
                .arg(at.x())
                .arg(at.y())
                .arg(at.width())
                .arg(at.height())
                .arg(window->width())
                .arg(window->height()));
    }
}

// Expects an open dialog, as only visible buttons count. It raises real notices and runs the event
// loop, so other pending events are handled during the call as well.
void Checks::dialog(QDialog *dialog, QWidget *screenBelow, const QString &screen)
{
    // Enter in a field presses the dialog's default button: only its confirming button may be one.
    QList<QPushButton *> buttons;
    // Buttons of a nested dialog are also among the children found; they have a default button of
    // their own and are left out.
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->window() == dialog && !inNotice(button) && button->isVisible()) buttons << button;
    for (QPushButton *button : std::as_const(buttons)) {
        // A dialog's only action (such as "إغلاق" under what it shows) is its confirming one.
        if (button->isDefault() && !confirms(button->text()) && buttons.size() > 1)
            add(screen, Check::defaultButton,
                QStringLiteral("\"%1\" is pressed by Enter")
                    .arg(button->text().isEmpty() ? describe(button) : button->text()));
    }
    // A notice raised while the dialog is open, from the dialog and from the screen below it,
    // shows inside the dialog.
    const QString text = QStringLiteral("تنبيه للتجربة");
    QList<std::pair<QString, QWidget *>> sources{{QStringLiteral("the dialog"), dialog}};
    // The screen below is optional; with null only the dialog's own notice is tried.
    if (screenBelow) sources.append({QStringLiteral("the screen below"), screenBelow});
    for (const auto &[from, context] : sources) {
        SnackBar *bar = SnackBar::show(context, text, SnackBar::Kind::Error);
        // Lets the notice be laid out and shown before its place is read.
        QCoreApplication::processEvents();
        bool visible = false;
        if (bar && bar->isVisible()) {
            // Global coordinates, because the bar may be a child of the dialog or a window of its
            // own, and the two share no other system.
            const QRect at(bar->mapToGlobal(QPoint(0, 0)), bar->size());
            const QRect inside(dialog->mapToGlobal(QPoint(0, 0)), dialog->size());
            // Drawn in the dialog, or as a window of its own over it.
            visible = inside.contains(at) && (bar->window() == dialog || bar->isWindow());
        }
        // A missing bar, a hidden one, and one that lies even partly outside the dialog all count
        // as not shown.
        if (!visible)
            add(screen, Check::noticeInModal,
                QStringLiteral("a notice raised from %1 is not shown in the dialog").arg(from));
        // Dismissed within its own turn, before the next source raises a notice with the same
        // text.
        if (bar) bar->dismiss();
    }
    // Runs what the last dismissal may have posted before control goes back to the caller.
    QCoreApplication::processEvents();
}

} // namespace Sweep
