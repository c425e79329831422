/*
 * Builds the book form and moves values between a book and its fields. A given book passes through
 * Warehouse::formOf into the fields, and input() gathers them back into the same kind of
 * structure. The cover has no text field: its path lives in m_coverPath, which showBook() and
 * chooseCover() set and showCover() draws. Pressing save only emits saveRequested(); the form's
 * owner reads input(), reports progress through setSaving() and closes the form.
 */
#include "screens/catalogue/book_form_dialog.h"

#include "screens/catalogue/catalogue_files.h"
#include "utils/record_id.h"
#include "widgets/file_pickers.h"
#include "widgets/kit/form_field.h"
#include "widgets/kit/number_input.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

BookFormDialog::BookFormDialog(QWidget *context, const QList<BookCategory> &categories,
                               const std::optional<PublishingBook> &book)
    : AppDialog(context), m_book(book), m_newId(book ? QString() : newRecordId())
{
    setObjectName(QStringLiteral("BookFormDialog"));
    setHeading(book ? QStringLiteral("تعديل كتاب") : QStringLiteral("اضافة كتاب جديد"));
    titleLabel()->setAlignment(Qt::AlignCenter);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildFields(scroll, categories));
    // 30 more than the fixed 500 of the content, which leaves room beside it for the vertical
    // scroll bar.
    scroll->setMinimumWidth(530);
    scroll->setMinimumHeight(560);
    contentLayout()->addWidget(scroll);
    addButtons();

    // The order matters: showBook() needs the fields built above and sets the cover path that
    // showCover() draws. showCover() also runs for a new book, to put the upload hint in the box.
    // setKeyboardOrder() links the buttons too, so it comes after addButtons().
    if (book) showBook(*book);
    showCover();
    setKeyboardOrder();
    m_category->setFocus();
}

// The cover box over the category and the book's fields, two to a row where they are short.
QWidget *BookFormDialog::buildFields(QWidget *parent, const QList<BookCategory> &categories)
{
    auto *content = new QWidget(parent);
    content->setFixedWidth(500);
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);

    m_cover = new QToolButton(content);
    m_cover->setObjectName(QStringLiteral("CoverBox"));
    m_cover->setFixedSize(90, 120);
    m_cover->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_cover->setStyleSheet(
        QStringLiteral("QToolButton{background:%1;border:1px solid %2;border-radius:8px;"
                       "color:%3;font-size:10px}")
            .arg(Palette::css(Palette::paleShade), Palette::css(Palette::divider), Palette::css(Palette::mutedText)));
    m_cover->setToolTip(QStringLiteral("رفع غلاف"));
    connect(m_cover, &QToolButton::clicked, this, &BookFormDialog::chooseCover);
    grid->addWidget(m_cover, 0, 0, 1, 2, Qt::AlignHCenter);

    m_category = new QComboBox(content);
    for (const BookCategory &c : categories)
        m_category->addItem(c.name, c.id);
    // A combo box selects the first item added to it by itself. Clearing that makes the user
    // choose, and the placeholder shows only while the index is -1.
    m_category->setCurrentIndex(-1);
    m_category->setPlaceholderText(QStringLiteral("اختر التصنيف"));
    grid->addWidget(new FormField(QStringLiteral("التصنيف"), m_category, content), 1, 0, 1, 2);

    const auto line = [content](const QString &label) { return FormField::line(label, content); };
    m_name = line(QStringLiteral("اسم الكتاب"));
    m_author = line(QStringLiteral("اسم المؤلف"));
    m_year = line(QStringLiteral("سنة النشر"));
    m_price = line(QStringLiteral("سعر البيع"));
    m_cost = line(QStringLiteral("التكلفة (اختياري)"));
    m_deposit = line(QStringLiteral("رقم الايداع"));
    m_isbn = line(QStringLiteral("ISBN"));
    m_publisher = line(QStringLiteral("اسم الناشر"));
    m_quantity = line(QStringLiteral("العدد"));
    // Number fields take only a number as it is typed; the form's rules still decide on
    // what is missing. The stock may be below zero.
    NumberInput::amount(m_price->lineEdit());
    NumberInput::amount(m_cost->lineEdit());
    NumberInput::whole(m_quantity->lineEdit(), NumberInput::Sign::Any);
    grid->addWidget(m_name, 2, 0, 1, 2);
    grid->addWidget(m_author, 3, 0, 1, 2);
    grid->addWidget(m_year, 4, 0);
    grid->addWidget(m_price, 4, 1);
    grid->addWidget(m_cost, 5, 0);
    grid->addWidget(m_deposit, 5, 1);
    grid->addWidget(m_isbn, 6, 0, 1, 2);
    grid->addWidget(m_publisher, 7, 0, 1, 2);
    grid->addWidget(m_quantity, 8, 0, 1, 2);
    return content;
}

void BookFormDialog::addButtons()
{
    m_cancel = addAction(QStringLiteral("الغاء"), QStringLiteral("outlined"));
    m_save = addAction(QStringLiteral("حفظ"), QStringLiteral("primary"));
    m_save->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // A second guard beside the disabled button: no request goes out while a save is marked as
        // running.
        if (!m_saving) emit saveRequested();
    });
    // Enter in any field saves, once: through the dialog's default button.
}

void BookFormDialog::showBook(const PublishingBook &book)
{
    const Warehouse::BookFormInput in = Warehouse::formOf(book);
    // findData() also returns -1 for an id that is not in the list, so the box then shows no
    // choice. input() still returns the book's own category in that case.
    const int index = in.categoryId ? m_category->findData(*in.categoryId) : -1;
    m_category->setCurrentIndex(index);
    m_name->lineEdit()->setText(in.bookName);
    m_author->lineEdit()->setText(in.authorName);
    m_year->lineEdit()->setText(in.publicationYear);
    m_price->lineEdit()->setText(in.price);
    m_cost->lineEdit()->setText(in.cost);
    m_deposit->lineEdit()->setText(in.depositNumber);
    m_isbn->lineEdit()->setText(in.isbn);
    m_publisher->lineEdit()->setText(in.publisher);
    m_quantity->lineEdit()->setText(in.quantity);
    // Only the path is set here; the box changes when showCover() runs next.
    m_coverPath = book.coverPath;
}

// Each call links just one pair, so the chain is built from front to back. The links go to the
// inner line edits, which take the typing, not to the FormField around them. After the loop,
// previous holds the quantity's edit, which joins the fields to the buttons.
void BookFormDialog::setKeyboardOrder()
{
    setTabOrder(m_cover, m_category);
    setTabOrder(m_category, m_name->lineEdit());
    QWidget *previous = m_name->lineEdit();
    for (FormField *f : {m_author, m_year, m_price, m_cost, m_deposit, m_isbn, m_publisher, m_quantity}) {
        setTabOrder(previous, f->lineEdit());
        previous = f->lineEdit();
    }
    setTabOrder(previous, m_cancel);
    setTabOrder(m_cancel, m_save);
}

QLineEdit *BookFormDialog::nameField() const
{
    return m_name->lineEdit();
}
QLineEdit *BookFormDialog::authorField() const
{
    return m_author->lineEdit();
}
QLineEdit *BookFormDialog::yearField() const
{
    return m_year->lineEdit();
}
QLineEdit *BookFormDialog::priceField() const
{
    return m_price->lineEdit();
}
QLineEdit *BookFormDialog::costField() const
{
    return m_cost->lineEdit();
}
QLineEdit *BookFormDialog::depositField() const
{
    return m_deposit->lineEdit();
}
QLineEdit *BookFormDialog::isbnField() const
{
    return m_isbn->lineEdit();
}
QLineEdit *BookFormDialog::publisherField() const
{
    return m_publisher->lineEdit();
}
QLineEdit *BookFormDialog::quantityField() const
{
    return m_quantity->lineEdit();
}

// Reads the widgets anew on each call and checks nothing. For a new book with no category chosen,
// categoryId stays unset, so the caller can tell that it is missing.
Warehouse::BookFormInput BookFormDialog::input() const
{
    Warehouse::BookFormInput in;
    // A book whose category is no longer listed keeps its own.
    if (m_category->currentIndex() >= 0)
        in.categoryId = m_category->currentData().toString();
    else if (m_book)
        in.categoryId = m_book->categoryId;
    in.bookName = m_name->lineEdit()->text();
    in.authorName = m_author->lineEdit()->text();
    in.publicationYear = m_year->lineEdit()->text();
    in.price = m_price->lineEdit()->text();
    in.cost = m_cost->lineEdit()->text();
    in.depositNumber = m_deposit->lineEdit()->text();
    in.isbn = m_isbn->lineEdit()->text();
    in.publisher = m_publisher->lineEdit()->text();
    in.quantity = m_quantity->lineEdit()->text();
    in.coverPath = m_coverPath;
    return in;
}

// A save that leaves the form open has to be followed by setSaving(false), or both buttons stay
// disabled.
void BookFormDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
}

void BookFormDialog::chooseCover()
{
    const QString path = FilePickers::openFile(this, QStringLiteral("اختر صورة الغلاف"),
                                               QStringLiteral("الصور (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    // An empty path means no file was chosen, and the present cover stays.
    if (path.isEmpty()) return;
    // Only the path is remembered; the form does not copy the file, and the book is not touched
    // here.
    m_coverPath = path;
    showCover();
}

// Draws the box from m_coverPath without changing it. A path whose file is missing or is not a
// readable image shows the upload hint, yet input() still returns that path, so saving other
// changes does not drop it.
void BookFormDialog::showCover()
{
    const QString file = CatalogueFiles::CoverImage::existingPath(m_coverPath);
    const QPixmap image = file.isEmpty() ? QPixmap() : QPixmap(file);
    if (!image.isNull()) {
        m_cover->setText(QString());
        // 86 × 116 leaves 2 pixels on each side of the 90 × 120 box. Expanding scales until both
        // sizes are covered: a 200 × 300 picture becomes 86 × 129.
        m_cover->setIcon(QIcon(image.scaled(86, 116, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
        m_cover->setIconSize(QSize(86, 116));
    } else {
        // Icon, icon size and text are all set again, because a picture shown earlier has changed
        // all three.
        m_cover->setIcon(Theme::icon(QStringLiteral("upload"), Theme::onSurfaceMuted, 24));
        m_cover->setIconSize(QSize(24, 24));
        m_cover->setText(QStringLiteral("رفع غلاف"));
    }
}
