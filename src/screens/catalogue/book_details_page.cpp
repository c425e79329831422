/*
 * Supplies the shared book lookup page with a search by name, author and ISBN, and with the texts
 * shown for a book. An edit in one of the fields calls the inherited performSearch(), and search()
 * builds its query from all three texts at once.
 */
#include "screens/catalogue/book_details_page.h"

#include "providers/publishing_provider.h"
#include "widgets/theme.h"

#include <QLayout>
#include <QLineEdit>

namespace {
// The hint doubles as the accessible name, so the field keeps a label for screen readers once
// typed text hides the hint.
QLineEdit *field(const QString &placeholder, const QString &icon, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(placeholder);
    edit->addAction(Theme::icon(icon, Theme::onSurfaceMuted, 18), QLineEdit::LeadingPosition);
    return edit;
}
} // namespace

BookDetailsPage::BookDetailsPage(PublishingProvider *business, QWidget *parent)
    : BookLookupPage({.title = QStringLiteral("تفاصيل كتاب"),
                      .searchTitle = QStringLiteral("ابحث عن كتاب"),
                      .prompt = QStringLiteral("ابحث عن كتاب لعرض تفاصيله وتعاملاته"),
                      .noMatch = QStringLiteral("لا توجد نتائج مطابقة"),
                      .backText = QStringLiteral("رجوع لنتائج البحث"),
                      .authorPrefix = QString()},
                     business, parent)
{
    setObjectName(QStringLiteral("BookDetailsPage"));
    m_name = field(QStringLiteral("اسم الكتاب"), QStringLiteral("book"), this);
    m_author = field(QStringLiteral("المؤلف"), QStringLiteral("user"), this);
    m_isbn = field(QStringLiteral("الترقيم الدولي (ISBN)"), QStringLiteral("barcode"), this);
    QLayout *row = searchRow();
    // The three fields exist before the first is connected, because search() and hasText() read
    // them together.
    for (QLineEdit *e : {m_name, m_author, m_isbn}) {
        row->addWidget(e);
        connect(e, &QLineEdit::textChanged, this, [this] { performSearch(); });
    }
    row->addWidget(clearButton());
    setTabOrder(m_name, m_author);
    setTabOrder(m_author, m_isbn);
    m_name->setFocus();
}

std::optional<QList<PublishingBook>> BookDetailsPage::search() const
{
    const BookHistory::BookQuery query{m_name->text(), m_author->text(), m_isbn->text()};
    // An empty query gives nullopt, which stays distinct from a search that found nothing.
    if (query.isEmpty()) return std::nullopt;
    return BookHistory::findBooks(m_store->books(), query);
}

QString BookDetailsPage::subtitleOf(const PublishingBook &book) const
{
    return book.authorName + QStringLiteral(" • ") + BookHistory::isbnOrNone(book.isbn);
}

QString BookDetailsPage::stockChipOf(const PublishingBook &book) const
{
    return QStringLiteral("رصيد: ") + QString::number(book.quantity);
}

bool BookDetailsPage::hasText() const
{
    return !m_name->text().isEmpty() || !m_author->text().isEmpty() || !m_isbn->text().isEmpty();
}

void BookDetailsPage::clearFields()
{
    // All three are blocked before the first is cleared. Otherwise, with a name and an ISBN typed,
    // clearing the name would start a search by the ISBN alone, and clearing the ISBN another.
    const QSignalBlocker a(m_name), b(m_author), c(m_isbn);
    m_name->clear();
    m_author->clear();
    m_isbn->clear();
}
