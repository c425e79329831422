/*
 * Builds the input widgets of a document editor and wires their signals to callbacks the caller
 * passes in. Widgets made here hang from the given parent, and Qt deletes them with it, so callers
 * keep plain pointers. User actions flow one way: a click, Enter or Ctrl+S runs the caller's
 * std::function, which is copied into the connection and must not be empty when it fires. Nothing
 * is kept between calls. An editor brings the payment pair in line with its own data through
 * PaymentButtons::show.
 */
#include "widgets/kit/editor_controls.h"

#include "models/publishing_book_model.h"
#include "widgets/app_dialog.h"
#include "widgets/kit/day_field.h"
#include "widgets/theme.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace EditorControls {

QDateEdit *dayBox(const QDate &day, QWidget *parent)
{
    // The leading :: picks the global four-argument function, not this two-argument one of the
    // same name.
    QDateEdit *box = ::dayBox(day, QStringLiteral("yyyy-MM-dd"), DayRange::documents(), parent);
    box->setObjectName(QStringLiteral("DateField"));
    // The box's own size hint leaves out the style sheet's padding and arrow, which cut
    // the day's last digits off.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 64);
    return box;
}

QWidget *labelled(const QString &text, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *label = new QLabel(text, box);
    label->setObjectName(QStringLiteral("FieldLabel"));
    label->setBuddy(field);
    layout->addWidget(label);
    // Adding `field` to the layout makes it a child of `box`, whatever parent it had before, so
    // deleting the box deletes the field too.
    layout->addWidget(field);
    return box;
}

QVBoxLayout *scrollingColumn(AppDialog *dialog)
{
    auto *scroll = new QScrollArea(dialog);
    // The page follows the viewport's width, so the scroll area grows it with the dialog instead
    // of leaving it at its size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *column = new QVBoxLayout(page);
    column->setSpacing(10);
    // The page needs its layout before it is handed over here. Widgets the caller adds to the
    // returned column later become children of the page.
    scroll->setWidget(page);
    dialog->contentLayout()->addWidget(scroll);
    return column;
}

// Safe to call while loading a document: setChecked does not emit clicked, so `choose` does not
// run. The empty style sheet takes the colour off the button that is not chosen.
void PaymentButtons::show(bool isCash) const
{
    // The group refuses to uncheck its checked button, but either order of calls ends right. With
    // cash checked, show(false) leaves cash alone here, then checking credit unchecks cash.
    cash->setChecked(isCash);
    credit->setChecked(!isCash);
    cash->setStyleSheet(isCash ? QStringLiteral("background:%1;color:white;").arg(Palette::css(Palette::success))
                               : QString());
    credit->setStyleSheet(!isCash ? QStringLiteral("background:%1;color:white;").arg(Palette::css(Palette::brandOrange))
                                  : QString());
}

PaymentButtons paymentButtons(QWidget *parent, std::function<void(bool)> choose)
{
    PaymentButtons buttons{new QPushButton(QStringLiteral("نقدي"), parent),
                           new QPushButton(QStringLiteral("آجل"), parent)};
    buttons.cash->setObjectName(QStringLiteral("CashButton"));
    buttons.credit->setObjectName(QStringLiteral("CreditButton"));
    // A button group is exclusive by default, so checking one button unchecks the other.
    auto *group = new QButtonGroup(parent);
    for (QPushButton *b : {buttons.cash, buttons.credit}) {
        b->setCheckable(true);
        // Without this, Enter in a dialog's field could press a payment button.
        b->setAutoDefault(false);
        group->addButton(b);
    }
    // Sets the checked state alone; the colour comes with show().
    buttons.credit->setChecked(true);
    // clicked also fires on the button already chosen, so `choose` can run again with the same
    // value.
    QObject::connect(buttons.cash, &QPushButton::clicked, parent, [choose] { choose(true); });
    QObject::connect(buttons.credit, &QPushButton::clicked, parent, [choose] { choose(false); });
    return buttons;
}

// `box` is written without a check and must point to a valid variable. The combo box it receives
// belongs to the row and lives as long as it.
QWidget *paymentSourceRow(QWidget *parent, QComboBox **box)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *source = new QComboBox(row);
    source->setObjectName(QStringLiteral("PaymentSourceBox"));
    // The second argument is the item's data: read the source with currentData(), not from the
    // Arabic text. The bank is added first and so is the one selected at the start.
    source->addItem(QStringLiteral("البنك"), QStringLiteral("bank"));
    source->addItem(QStringLiteral("الخزينة الرئيسية"), QStringLiteral("treasury"));
    layout->addWidget(new QLabel(QStringLiteral("مصدر الدفع:"), row));
    layout->addWidget(source, 1);
    *box = source;
    return row;
}

QLineEdit *barcodeField(QWidget *parent, std::function<void(const QString &)> submit)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("BarcodeField"));
    QAction *scan =
        field->addAction(Theme::icon(QStringLiteral("search"), Theme::primary), QLineEdit::TrailingPosition);
    QObject::connect(scan, &QAction::triggered, field, [field, submit] {
        // The icon hands over the trimmed code, so "  123 " arrives as "123", and a blank field
        // submits nothing.
        const QString code = field->text().trimmed();
        if (!code.isEmpty()) submit(code);
    });
    // Enter passes the text exactly as it stands, blanks or an empty text included. Neither path
    // clears the field.
    QObject::connect(field, &QLineEdit::returnPressed, field, [field, submit] { submit(field->text()); });
    return field;
}

QComboBox *categoryFilter(const QString &objectName, const QList<BookCategory> &categories, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(objectName);
    // This entry carries no data, so currentData() is invalid for "all". Category i stands in row
    // i + 1: three categories fill rows 1 to 3.
    box->addItem(QStringLiteral("الكل"));
    for (const BookCategory &c : categories)
        box->addItem(c.name, c.id);
    return box;
}

QLineEdit *searchField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("SearchField"));
    field->setPlaceholderText(QStringLiteral("ابدأ الكتابة للبحث..."));
    return field;
}

QPushButton *addLineButton(const QString &toolTip, QWidget *parent)
{
    auto *button = new QPushButton(Theme::icon(QStringLiteral("plus"), Theme::white), QString(), parent);
    button->setObjectName(QStringLiteral("AddLineButton"));
    button->setProperty("kind", QStringLiteral("success"));
    button->setToolTip(toolTip);
    // Keeps Enter in another field of the dialog from pressing this button.
    button->setAutoDefault(false);
    return button;
}

FootButtons footButtons(AppDialog *dialog, const QString &cancelText, const QString &saveText,
                        std::function<void()> save)
{
    // A braced list is evaluated left to right, so cancel is added to the dialog before save.
    FootButtons buttons{dialog->addAction(cancelText), dialog->addAction(saveText, QStringLiteral("primary"))};
    buttons.cancel->setObjectName(QStringLiteral("CancelButton"));
    buttons.save->setObjectName(QStringLiteral("SaveButton"));
    // "الغاء" drops what was entered without asking; Escape and the window's close button ask.
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &AppDialog::discard);
    QObject::connect(buttons.save, &QPushButton::clicked, dialog, [save] { save(); });
    auto *saveKey = new QShortcut(QKeySequence::Save, dialog);
    QPushButton *saveButton = buttons.save;
    QObject::connect(saveKey, &QShortcut::activated, dialog, [saveButton, save] {
        // The shortcut does not pass through the button, so it has to ask for the enabled state
        // itself. Disabling the save button thus stops both ways of saving.
        if (saveButton->isEnabled()) save();
    });
    return buttons;
}

} // namespace EditorControls
