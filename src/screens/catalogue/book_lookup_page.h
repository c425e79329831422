#pragma once
// The frame the book and author details screens share: a search card, then the prompt, the
// list of books found or the details panel of the chosen book (its card with the current
// stock, the copies per kind of document and the movement history, newest first).
#include "domain/book_history.h"
#include "models/publishing_book_model.h"
#include "tables/record_table_model.h"
#include "widgets/screen_frame.h"

#include <QList>
#include <optional>

class QHBoxLayout;
class PublishingProvider;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QVBoxLayout;

class BookLookupPage : public ScreenFrame
{
    Q_OBJECT
public:
    struct Texts
    {
        QString title;
        QString searchTitle;
        QString prompt;
        QString noMatch;
        QString backText;
        QString authorPrefix; // before the author in the card's header ("" or "للمؤلف: ")
    };

    enum class State { Prompt, Results, Details };
    State state() const;

    // ---- parts (tests drive them) ----
    QTableView *resultsView() const { return m_results; }
    QLabel *messageLabel() const { return m_message; }
    const QList<PublishingBook> &searchResults() const { return m_found; }
    const std::optional<PublishingBook> &selectedBook() const { return m_selected; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *clearButton() const { return m_clear; }
    QTableView *historyView() const { return m_history; }
    QLabel *historyTitle() const { return m_historyTitle; }
    QLabel *stockLabel() const { return m_stock; }
    QLabel *kindCount(int card) const
    {
        return m_kindCounts.value(card);
    } // مشتريات, مبيعات, مرتجع مبيعات, مرتجع مشتريات
    // The book card's info rows: label → value, in order.
    QList<QPair<QString, QString>> infoRows() const { return m_info; }
    const BookHistory::History &history() const { return m_shown; }

    // Opens the panel of a found book (as a tap on its entry).
    void selectResult(int row);

protected:
    BookLookupPage(Texts texts, PublishingProvider *business, QWidget *parent);
    // The books the current search finds, or none when every query is empty.
    virtual std::optional<QList<PublishingBook>> search() const = 0;
    // The result entry's subtitle and stock chip.
    virtual QString subtitleOf(const PublishingBook &book) const = 0;
    virtual QString stockChipOf(const PublishingBook &book) const = 0;
    // Whether any search field holds text (blanks count): the clear button shows.
    virtual bool hasText() const = 0;
    virtual void clearFields() = 0;

    // The search card's layout, for the subclass's fields.
    QLayout *searchRow() const;
    // Runs the live search after a field changed.
    void performSearch();

    PublishingProvider *m_store;

private:
    // The screen's parts: the search card over the pages, and the page of one book's details
    // (its card, its counts by kind, its history).
    QWidget *buildSearchCard(QWidget *body);
    QWidget *buildDetailsPanel(QWidget *parent);
    QWidget *buildBookCard(QWidget *panel);
    QHBoxLayout *buildKindCounts(QWidget *panel);
    QWidget *buildHistoryCard(QWidget *panel);
    void showState();
    void showDetails();
    void followReload();

    Texts m_texts;
    QList<PublishingBook> m_found;
    bool m_hasSearched = false;
    std::optional<PublishingBook> m_selected;
    BookHistory::History m_shown;
    QList<QPair<QString, QString>> m_info;

    QWidget *m_searchCard;
    QPushButton *m_clear;
    QStackedWidget *m_pages;
    QLabel *m_message;
    QTableView *m_results;
    RecordTableModel<PublishingBook> m_resultModel;
    QPushButton *m_back;
    QLabel *m_name;
    QLabel *m_author;
    QLabel *m_stock;
    QVBoxLayout *m_infoLayout;
    QList<QLabel *> m_kindCounts;
    QLabel *m_historyTitle;
    QTableView *m_history;
    QLabel *m_noHistory;
    RecordTableModel<BookHistory::Transaction> m_historyModel;
};
