/*
 * Supplies what the shared book lookup page leaves open for a search by author: its wording, one
 * text field and the texts shown for a book. Each edit of the field calls the inherited
 * performSearch(), and search() reads the field and the store's books anew whenever it runs.
 */
#include "screens/catalogue/author_details_page.h"

#include "providers/publishing_provider.h"
#include "widgets/theme.h"

#include <QLayout>
#include <QLineEdit>

AuthorDetailsPage::AuthorDetailsPage(PublishingProvider *business, QWidget *parent)
    : BookLookupPage({.title = QStringLiteral("تفاصيل مؤلف"),
                      .searchTitle = QStringLiteral("ابحث عن مؤلف"),
                      .prompt = QStringLiteral("ابحث عن مؤلف لعرض كتبه المسجلة"),
                      .noMatch = QStringLiteral("لا توجد كتب مسجلة لهذا المؤلف"),
                      .backText = QStringLiteral("رجوع لكتب المؤلف"),
                      .authorPrefix = QStringLiteral("للمؤلف: ")},
                     business, parent)
{
    setObjectName(QStringLiteral("AuthorDetailsPage"));
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("اسم المؤلف"));
    m_field->setAccessibleName(QStringLiteral("اسم المؤلف"));
    m_field->addAction(Theme::icon(QStringLiteral("user"), Theme::onSurfaceMuted, 18), QLineEdit::LeadingPosition);
    searchRow()->addWidget(m_field);
    searchRow()->addWidget(clearButton());
    connect(m_field, &QLineEdit::textChanged, this, [this] { performSearch(); });
    m_field->setFocus();
}

std::optional<QList<PublishingBook>> AuthorDetailsPage::search() const
{
    // Blank text gives nullopt, which stays distinct from a search that found nothing. Trimming
    // serves this test only; the matching gets the text as typed.
    if (m_field->text().trimmed().isEmpty()) return std::nullopt;
    return BookHistory::findByAuthor(m_store->books(), m_field->text());
}

QString AuthorDetailsPage::subtitleOf(const PublishingBook &book) const
{
    return book.authorName + QStringLiteral(" • سعر البيع: ") + BookHistory::whole(book.price) + QStringLiteral(" ج.م");
}

QString AuthorDetailsPage::stockChipOf(const PublishingBook &book) const
{
    return QStringLiteral("رصيد المخزن: ") + QString::number(book.quantity);
}

bool AuthorDetailsPage::hasText() const
{
    // Not trimmed, unlike the test in search(), so a field holding only spaces counts as text.
    return !m_field->text().isEmpty();
}

void AuthorDetailsPage::clearFields()
{
    // Without the blocker, clear() would emit textChanged and start a search from here.
    const QSignalBlocker blocker(m_field);
    m_field->clear();
}
