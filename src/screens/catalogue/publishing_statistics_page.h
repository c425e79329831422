#pragma once
// Screen "الإحصائيات والتقارير": copies and titles sold, bought and returned, best and most
// stagnant books, best and weakest author, leading clients, treasury and bank figures, for
// all time or for a period of days.
#include "domain/catalogue_statistics.h"
#include "widgets/screen_frame.h"

class DayField;
class ElidedLabel;
class PublishingProvider;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

class PublishingStatisticsPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit PublishingStatisticsPage(PublishingProvider *business, QWidget *parent = nullptr);

    DayField *fromField() const { return m_from; }
    DayField *toField() const { return m_to; }
    QToolButton *clearDatesButton() const { return m_clearDates; }
    // The figures shown now.
    const CatalogueStatistics::Figures &figures() const { return m_figures; }
    // A figure card's value and sub-line, by its label ("الكتب المباعة", "الإيرادات", ...).
    QString cardValue(const QString &label) const;
    QString cardSubLine(const QString &label) const;
    // The rows of a top-three card, by its title ("أكثر 3 كتب مبيعاً", ...), as "name | value"
    // as shown (a long name cut with "…").
    QStringList listRows(const QString &title) const;
    // The author boxes as shown: name and copies.
    QString topAuthorText() const;
    QString bottomAuthorText() const;

    void setPeriod(const std::optional<QDate> &from, const std::optional<QDate> &to);
    // Whether figures asked for (on opening, a period chosen, a list applied) are still being
    // made; the ones shown are then older.
    bool isComputing() const { return m_shown != m_asked; }

signals:
    // The figures asked for last are shown.
    void figuresShown();

private:
    struct AuthorBox
    {
        ElidedLabel *name = nullptr;
        QLabel *copies = nullptr;
    };

    QFrame *buildPeriodBar(QWidget *parent);
    QWidget *buildFigures(QWidget *parent);
    void addSectionTitle(QWidget *content, QVBoxLayout *layout, const QString &title, const QString &iconName);
    void addCards(QWidget *content, QVBoxLayout *layout, const QList<QPair<QString, QString>> &specs);
    void addLists(QWidget *content, QVBoxLayout *layout, const QList<QPair<QString, QString>> &specs);
    AuthorBox addAuthorBox(QWidget *content, QHBoxLayout *authors, const QString &title, const QString &border,
                           const QString &colour);
    void followStore();
    void recompute();
    void showFigures();
    void fillList(const QString &title, const QList<QPair<QString, QString>> &rows);
    QList<QPair<QString, QString>> bookRows(const QList<CatalogueStatistics::BookFigure> &figures) const;

    PublishingProvider *m_store;
    CatalogueStatistics::Figures m_figures;
    quint64 m_asked = 0;
    quint64 m_shown = 0;
    DayField *m_from;
    DayField *m_to;
    QToolButton *m_clearDates;
    QHash<QString, QPair<QLabel *, QLabel *>> m_cards;
    QHash<QString, QVBoxLayout *> m_lists;
    AuthorBox m_topAuthor;
    AuthorBox m_bottomAuthor;
};
