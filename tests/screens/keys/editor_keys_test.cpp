// What a key press and a notice do in the document editors and forms, as the user meets
// them: Enter in each field does that field's job and nothing else (no file written to
// Downloads, nothing handed to the desktop, no dialog, the editor still open); notices
// raised in an editor stand over it, whole; closing a filled editor asks first; the walk-in
// box checks its client at once; Tab order of the party forms; where a written file went.
#include "screens/keys/keys_fixture.h"
#include "services/api_session.h"

#include "screens/catalogue/book_form_dialog.h"
#include "screens/catalogue/book_warehouse_page.h"
#include "screens/parties/party_form_dialog.h"
#include "screens/parties/publishing_clients_page.h"
#include "screens/parties/publishing_suppliers_page.h"
#include "screens/sales/sales_spreadsheet.h"
#include "screens/shell/login_page.h"
#include "screens/shell/publishing_dashboard_page.h"
#include "screens/treasury/house_treasury_page.h"
#include "services/api_service.h"
#include "support/reading_order.h"
#include "support/test_registry.h"
#include "widgets/alert_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/form_field.h"
#include "widgets/kit/record_delegates.h"
#include "widgets/publishing_drawer.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolTip>

// QTest keeps the cells of a data table by meta type, so addColumn<Editor> and QFETCH(Editor,
// kind) need the enum known to it. The macro has to stand at global scope with the qualified name,
// before the first use in this file.
Q_DECLARE_METATYPE(KeysTest::Editor)

using namespace KeysTest;
using EditorTest::enter;
using EditorTest::type;

namespace {
// Counts the files handed to the desktop to open (instead of opening them).
class DesktopOpens : public QObject
{
    Q_OBJECT
public:
    // QDesktopServices calls the handler by method name, so `open` has to remain a slot taking one
    // QUrl. The handler is set for the whole process and for the "file" scheme only, which is why
    // the destructor takes it away again. One scheme has one handler: a second instance alive at
    // the same time would take the calls from the first.
    DesktopOpens() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~DesktopOpens() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// The editors are dialogs too, so an open editor is in this list; callers skip it or expect it.
// Hidden dialogs and top-level widgets that are no QDialog, such as the main window or a popup,
// are left out.
QList<QDialog *> visibleDialogs()
{
    QList<QDialog *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) out.append(d);
    return out;
}

// The fields of a dialog a user can type Enter into, in Tab order: text, choice, day and
// check boxes (buttons are left out: Enter presses them, which is their job).
QList<QWidget *> enterableFields(QDialog *dialog)
{
    QList<QWidget *> out;
    QWidget *w = dialog;
    // The focus chain is a ring through the window's widgets, so the walk starts at the dialog and
    // ends on coming back to it. Starting anywhere else would need another stop condition.
    while ((w = w->nextInFocusChain()) != dialog) {
        // The chain also holds widgets that Tab passes over: hidden, disabled or without a focus
        // policy. They are dropped here, since no user could press Enter in them.
        if (!w->isVisible() || !w->isEnabled() || w->window() != dialog || w->focusPolicy() == Qt::NoFocus) continue;
        QWidget *parent = w->parentWidget();
        // An editable combo box and a spin box contain a line edit of their own. The box itself is
        // listed further down, so taking the inner edit too would test the same field twice under
        // two names.
        if (qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent))
            continue; // the box's own edit
        const bool field = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                           || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QCheckBox *>(w)
                           || qobject_cast<QRadioButton *>(w);
        if (field && !out.contains(w)) out.append(w);
    }
    return out;
}

// Used in failure messages only: the object name, or the class name such as "QLineEdit" where none
// was set.
QString nameOf(QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// What the editor holds, compared before and after each Enter.
QString contentOf(QDialog *dialog, Editor kind)
{
    // The casts are not checked, so `kind` must be the one the dialog was opened with. Each kind
    // gives a short text to compare: two lines, book b1 three times and b2 once, give "b1x3,b2x1".
    // Price is not part of it. A return is represented by its chosen invoice, a packing list by
    // its number of rows.
    switch (kind) {
    case Editor::SalesInvoice:
    case Editor::Quotation: {
        const auto &lines = qobject_cast<SalesDocumentEditor *>(dialog)->state().lines();
        QStringList out;
        for (const EditorLine &l : lines)
            out << l.bookId + QLatin1Char('x') + QString::number(l.quantity);
        return out.join(QLatin1Char(','));
    }
    case Editor::PurchaseInvoice: {
        QStringList out;
        for (const auto &l : qobject_cast<PurchaseInvoiceEditor *>(dialog)->draft().lines())
            out << l.bookName + QLatin1Char('x') + QString::number(l.quantity);
        return out.join(QLatin1Char(','));
    }
    case Editor::SalesReturn:
    case Editor::PurchaseReturn: return qobject_cast<ReturnEditor *>(dialog)->invoiceBox()->currentText();
    case Editor::PackingList: return QString::number(qobject_cast<PackingListEditor *>(dialog)->lines()->rowCount());
    }
    // Reached by no listed kind; it gives the function a value after the switch. A new editor kind
    // needs its own case above, or its content would compare as equal before and after any key.
    return {};
}

// Enter in every field of the dialog but those in `ownJob`; each press must leave the
// editor open, its content, Downloads and the desktop alone, and open no dialog.
void enterEverywhere(QDialog *dialog, Editor kind, const QStringList &ownJob, DesktopOpens &opens, const QString &pass)
{
    // Taken once before the first key and compared once after the last, because a file may be
    // written some time after the press that caused it. A failing check in this helper returns
    // from the helper only: the test is marked failed, but its caller goes on.
    const QStringList filesBefore = downloadedFiles();
    const QList<QWidget *> fields = enterableFields(dialog);
    // Keeps the loop from passing with nothing tested, for instance when the editor is not shown
    // yet and its fields are filtered out as invisible.
    QVERIFY(fields.size() >= 2);
    for (QWidget *field : fields) {
        // The list was made before the loop, so a field may have been hidden by an earlier key; it
        // is looked at again here. Fields in `ownJob` are expected to change the content and are
        // left to other tests.
        if (ownJob.contains(field->objectName()) || !field->isVisible()) continue;
        const QString where = pass + QLatin1Char('/') + nameOf(field);
        // Content and count are read anew for each field, so a failure names the field whose key
        // caused it and not a later one.
        const QString content = contentOf(dialog, kind);
        const qsizetype opened = opens.opened.size();
        field->setFocus();
        // Return and the keypad's Enter are different key codes in Qt, and a handler may know only
        // one of them, so both are pressed. The short wait after them lets queued signals and
        // dialogs opened from the event loop appear before the checks.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::qWait(30);
        QVERIFY2(dialog->isVisible(), qPrintable(where + QStringLiteral(": the editor closed")));
        QVERIFY2(opens.opened.size() == opened,
                 qPrintable(where + QStringLiteral(": a file was handed to the desktop")));
        const QList<QDialog *> dialogs = visibleDialogs();
        for (QDialog *d : dialogs) {
            if (d == dialog) continue;
            // The title is read before the dialog is ended, since ending it may delete it. It is
            // ended before QFAIL because QFAIL returns at once and would leave it standing over
            // whatever runs next.
            const QString title = d->windowTitle();
            d->done(QDialog::Rejected);
            QFAIL(qPrintable(where + QStringLiteral(": a dialog opened: ") + title));
        }
        QVERIFY2(contentOf(dialog, kind) == content,
                 qPrintable(where + QStringLiteral(": the editor's content changed")));
    }
    QTest::qWait(200); // a template would be written by now
    QCOMPARE(downloadedFiles(), filesBefore);
    QVERIFY(opens.opened.isEmpty());
}

// The fields whose Enter adds (or merges) the entry as a line, once the entry is filled.
QStringList addingFields(Editor kind)
{
    // The names are object names, matched against `ownJob` in enterEverywhere. The sales kinds
    // list the quantity alone, so Enter in their filled price must leave the lines as they are; in
    // a purchase the price adds the line too. Returns and the packing list get an empty list: no
    // field of theirs is excepted.
    switch (kind) {
    case Editor::SalesInvoice:
    case Editor::Quotation: return {QStringLiteral("QuantityField")};
    case Editor::PurchaseInvoice: return {QStringLiteral("QuantityField"), QStringLiteral("PriceField")};
    default: return {};
    }
}

// The field the clerk types into first: a visible, writable line edit of its own (not the
// edit inside a spin or combo box).
QLineEdit *firstTypedField(QDialog *dialog)
{
    // findChildren goes by the object tree, not by Tab order, so the result depends on how the
    // editor was built. Boxes with an inner edit are skipped because that edit belongs to the box.
    // Without any match the result is null, which the caller has to check.
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
        if (!edit->isVisible() || !edit->isEnabled() || edit->isReadOnly()) continue;
        if (qobject_cast<QAbstractSpinBox *>(edit->parentWidget()) || qobject_cast<QComboBox *>(edit->parentWidget()))
            continue;
        return edit;
    }
    return nullptr;
}

// Whether a click at that widget falls on no control: the form's background, a plain frame
// or a label, with no input, button, list or table under it.
bool isEmptySpace(QWidget *hit, QDialog *dialog)
{
    // childAt() gives the deepest widget, which may be a table's viewport or a part inside a
    // button, so the parents are looked at as well, up to but not including the dialog. One
    // control among them is enough to make the spot not empty. A null `hit` skips the loop and
    // counts as empty.
    for (QWidget *w = hit; w && w != dialog; w = w->parentWidget()) {
        if (qobject_cast<QAbstractItemView *>(w) || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractSlider *>(w)
            || qobject_cast<QTabBar *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
            return false;
        // A label with any text interaction can take the mouse itself, for selecting or for links,
        // so it counts as a control. QLabel starts out with links accessible by mouse; only a
        // label whose flags were cleared is empty space here.
        if (auto *label = qobject_cast<QLabel *>(w); label && label->textInteractionFlags() != Qt::NoTextInteraction)
            return false;
    }
    return true;
}

// Points of the dialog (its own coordinates) on empty space, on a 6-pixel grid: those
// inside a scrolling form first, then the rest (its margins among them).
QList<QPoint> emptyPoints(QDialog *dialog)
{
    // The order of the result matters: the caller clicks the first and the last point, and so
    // reaches both the scrolling form and the space around it where the dialog has both. A dialog
    // of 600 by 400 is probed at x = 3, 9 … 597 and y = 3, 9 … 399, that is 100 by 67 points.
    QList<QPoint> scrolled, others;
    for (int y = 3; y < dialog->height(); y += 6)
        for (int x = 3; x < dialog->width(); x += 6) {
            QWidget *hit = dialog->childAt(x, y);
            // childAt() gives null over the dialog's own background. Such a point is kept, and as
            // the parent walk then has nothing to visit, it lands among the others and not in the
            // scrolling form.
            if (hit && !isEmptySpace(hit, dialog)) continue;
            bool inScroll = false;
            for (QWidget *w = hit; w && w != dialog; w = w->parentWidget())
                inScroll = inScroll || qobject_cast<QScrollArea *>(w);
            (inScroll ? scrolled : others).append({x, y});
        }
    return scrolled + others;
}

// Shared by the tests that run over all six kinds. A new kind needs a row here, and a case in
// contentOf, before these tests cover it.
void addEditorRows()
{
    QTest::addColumn<Editor>("kind");
    QTest::newRow("sales invoice") << Editor::SalesInvoice;
    QTest::newRow("quotation") << Editor::Quotation;
    QTest::newRow("purchase invoice") << Editor::PurchaseInvoice;
    QTest::newRow("sales return") << Editor::SalesReturn;
    QTest::newRow("purchase return") << Editor::PurchaseReturn;
    QTest::newRow("packing list") << Editor::PackingList;
}
} // namespace

// QTest runs each private slot as a test and takes the rows for `x` from `x_data`. Each test
// builds its own World on the stack, so no data passes from one to the next, and the tests do not
// rely on their order.
class EditorKeysTest : public QObject
{
    Q_OBJECT
private slots:
    // Run by QTest after each row, also when a failed check made the test return early. By then
    // the World of that row has gone out of scope, so nothing here may use it.
    void cleanup()
    {
        ShellTest::closeAllDialogs();
        SalesSpreadsheet::reset();
    }

    void enterInEachFieldDoesOnlyItsJob_data() { addEditorRows(); }
    void enterInEachFieldDoesOnlyItsJob()
    {
        QFETCH(Editor, kind);
        World w;
        // Set up before the editor opens, so that a file handed over while it opens is counted as
        // well.
        DesktopOpens opens;
        QDialog *editor = w.openEditor(kind);
        QVERIFY(editor);
        // No button is the editor's default: Enter anywhere would press it.
        for (QPushButton *b : editor->findChildren<QPushButton *>())
            QVERIFY2(!b->isDefault(), qPrintable(b->text()));
        // The purchase entry's quantity and price add the entry on Enter, also an empty one
        // (which the editor then refuses): their own job.
        enterEverywhere(editor, kind, kind == Editor::PurchaseInvoice ? addingFields(kind) : QStringList(), opens,
                        QStringLiteral("empty"));
        // The second round runs on a filled editor, where Enter has something to add, save or
        // lose. The adding fields are left out now for the sales kinds too, because their Enter
        // would rightly change the content.
        fill(editor, kind);
        enterEverywhere(editor, kind, addingFields(kind), opens, QStringLiteral("filled"));
        // Asked again after the keys: QDialog can make an auto-default button the default as the
        // focus moves, so a button that was plain at the start may not be so by now.
        for (QPushButton *b : editor->findChildren<QPushButton *>())
            QVERIFY2(!b->isDefault(), qPrintable(b->text()));
    }

    // Any dialog: a push button placed in its body, first in Tab order, does not take the
    // Enter typed in a field; the confirm button made the default does.
    void dialogButtonsAreDefaultOnlyWhenMadeSo()
    {
        World w;
        auto *page = w.open<SalesInvoicePage>();
        QVERIFY(page);
        auto *dialog = new AppDialog(page);
        // A QPushButton inside a QDialog is auto-default unless told otherwise, and a plain
        // QDialog answers Enter by pressing such a button. The button is therefore made first and
        // placed before the field, where it would be the one chosen.
        auto *other = new QPushButton(QStringLiteral("تحميل"), dialog);
        dialog->contentLayout()->addWidget(other);
        auto *field = new QLineEdit(dialog);
        dialog->contentLayout()->addWidget(field);
        int others = 0;
        connect(other, &QPushButton::clicked, this, [&others] { ++others; });
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(others, 0);
        QVERIFY(dialog->isVisible());
        // Focus on the button and away again does not leave it the default.
        other->setFocus();
        // An auto-default button becomes the default while it has the focus. Going back to the
        // field has to end that, otherwise the next Enter would press the button and `others`
        // would be 1.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(others, 0);

        // Added while the dialog is already open, so the button may show only after the event loop
        // has run; hence the waiting check before Enter. The key still goes to the field, and the
        // dialog passes it to the default button.
        QPushButton *confirm = dialog->addAction(QStringLiteral("حفظ"), QStringLiteral("primary"));
        confirm->setDefault(true);
        QTRY_VERIFY(confirm->isVisible());
        int confirmed = 0;
        connect(confirm, &QPushButton::clicked, this, [&confirmed] { ++confirmed; });
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(confirmed, 1);
        QCOMPARE(others, 0);
        dialog->discard();
    }

    // A scan is the code typed and Enter: the line goes in, nothing else happens.
    void scansAddLinesAndWriteNothing()
    {
        World w;
        DesktopOpens opens;
        auto *editor = qobject_cast<SalesDocumentEditor *>(w.openEditor(Editor::SalesInvoice));
        QVERIFY(editor);
        const QStringList files = downloadedFiles();
        // The first scan makes the line; the next two find the same book already there and bring
        // up the question whether to merge. With each merge confirmed the single line counts 1, 2,
        // 3, which is what the checks after the loop expect.
        for (int i = 0; i < 3; ++i) {
            typeText(editor->barcodeField(), QStringLiteral("978-2"));
            enter(editor->barcodeField());
            // The scanner's Enter moves the focus on to the quantity. The second Enter, sent
            // there, is the one that adds the line with the quantity already in the field.
            QCOMPARE(QApplication::focusWidget(), editor->quantityField());
            enter(editor->quantityField());
            // No question is due in the first round, so it waits a single millisecond instead of
            // the full time. In the later rounds the dialog gets up to 3000 ms to appear.
            if (auto *merge = ShellTest::waitForDialog<ConfirmDialog>(i == 0 ? 1 : 3000))
                merge->confirmButton()->click();
        }
        // Gives a file written late the time to show up before Downloads is compared.
        QTest::qWait(200);
        QCOMPARE(editor->state().lines().size(), 1);
        QCOMPARE(editor->state().lines().at(0).quantity, 3);
        QCOMPARE(downloadedFiles(), files);
        QVERIFY(opens.opened.isEmpty());
    }

    void closingAFilledEditorAsksFirst_data()
    {
        QTest::addColumn<Editor>("kind");
        QTest::addColumn<bool>("byEscape");
        for (const auto &[name, kind] :
             {std::pair{"sales invoice", Editor::SalesInvoice}, std::pair{"quotation", Editor::Quotation},
              std::pair{"purchase invoice", Editor::PurchaseInvoice}, std::pair{"sales return", Editor::SalesReturn},
              std::pair{"purchase return", Editor::PurchaseReturn}}) {
            // Five kinds by two ways of closing make ten rows. The packing list is absent because
            // it ignores both ways, which packingEditorClosesByCancel checks.
            QTest::addRow("%s, Escape", name) << kind << true;
            QTest::addRow("%s, close button", name) << kind << false;
        }
    }
    void closingAFilledEditorAsksFirst()
    {
        QFETCH(Editor, kind);
        QFETCH(bool, byEscape);
        World w;
        // A closed editor may be deleted, and the QPointer then turns null instead of dangling.
        // That is why the last check accepts either a null pointer or a hidden dialog as closed.
        QPointer<QDialog> editor = w.openEditor(kind);
        QVERIFY(editor);
        fill(editor, kind);
        const QString content = contentOf(editor, kind);
        // Escape goes to the widget with the focus, as from a real keyboard, so a field that
        // swallowed the key would be noticed; the dialog gets it only if no widget in it has the
        // focus. The other way calls close(), which sends the same close event as the window's
        // button.
        const auto tryClose = [&] {
            if (byEscape)
                QTest::keyClick(editor->focusWidget() ? editor->focusWidget() : editor.data(), Qt::Key_Escape);
            else
                editor->close();
        };

        // Escape on the question keeps the editor with what it holds.
        tryClose();
        auto *question = ShellTest::waitForDialog<ConfirmDialog>();
        QVERIFY(question);
        QCOMPARE(question->objectName(), QStringLiteral("DiscardQuestion"));
        QVERIFY(editor && editor->isVisible());
        // Here Escape is sent to the question and not to the editor, and must count as a refusal
        // to discard.
        QTest::keyClick(question, Qt::Key_Escape);
        // The first question has to be gone before the second attempt. Otherwise the next
        // waitForDialog could return the old dialog, and its confirm button would be pressed in
        // place of the new one's.
        QTRY_VERIFY(!ShellTest::openDialog<ConfirmDialog>());
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(contentOf(editor, kind), content);

        // Confirmed, it goes.
        tryClose();
        question = ShellTest::waitForDialog<ConfirmDialog>();
        QVERIFY(question);
        question->confirmButton()->click();
        QTRY_VERIFY(!editor || !editor->isVisible());
    }

    // A click on an empty part of an editor (between its fields, in its scrolling form or on
    // its margin) leaves the keyboard in the field being typed in: what is typed next arrives
    // there.
    void clickOnNoControlKeepsTheKeyboard_data() { addEditorRows(); }
    void clickOnNoControlKeepsTheKeyboard()
    {
        QFETCH(Editor, kind);
        World w;
        QDialog *editor = w.openEditor(kind);
        QVERIFY(editor);
        // QApplication::focusWidget() is null while no window of the program is active, so without
        // this step the focus checks below would fail whatever the editor does.
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor));
        fill(editor, kind); // the returns' quantities and the packing lines are fields once filled
        QLineEdit *field = firstTypedField(editor);
        QVERIFY(field);
        // Emptied so that the text can be compared exactly later, and clicked as a user would,
        // which gives it the focus the empty-space clicks must not take away.
        field->clear();
        EditorTest::clickThrough(field);
        QTRY_VERIFY(field->hasFocus());

        const QList<QPoint> empty = emptyPoints(editor);
        QVERIFY2(empty.size() > 10, "no empty space in the editor");
        // Four spots spread over the list: with 120 points they are numbers 0, 40, 80 and 119.
        // Trying each point would take far longer.
        const QList<QPoint> clicked{empty.first(), empty.at(empty.size() / 3), empty.at(empty.size() * 2 / 3),
                                    empty.last()};
        for (const QPoint &at : clicked) {
            // Emptied in each round, so the digit typed after the click makes exactly "1" and not
            // "11" from the round before.
            field->clear();
            QWidget *hit = editor->childAt(at);
            if (!hit) hit = editor;
            // The click is sent to the deepest widget at the point, in that widget's own
            // coordinates, since QTest delivers the event straight to the widget it is given.
            // Where there is no child the dialog itself takes it.
            QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(editor, at));
            QWidget *focused = QApplication::focusWidget();
            const QString where = QStringLiteral("a click at %1,%2 on %3").arg(at.x()).arg(at.y()).arg(nameOf(hit));
            // Checked before any typing: besides naming the spot, it makes sure `focused` is not
            // null when the key is sent to it.
            QVERIFY2(focused == field, qPrintable(where + QStringLiteral(" moved the keyboard to ")
                                                  + (focused ? nameOf(focused) : QStringLiteral("nothing"))));
            // Typed as the keyboard types: to the widget that has the focus.
            QTest::sendKeyEvent(QTest::Click, focused, Qt::Key_1, QStringLiteral("1"), Qt::NoModifier);
            QVERIFY2(field->text() == QStringLiteral("1"), qPrintable(where + QStringLiteral(": ") + field->text()));
        }
    }

    void untouchedEditorAndCancelCloseAtOnce()
    {
        World w;
        QPointer<QDialog> editor = w.openEditor(Editor::SalesInvoice);
        QVERIFY(editor);
        // Nothing was entered, so Escape must close without a question. The editor has to have a
        // focused widget from the start, as there is no fallback here.
        QTest::keyClick(editor->focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!editor || !editor->isVisible());
        QVERIFY(!ShellTest::openDialog<ConfirmDialog>());

        // "الغاء" is the user's own choice to drop the invoice.
        editor = w.openEditor(Editor::SalesInvoice);
        QVERIFY(editor);
        fill(editor, Editor::SalesInvoice);
        // The same filled editor that asks on Escape must not ask on its cancel button, so the
        // absence of a ConfirmDialog is checked after it has gone.
        editor->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
        QTRY_VERIFY(!editor || !editor->isVisible());
        QVERIFY(!ShellTest::openDialog<ConfirmDialog>());
    }

    // The packing-list editor ignores Escape and its close button; "إلغاء" closes it.
    void packingEditorClosesByCancel()
    {
        World w;
        QPointer<QDialog> editor = w.openEditor(Editor::PackingList);
        QVERIFY(editor);
        fill(editor, Editor::PackingList);
        // Both attempts are made on a filled editor, followed by a short run of the event loop, so
        // that a close carried out later would be seen as well.
        QTest::keyClick(editor, Qt::Key_Escape);
        editor->close();
        QTest::qWait(50);
        QVERIFY(editor && editor->isVisible());
        // Looked up by its text, spelled with the hamza; the other spelling used by some editors
        // would not match and would leave `cancel` null.
        QPushButton *cancel = nullptr;
        for (QPushButton *b : editor->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("إلغاء")) cancel = b;
        QVERIFY(cancel);
        EditorTest::clickThrough(cancel);
        QTRY_VERIFY(!editor || !editor->isVisible());
    }

    // The editors' number fields keep what is typed, key by key: "12,5" is never taken as 125.
    // What is no number is refused with the editor's own message when the line is added
    // (a return line: as it is typed); Eastern Arabic digits show as the digits they are.
    void numberFieldsKeepWhatIsTyped_data()
    {
        QTest::addColumn<Editor>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("refusal"); // empty: the line takes `shown`
        // The refusals are compared as whole texts, so a change of wording in an editor needs the
        // same change here. Price and count have messages of their own in the sales kinds, while
        // the purchase entry has one for both.
        const QString salesPrice = QStringLiteral("السعر يجب أن يكون رقماً لا يقل عن صفر");
        const QString salesCount = QStringLiteral("العدد يجب أن يكون رقماً صحيحاً أكبر من صفر");
        const QString purchase = QStringLiteral("يرجى إدخال الكمية والسعر");
        const QString returned = QStringLiteral("الكمية المرتجعة يجب أن تكون رقماً صحيحاً");
        QTest::newRow("sales: price 12,5") << Editor::SalesInvoice << "price"
                                           << "12,5"
                                           << "12,5" << salesPrice;
        QTest::newRow("sales: count 1,5") << Editor::SalesInvoice << "quantity"
                                          << "1,5"
                                          << "1,5" << salesCount;
        QTest::newRow("quotation: price 1,5") << Editor::Quotation << "price"
                                              << "1,5"
                                              << "1,5" << salesPrice;
        // Three decimals are accepted and must reach the line unrounded: the price compared at the
        // end is 12.555.
        QTest::newRow("quotation: three decimals") << Editor::Quotation << "price"
                                                   << "12.555"
                                                   << "12.555"
                                                   << "";
        // The digits are typed as U+0661 and U+0662 and the field must show "12". The line is then
        // compared with `shown`, so its quantity must be 12.
        QTest::newRow("quotation: Arabic digits") << Editor::Quotation << "quantity" << QStringLiteral("١٢") << "12"
                                                  << "";
        QTest::newRow("purchase: price 12,5") << Editor::PurchaseInvoice << "price"
                                              << "12,5"
                                              << "12,5" << purchase;
        QTest::newRow("purchase: count 1.5") << Editor::PurchaseInvoice << "quantity"
                                             << "1.5"
                                             << "1.5" << purchase;
        QTest::newRow("purchase: count 3") << Editor::PurchaseInvoice << "quantity"
                                           << "3"
                                           << "3"
                                           << "";
        // The comma is no decimal sign here, and dropping it would turn the text into 15. The
        // field has to keep "1,5" and refuse it.
        QTest::newRow("sales return: 1,5") << Editor::SalesReturn << "quantity"
                                           << "1,5"
                                           << "1,5" << returned;
        QTest::newRow("purchase return: 1.5") << Editor::PurchaseReturn << "quantity"
                                              << "1.5"
                                              << "1.5" << returned;
        QTest::newRow("purchase return: 1") << Editor::PurchaseReturn << "quantity"
                                            << "1"
                                            << "1"
                                            << "";
    }
    void numberFieldsKeepWhatIsTyped()
    {
        QFETCH(Editor, kind);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, refusal);
        World w;
        QDialog *dialog = w.openEditor(kind);
        QVERIFY(dialog);
        const bool price = field == QLatin1String("price");

        // A return has no step that adds a line: its quantities belong to the lines of the chosen
        // invoice and are judged while typing. So the notice is checked right after the typing,
        // without Enter.
        if (kind == Editor::SalesReturn || kind == Editor::PurchaseReturn) {
            auto *editor = qobject_cast<ReturnEditor *>(dialog);
            editor->chooseInvoice(0);
            type(editor->quantityField(0), typed);
            QCOMPARE(editor->quantityField(0)->text(), shown);
            if (!refusal.isEmpty())
                checkNoticeInFront(refusal);
            else
                QVERIFY(!SnackBar::current(editor));
            // The save button follows the same judgement: a refused quantity disables it, a valid
            // one enables it, and `refusal` being empty tells which is expected.
            QCOMPARE(editor->saveButton()->isEnabled(), refusal.isEmpty());
            return;
        }

        // A book chosen by its code, then the field typed and Enter in the count.
        QLineEdit *edit = nullptr;
        // Enter is pressed in the count field even when the price is under test, because in the
        // sales kinds it is the quantity's Enter that adds the line.
        QLineEdit *count = nullptr;
        // Brings both editors' lines to pairs of quantity and price, so the checks below need not
        // know the kind. It reads the editor anew on each call, which matters because it is called
        // after Enter.
        const auto lines = [&]() -> QList<QPair<int, double>> {
            QList<QPair<int, double>> out;
            if (auto *sales = qobject_cast<SalesDocumentEditor *>(dialog))
                for (const EditorLine &l : sales->state().lines())
                    out.append({l.quantity, l.price});
            else
                for (const auto &l : qobject_cast<PurchaseInvoiceEditor *>(dialog)->draft().lines())
                    out.append({l.quantity, l.price});
            return out;
        };
        if (auto *sales = qobject_cast<SalesDocumentEditor *>(dialog)) {
            // The book must be chosen before the field is typed into. The later type() then
            // replaces whatever the field holds at that point, so the result does not depend on
            // it.
            typeText(sales->barcodeField(), QStringLiteral("978-2"));
            enter(sales->barcodeField());
            edit = price ? sales->priceField() : sales->quantityField();
            count = sales->quantityField();
        } else {
            auto *purchases = qobject_cast<PurchaseInvoiceEditor *>(dialog);
            typeText(purchases->barcodeField(), QStringLiteral("978-1"));
            enter(purchases->barcodeField());
            edit = price ? purchases->priceField() : purchases->quantityField();
            count = purchases->quantityField();
        }
        type(edit, typed);
        // Checked before Enter, so a field that altered the text while typing is told apart from
        // one that altered it when adding.
        QCOMPARE(edit->text(), shown);
        enter(count);
        if (!refusal.isEmpty()) {
            checkNoticeInFront(refusal);
            // A refused entry leaves no line behind and keeps its text, so the clerk can correct
            // it instead of typing it again.
            QVERIFY(lines().isEmpty());
            QCOMPARE(edit->text(), shown);
            return;
        }
        // Exactly one line, compared by the column that was typed. QCOMPARE compares doubles with
        // a small tolerance, so a price need not match to the last bit.
        QCOMPARE(lines().size(), 1);
        if (price)
            QCOMPARE(lines().first().second, shown.toDouble());
        else
            QCOMPARE(lines().first().first, shown.toInt());
    }

    // Ctrl+S in the packing-list editor saves it, as in the other editors, and does nothing
    // else: with nothing to save it is ignored; once saved, one list is on the server and the
    // editor closed, with no dialog, notice or file besides.
    void packingEditorSavesByCtrlS()
    {
        World w;
        DesktopOpens opens;
        QPointer<QDialog> editor = w.openEditor(Editor::PackingList);
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        editor->activateWindow();
        const QStringList filesBefore = downloadedFiles();
        // First on an untouched editor: the shortcut must have no visible effect, neither a notice
        // nor a dialog, and must leave the editor open.
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QTest::qWait(100);
        QVERIFY(editor && editor->isVisible());
        QVERIFY(!SnackBar::current(editor));
        QCOMPARE(visibleDialogs(), QList<QDialog *>{editor.data()});
        // The lists are fetched again before being looked at, so the check concerns what the
        // server holds and not just what the store remembers. The same is done after the real
        // save.
        await(w.store->fetchPackingLists());
        QVERIFY(w.store->packingLists().isEmpty());

        fill(editor, Editor::PackingList);
        // Copied before saving, because the editor may be deleted once it closes and could not be
        // asked afterwards.
        const PackingList expected = qobject_cast<PackingListEditor *>(editor.data())->packingList();
        QTest::keyClick(editor->focusWidget() ? editor->focusWidget() : editor.data(), Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!editor || !editor->isVisible());
        await(w.store->fetchPackingLists());
        const QList<PackingList> saved = w.store->packingLists();
        // One list and not two: a shortcut answered in two places would save twice. The id must be
        // the one the editor had given, so the saved list is the one that was on screen.
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().id, expected.id);
        QCOMPARE(saved.first().invoiceId, expected.invoiceId);
        QCOMPARE(saved.first().items.size(), expected.items.size());
        QVERIFY(visibleDialogs().isEmpty());
        QCOMPARE(downloadedFiles(), filesBefore);
        QVERIFY(opens.opened.isEmpty());
    }

    // Each editor's cancel button reads as its kind writes it.
    void cancelReadsAsEachEditorWritesIt_data()
    {
        QTest::addColumn<Editor>("kind");
        QTest::addColumn<QString>("cancel");
        // The two spellings differ only in the hamza under the first letter. The comparison is
        // exact, so making the editors uniform would break rows here.
        QTest::newRow("sales invoice") << Editor::SalesInvoice << QStringLiteral("الغاء");
        QTest::newRow("quotation") << Editor::Quotation << QStringLiteral("إلغاء");
        QTest::newRow("purchase invoice") << Editor::PurchaseInvoice << QStringLiteral("إلغاء");
        QTest::newRow("sales return") << Editor::SalesReturn << QStringLiteral("الغاء");
        QTest::newRow("purchase return") << Editor::PurchaseReturn << QStringLiteral("الغاء");
        QTest::newRow("packing list") << Editor::PackingList << QStringLiteral("إلغاء");
    }
    void cancelReadsAsEachEditorWritesIt()
    {
        QFETCH(Editor, kind);
        QFETCH(QString, cancel);
        World w;
        QDialog *editor = w.openEditor(kind);
        QVERIFY(editor);
        auto *button = editor->findChild<QPushButton *>(QStringLiteral("CancelButton"));
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), cancel);
    }

    void walkInBoxChecksTheCashClientAtOnce()
    {
        World w;
        auto *editor = qobject_cast<SalesDocumentEditor *>(w.openEditor(Editor::SalesInvoice));
        QVERIFY(editor);
        // A client is chosen first, so that the refused tick can be seen to leave the choice
        // alone: after the alert the box must still show this client.
        editor->clientBox()->setCurrentIndex(0);
        EditorTest::clickThrough(editor->walkInBox());
        auto *alert = ShellTest::waitForDialog<AlertDialog>();
        QVERIFY(alert);
        QCOMPARE(alert->windowTitle(), QStringLiteral("تنبيه"));
        QCOMPARE(alert->messageLabel()->text(),
                 QStringLiteral("يجب أولاً تسجيل عميل باسم (عميل نقدى) من شاشة بيانات العملاء."));
        alert->button()->click();
        QTRY_VERIFY(!ShellTest::openDialog<AlertDialog>());
        // The refusal has to undo the tick itself. A box left ticked without the cash client
        // chosen would contradict the client shown, and the buyer's field must stay hidden with
        // it.
        QVERIFY(!editor->walkInBox()->isChecked());
        QVERIFY(!editor->buyerNameField()->isVisible());
        QCOMPARE(editor->clientBox()->currentText(), w.client.companyName);
        // Closes the editor still open from the first half. The second half needs a new one,
        // opened after the cash client has been registered, and waitForDialog could otherwise find
        // the old one.
        ShellTest::closeAllDialogs();

        // With the cash client registered, ticking chooses it and shows the buyer's fields.
        QVERIFY(!await(w.store->addPublishingClient({.companyName = QStringLiteral("عميل نقدى"),
                                                     .managerName = QStringLiteral("-"),
                                                     .mobile1 = QStringLiteral("01000000001")})));
        w.app->window()->activateWindow();
        // The sales page is still the current screen behind the closed editor, so its own add
        // button opens the second one; openEditor is not used again on this World.
        qobject_cast<SalesInvoicePage *>(w.app->navigator()->current())->addButton()->click();
        editor = ShellTest::waitForDialog<SalesDocumentEditor>();
        QVERIFY(editor);
        EditorTest::clickThrough(editor->walkInBox());
        QVERIFY(editor->walkInBox()->isChecked());
        QVERIFY(!ShellTest::openDialog<AlertDialog>());
        QCOMPARE(editor->clientBox()->currentText(), QStringLiteral("عميل نقدى"));
        QVERIFY(editor->buyerNameField()->isVisible());
    }
};

// Each test raises a notice while a dialog is open and leaves the judgement of its place to
// checkNoticeInFront, which gets the expected text.
class NoticesInFrontTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ShellTest::closeAllDialogs(); }

    void salesEditorNoticesStandOverIt()
    {
        World w;
        auto *editor = qobject_cast<SalesDocumentEditor *>(w.openEditor(Editor::SalesInvoice));
        QVERIFY(editor);

        typeText(editor->barcodeField(), QStringLiteral("000"));
        enter(editor->barcodeField());
        checkNoticeInFront(QStringLiteral("عفواً، لا يوجد كتاب مسجل بهذا الباركود"));

        typeText(editor->barcodeField(), QStringLiteral("978-2"));
        enter(editor->barcodeField());
        // Zero is the nearest value below what is allowed. The book has been chosen by its code
        // just before, so the count is the only thing left to refuse, and no line may appear.
        type(editor->quantityField(), QStringLiteral("0"));
        enter(editor->quantityField());
        checkNoticeInFront(QStringLiteral("العدد يجب أن يكون رقماً صحيحاً أكبر من صفر"));
        QVERIFY(editor->state().lines().isEmpty());

        // The server stopped: the failed save is told over the editor, which keeps the lines.
        type(editor->quantityField(), QStringLiteral("2"));
        enter(editor->quantityField());
        editor->clientBox()->setCurrentIndex(0);
        // Switched only now: the editor needed the server for its books and clients, and the line
        // had to be in before the save could fail.
        await(ApiSession::setServerUrl(ShellTest::unreachableApiBase()));
        EditorTest::clickThrough(editor->saveButton());
        // Only the start of the message is fixed, since what follows depends on the error the
        // network reports. A failing connection can take its time, hence the longer limit. The
        // full text is then read from the notice and handed to the check of its place.
        QTRY_VERIFY_WITH_TIMEOUT(SnackBar::current(editor)
                                     && SnackBar::current(editor)->text().startsWith(QStringLiteral("خطأ في الحفظ: ")),
                                 10000);
        checkNoticeInFront(SnackBar::current(editor)->text());
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->state().lines().size(), 1);
    }

    void purchaseEditorNoticesStandOverIt()
    {
        World w;
        auto *editor = qobject_cast<PurchaseInvoiceEditor *>(w.openEditor(Editor::PurchaseInvoice));
        QVERIFY(editor);
        typeText(editor->barcodeField(), QStringLiteral("000"));
        enter(editor->barcodeField());
        // The wording is not fixed in this test. It asks that some notice comes up for the unknown
        // code and that it stands in front.
        QVERIFY(SnackBar::current(editor));
        checkNoticeInFront(SnackBar::current(editor)->text());
    }

    // A notice raised behind an open dialog is shown over the dialog; one shown over a
    // dialog that then closes goes on over the window behind it.
    void noticesFollowTheWindowInFront()
    {
        World w;
        auto *page = w.open<SalesInvoicePage>();
        QVERIFY(page);
        auto *alert = AlertDialog::open(page, QStringLiteral("تنبيه"), QStringLiteral("نص"), QStringLiteral("حسنا"));
        QVERIFY(QTest::qWaitForWindowExposed(alert));
        // The page is given as the owner although the alert covers it. The notice has to find the
        // window in front by itself, and looking it up through the page must still give the one
        // shown on the alert.
        SnackBar::success(page, QStringLiteral("تم الحفظ بنجاح"));
        checkNoticeInFront(QStringLiteral("تم الحفظ بنجاح"));
        QCOMPARE(SnackBar::current(page)->window(), static_cast<QWidget *>(alert));

        // This time the notice belongs to the dialog that is about to close. If it stayed a child
        // of that dialog it would vanish with it, so afterwards it is looked for on the main
        // window.
        SnackBar::error(alert, QStringLiteral("تعذر الحفظ"));
        alert->button()->click();
        QTRY_VERIFY(!ShellTest::openDialog<AlertDialog>());
        SnackBar *moved = SnackBar::current(w.app->window());
        QVERIFY(moved);
        QCOMPARE(moved->text(), QStringLiteral("تعذر الحفظ"));
        QVERIFY(moved->isVisible());
        QCOMPARE(moved->window(), w.app->window());
    }

    void bookFormNoticeStandsOverIt()
    {
        World w;
        auto *page = w.open<BookWarehousePage>();
        QVERIFY(page);
        page->showBookFormDialog();
        auto *form = ShellTest::waitForDialog<BookFormDialog>();
        QVERIFY(form);
        // The test raises the notice on the form directly, so no save has to fail for it; what is
        // checked is its place over the form.
        SnackBar::error(form, QStringLiteral("خطأ أثناء الحفظ: تعذر الاتصال"));
        checkNoticeInFront(QStringLiteral("خطأ أثناء الحفظ: تعذر الاتصال"));
    }
};

class FormKeysTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ShellTest::closeAllDialogs(); }

    void partyFormTabGoesFromNumberToItsWhatsApp_data()
    {
        QTest::addColumn<bool>("suppliers");
        QTest::newRow("clients") << false;
        QTest::newRow("suppliers") << true;
    }
    void partyFormTabGoesFromNumberToItsWhatsApp()
    {
        QFETCH(bool, suppliers);
        World w;
        // The two pages are different classes, and the conditional needs one common type, hence
        // the casts to their shared base.
        PartyRegister *page = suppliers ? static_cast<PartyRegister *>(w.open<PublishingSuppliersPage>())
                                        : static_cast<PartyRegister *>(w.open<PublishingClientsPage>());
        QVERIFY(page);
        page->showFormDialog();
        PartyFormDialog *form = page->openForm();
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->activateWindow();
        form->nameField()->lineEdit()->setFocus();
        // The order a user expects: each mobile number is followed at once by its own WhatsApp
        // box, before the next number. The name field, where the walk starts, is not in the list.
        const QList<QWidget *> expected{form->managerField()->lineEdit(),
                                        form->addressField()->lineEdit(),
                                        form->landlineField()->lineEdit(),
                                        form->mobile1Field()->lineEdit(),
                                        form->whatsApp1(),
                                        form->mobile2Field()->lineEdit(),
                                        form->whatsApp2()};
        for (QWidget *next : expected) {
            // The key goes to whatever has the focus, so the walk follows the form's real chain.
            // The first wrong step stops the test with the widget that was reached.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // A number typed after Tab lands in its field.
        form->landlineField()->lineEdit()->setFocus();
        // One Tab from the landline must reach the first mobile number. Reading the result through
        // entry() also shows that the field is the one the form stores as mobile1.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        typeText(QApplication::focusWidget(), QStringLiteral("01012345678"));
        QCOMPARE(form->entry().mobile1, QStringLiteral("01012345678"));
    }

    void bookFormEnterSavesOnceAndLabelsLineUp()
    {
        World w;
        auto *page = w.open<BookWarehousePage>();
        QVERIFY(page);
        auto *form = new BookFormDialog(page, w.store->categories());
        form->open();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // Counts the requests instead of looking for a saved book. Enter in a line edit can reach
        // a form in two ways, by the field's own signal and by a default button; with both
        // connected the count would be 2.
        QSignalSpy saves(form, &BookFormDialog::saveRequested);
        form->nameField()->setFocus();
        QTest::keyClick(form->nameField(), Qt::Key_Return);
        QCOMPARE(saves.count(), 1);

        // Every label starts at the same edge, "ISBN" too.
        const auto rightEdge = [form](QWidget *field) {
            auto *label = qobject_cast<FormField *>(field->parentWidget())->label();
            const QRect text = label->contentsRect();
            const QFontMetrics metrics(label->font());
            const int width = metrics.horizontalAdvance(label->text());
            // visualAlignment turns a leading alignment into the real side for the label's
            // direction. For a text 30 wide in a rectangle from 0 to 99, the result is 99 when it
            // stands at the right and 30 when it stands at the left, so a label aligned to the
            // wrong side is far off.
            const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
            const int right = (align & Qt::AlignRight) ? text.right() : text.left() + width;
            return label->mapTo(form, QPoint(right, 0)).x();
        };
        const int nameEdge = rightEdge(form->nameField());
        // Two pixels are allowed, which covers small differences such as QRect::right() being the
        // last pixel inside the rectangle and not the one after it.
        QVERIFY(qAbs(rightEdge(form->isbnField()) - nameEdge) <= 2);
        QVERIFY(qAbs(rightEdge(form->publisherField()) - nameEdge) <= 2);
    }
};

class WrittenFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        ShellTest::closeAllDialogs();
        SalesSpreadsheet::reset();
    }

    void templateDownloadSaysWhereItWent()
    {
        World w;
        DesktopOpens opens;
        auto *editor = qobject_cast<SalesDocumentEditor *>(w.openEditor(Editor::SalesInvoice));
        QVERIFY(editor);
        const QStringList before = downloadedFiles();
        EditorTest::clickThrough(editor->findChild<QPushButton *>(QStringLiteral("TemplateButton")));
        // The file and the hand-over to the desktop are both waited for, as neither has to be
        // finished when the click returns. Exactly one new file is expected.
        QTRY_COMPARE(downloadedFiles().size(), before.size() + 1);
        QTRY_COMPARE(opens.opened.size(), 1);
        const QString path = opens.opened.at(0).toLocalFile();
        // Both sides are made absolute before comparing, so a relative form of the Downloads path
        // makes no difference.
        QVERIFY(QFileInfo(path).absolutePath() == QFileInfo(UserFolders::downloads()).absoluteFilePath());
        QTRY_VERIFY(SnackBar::current(editor));
        // The text holds U+200E, a left-to-right mark, just before the path. A slash has no strong
        // direction, so in a right-to-left sentence the leading one would be drawn on the wrong
        // side without it. The mark is invisible but part of the compared text.
        checkNoticeInFront(QStringLiteral("تم تحميل النموذج بنجاح في: \u200E") + path);
        SnackBar *notice = SnackBar::current(editor);
        // Right to left, the path reads as written, its first slash at the left.
        QCOMPARE(TestSupport::readsLeftToRight(notice->text(), path, notice->font()), QString());
        QCOMPARE(notice->actionButton()->text(), QStringLiteral("فتح"));
        // A default button in the notice would take Enter typed in the editor's fields and open
        // the file again.
        QVERIFY(!notice->actionButton()->isDefault());
        // The template was opened once by itself after the download. The button must open the same
        // path a second time, which makes two entries.
        notice->actionButton()->click();
        QCOMPARE(opens.opened.size(), 2);
        QCOMPARE(opens.opened.at(1).toLocalFile(), path);
    }

    void listExportSaysWhereItWent()
    {
        World w;
        DesktopOpens opens;
        auto *page = w.open<SalesInvoicePage>();
        QVERIFY(page);
        QTRY_COMPARE(page->table()->model()->rowCount(), 1);
        const QStringList before = downloadedFiles();
        // The row's actions are painted by the delegate of the last column and are no widgets, so
        // there is no button to find. The place to click is asked from the delegate, with the
        // cell's rectangle and the layout direction, which decides from which side the actions are
        // counted.
        auto *delegate = qobject_cast<RowActionsDelegate *>(
            page->table()->itemDelegateForColumn(page->table()->model()->columnCount() - 1));
        QVERIFY(delegate);
        const QModelIndex cell = page->table()->model()->index(0, page->table()->model()->columnCount() - 1);
        // The spreadsheet action is the fourth.
        const QRect button = delegate->buttonRect(page->table()->visualRect(cell), 3, page->table()->layoutDirection());
        // Clicked on the viewport, because visualRect() gives viewport coordinates and the view
        // takes its mouse events there.
        QTest::mouseClick(page->table()->viewport(), Qt::LeftButton, {}, button.center());
        QTRY_COMPARE(downloadedFiles().size(), before.size() + 1);
        QTRY_VERIFY(SnackBar::current(page) && SnackBar::current(page)->actionButton());
        SnackBar *notice = SnackBar::current(page);
        QVERIFY(notice->text().startsWith(QStringLiteral("تم تصدير الملف بنجاح في: \u200E/")));
        QVERIFY(notice->text().endsWith(QStringLiteral(".xlsx")));
        // Cuts off the sentence together with the invisible mark and leaves the bare path, as
        // shown by the check before that a slash follows the mark at once.
        const QString path = notice->text().mid(QStringLiteral("تم تصدير الملف بنجاح في: \u200E").size());
        QCOMPARE(TestSupport::readsLeftToRight(notice->text(), path, notice->font()), QString());
        QCOMPARE(notice->actionButton()->text(), QStringLiteral("فتح"));
    }

    void theExportNoticeStaysWithItsList()
    {
        World w;
        DesktopOpens opens;
        auto *page = w.open<SalesInvoicePage>();
        QVERIFY(page);
        QTRY_COMPARE(page->table()->model()->rowCount(), 1);
        auto *delegate = qobject_cast<RowActionsDelegate *>(
            page->table()->itemDelegateForColumn(page->table()->model()->columnCount() - 1));
        QVERIFY(delegate);
        const QModelIndex cell = page->table()->model()->index(0, page->table()->model()->columnCount() - 1);
        const QRect button = delegate->buttonRect(page->table()->visualRect(cell), 3, page->table()->layoutDirection());
        QTest::mouseClick(page->table()->viewport(), Qt::LeftButton, {}, button.center());
        QTRY_VERIFY(SnackBar::current(page) && SnackBar::current(page)->actionButton());
        // Leaving the list may delete the notice along with its page. The guarded pointer lets the
        // later check accept a deleted notice as well as a hidden one.
        QPointer<SnackBar> notice = SnackBar::current(page);
        QVERIFY(notice->isVisible());

        // The clerk goes on to the quotations through the side menu: the list's notice
        // does not come along.
        page->openDrawer();
        page->drawer()->item(QStringLiteral("عرض سعر"))->click();
        auto *quotations = ShellTest::currentScreen<QuotationPage>(*w.app);
        QVERIFY(quotations);
        QVERIFY(notice.isNull() || !notice->isVisible());
        QVERIFY(!SnackBar::current(quotations));
        // Looks at each notice under the main window, so one that was moved to another parent, and
        // is not found through the new page, is caught too.
        for (SnackBar *bar : w.app->window()->findChildren<SnackBar *>())
            QVERIFY(!bar->isVisible());
    }

    void rowActionsShowTheirNamesAndStayVisibleWhenSelected()
    {
        World w;
        auto *page = w.open<SalesInvoicePage>();
        QVERIFY(page);
        QTableView *table = page->table();
        QTRY_COMPARE(table->model()->rowCount(), 1);
        const int column = table->model()->columnCount() - 1;
        auto *delegate = qobject_cast<RowActionsDelegate *>(table->itemDelegateForColumn(column));
        QVERIFY(delegate);
        const QModelIndex cell = table->model()->index(0, column);
        const QRect rect = table->visualRect(cell);
        // The order is that of the action numbers: 0 is the details, 1 the print icon looked at
        // below, 3 the spreadsheet that the export tests click. Adding an action in between shifts
        // these numbers in all three tests.
        const QStringList names{QStringLiteral("عرض التفاصيل"), QStringLiteral("طباعة الفاتورة"),
                                QStringLiteral("تصدير PDF"), QStringLiteral("تصدير إكسيل"), QStringLiteral("حذف")};
        for (int action = 0; action < names.size(); ++action) {
            const QPoint at = delegate->buttonRect(rect, action, table->layoutDirection()).center();
            // A tooltip normally waits for the mouse to rest; sending the event directly asks for
            // it at once. The point is needed twice, in viewport coordinates to find the action
            // and on the screen to place the tip.
            QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
            QApplication::sendEvent(table->viewport(), &help);
            QTRY_COMPARE(QToolTip::text(), names.at(action));
            QToolTip::hideText();
        }

        // The print icon on the selected row: its strokes and the light ground around them.
        table->selectRow(0);
        // The picture is taken after the row was selected, so the icon is seen on the highlighted
        // ground.
        const QImage shot = table->viewport()->grab().toImage();
        const QRect print = delegate->buttonRect(rect, 1, table->layoutDirection());
        int light = 0, indigo = 0;
        const QColor highlight = table->palette().color(QPalette::Highlight);
        for (int y = print.top(); y <= print.bottom(); ++y)
            for (int x = print.left(); x <= print.right(); ++x) {
                // The rectangle is in logical points, the picture in device pixels. At a ratio of
                // 2 the point 10,5 is read at pixel 20,10, so one pixel is sampled for each
                // logical point and the counts stay comparable between screens.
                const QColor c = shot.pixelColor(x * shot.devicePixelRatio(), y * shot.devicePixelRatio());
                if (c.lightness() > 230) ++light;
                // Each channel may differ by up to 29: with a highlight red of 60, values from 31
                // to 89 count. This lets in most of the softened edges of the strokes.
                if (qAbs(c.red() - highlight.red()) < 30 && qAbs(c.green() - highlight.green()) < 30
                    && qAbs(c.blue() - highlight.blue()) < 30)
                    ++indigo;
            }
        // Both counts are needed. Without the light ground the icon would sink into the selected
        // row, which has the highlight colour itself; without the strokes there would be a light
        // patch with nothing on it.
        QVERIFY2(light > 50, qPrintable(QString::number(light)));
        QVERIFY2(indigo > 10, qPrintable(QString::number(indigo)));
    }
};

class ScreenLooksTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ShellTest::closeAllDialogs(); }

    // The editors' day box stands at the start of its line (the right), as wide as a day.
    void editorDateStandsAtTheLineStart_data()
    {
        QTest::addColumn<Editor>("kind");
        QTest::newRow("sales return") << Editor::SalesReturn;
        QTest::newRow("packing list") << Editor::PackingList;
    }
    void editorDateStandsAtTheLineStart()
    {
        QFETCH(Editor, kind);
        World w;
        QDialog *editor = w.openEditor(kind);
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        auto *day = editor->findChild<QDateEdit *>(QStringLiteral("DateField"));
        QVERIFY(day);
        // Position and size in the editor's coordinates, as the box may sit in nested layouts. In
        // an editor 800 wide its right edge has to lie beyond 600 and its width below 400, which a
        // box stretched over the whole line would fail.
        const QRect box(day->mapTo(editor, QPoint(0, 0)), day->size());
        // Right to left: the start is the right; the box is as wide as a day, not the dialog.
        QVERIFY2(box.right() > editor->width() * 3 / 4, qPrintable(QString::number(box.right())));
        QVERIFY2(box.width() < editor->width() / 2, qPrintable(QString::number(box.width())));
    }

    // The return editors' invoice chooser reads the invoice's day year first, right to left
    // as the box draws it: "(2024-05-01)", not "(01-05-2024)".
    void invoiceChoiceDayReadsYearFirst_data()
    {
        QTest::addColumn<Editor>("kind");
        QTest::newRow("sales return") << Editor::SalesReturn;
        QTest::newRow("purchase return") << Editor::PurchaseReturn;
    }
    void invoiceChoiceDayReadsYearFirst()
    {
        QFETCH(Editor, kind);
        World w;
        auto *editor = qobject_cast<ReturnEditor *>(w.openEditor(kind));
        QVERIFY(editor);
        QComboBox *box = editor->invoiceBox();
        QVERIFY(box->count() > 0);
        const QString text = box->itemText(0);
        // This looks at the stored order of the characters; the next check looks at the order in
        // which they are drawn. In right-to-left text the two can differ, because the groups of
        // digits around the dashes may change places.
        QVERIFY2(text.endsWith(QStringLiteral("2024-05-01)")), qPrintable(text));
        QCOMPARE(TestSupport::readsLeftToRight(text, QStringLiteral("2024-05-01"), box->font()), QString());
        // Repeated on the chosen entry, because what the closed box shows after a choice is what
        // the clerk reads.
        editor->chooseInvoice(0);
        QCOMPARE(TestSupport::readsLeftToRight(box->currentText(), QStringLiteral("2024-05-01"), box->font()),
                 QString());
    }

    void comboPopupsShowEveryItemWhenThereIsRoom()
    {
        World w;
        auto *editor = qobject_cast<SalesDocumentEditor *>(w.openEditor(Editor::SalesInvoice));
        QVERIFY(editor);
        for (QComboBox *box : {editor->categoryBox(), editor->clientBox(), editor->matchesBox()}) {
            box->showPopup();
            QAbstractItemView *view = box->view();
            QTRY_VERIFY(view->isVisible());
            // An item counts as shown only if its whole rectangle lies inside the viewport, so a
            // popup that needs scrolling for its last row fails with that row's number.
            for (int row = 0; row < box->count(); ++row) {
                const QRect item = view->visualRect(box->model()->index(row, 0));
                QVERIFY2(view->viewport()->rect().contains(item),
                         qPrintable(QStringLiteral("%1: item %2 hidden").arg(box->objectName()).arg(row)));
            }
            // Closed before the next box is opened, as an open popup grabs the mouse and keyboard.
            box->hidePopup();
        }
    }

    // The start of the program as a user meets it: the login screen, the log-in, the home
    // screen and the side menu's first screens write no font warnings.
    void noFontSizeWarningsAtStart()
    {
        // Static because the message handler is a plain function pointer: its lambda cannot
        // capture a local list. A static list outlives the test, so it is emptied at the start.
        static QStringList warnings;
        warnings.clear();
        // While this handler is installed it takes all Qt messages and passes none on; those that
        // do not concern fonts are dropped. The former handler is kept to be put back at the end.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
                if (m.contains(QStringLiteral("QFont::")) || m.contains(QStringLiteral("Point size")))
                    warnings.append(m);
            });
        {
            // The inner block ends this session before the next block builds a World, so the two
            // programs are not alive together.
            ScreenTest::Session session(ScreenTest::Session::Start::Later);
            MyApp &app = session.startWith(&AppScreens::login);
            app.window()->resize(1366, 768);
            auto *login = ShellTest::currentScreen<LoginPage>(app);
            QVERIFY(login);
            QVERIFY(QTest::qWaitForWindowExposed(app.window()));
            typeText(login->userNameField(), LocalServer::adminUsername());
            typeText(login->passwordField(), LocalServer::adminPassword());
            login->loginButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(ShellTest::currentScreen<PublishingDashboardPage>(app), 10000);
            // Grabbing the window makes it paint, and fonts are partly set up only while painting.
            // The picture itself is not used.
            app.window()->grab();
        }
        {
            // The first screens with rows: badges, chips and their smaller type.
            World w;
            auto *page = w.open<SalesInvoicePage>();
            QVERIFY(page);
            QTRY_COMPARE(page->table()->model()->rowCount(), 1);
            w.app->window()->grab();
            // The following screens are put in place directly instead of through the menu. Each
            // gets a short run of the event loop to lay itself out and load before it is painted.
            w.app->navigator()->replace(TestSupport::newScreen<PublishingClientsPage>(*w.app));
            QTest::qWait(100);
            w.app->window()->grab();
            w.app->navigator()->replace(TestSupport::newScreen<BookWarehousePage>(*w.app));
            QTest::qWait(100);
            w.app->window()->grab();
            // The treasury's totals cards draw their figures larger than the body text.
            w.app->navigator()->replace(TestSupport::newScreen<HouseTreasuryPage>(*w.app));
            QTest::qWait(100);
            w.app->window()->grab();
        }
        // Put back before the verdict, since a failing QVERIFY2 returns at once and the failure
        // would otherwise leave this handler in place for the tests after it.
        qInstallMessageHandler(previous);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

// A new test class in this file needs a line here as well. The moc file included below them is
// required because these Q_OBJECT classes are defined in a .cpp and not in a header.
PUBLISHING_TEST(EditorKeysTest)
PUBLISHING_TEST(NoticesInFrontTest)
PUBLISHING_TEST(FormKeysTest)
PUBLISHING_TEST(WrittenFilesTest)
PUBLISHING_TEST(ScreenLooksTest)
#include "editor_keys_test.moc"
