#pragma once
// Screen "تغيير الأسعار الذكي": raises or lowers the selling price of every book, or of a
// category, author, publisher or year, by an amount or a percentage, in one server
// operation after a confirmation that names the rule and the books it touches.
#include "domain/price_change.h"
#include "widgets/screen_frame.h"

#include <QCoroTask>

class PublishingProvider;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class PriceChangePage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit PriceChangePage(PublishingProvider *business, QWidget *parent = nullptr);

    QPushButton *fixedCard() const { return m_fixed; }
    QPushButton *percentageCard() const { return m_percentage; }
    QPushButton *increaseButton() const { return m_increase; }
    QPushButton *decreaseButton() const { return m_decrease; }
    QLineEdit *valueField() const { return m_value; }
    QLabel *suffixLabel() const { return m_suffix; }
    QComboBox *categoryBox() const { return m_category; }
    QComboBox *authorBox() const { return m_author; }
    QComboBox *publisherBox() const { return m_publisher; }
    QComboBox *yearBox() const { return m_year; }
    QPushButton *applyButton() const { return m_apply; }
    const PriceChange::Rule &rule() const { return m_rule; }
    bool isApplying() const { return m_applying; }

    QString scopeText() const;
    // Validates the value, asks for confirmation, sends the rule and says how it went.
    QCoro::Task<void> handleApply();

private:
    void addMethodChoice(QFrame *card, QVBoxLayout *layout);
    void addValueAndDirection(QFrame *card, QVBoxLayout *layout);
    void addScopeFilters(QFrame *card, QVBoxLayout *layout);
    void addApplyButton(QFrame *card, QVBoxLayout *layout);
    void setKeyboardOrder();
    void setMethod(const QString &method);
    void setType(const QString &type);
    void fillLists();

    PublishingProvider *m_store;
    PriceChange::Rule m_rule;
    bool m_applying = false;
    bool m_filling = false;
    QPushButton *m_fixed;
    QPushButton *m_percentage;
    QPushButton *m_increase;
    QPushButton *m_decrease;
    QLineEdit *m_value;
    QLabel *m_suffix;
    QComboBox *m_category;
    QComboBox *m_author;
    QComboBox *m_publisher;
    QComboBox *m_year;
    QPushButton *m_apply;
};
