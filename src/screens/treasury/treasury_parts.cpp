#include "screens/treasury/treasury_parts.h"

#include "models/publishing_client_model.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace TreasuryParts {

QLabel *totalItem(QHBoxLayout *layout, const QString &caption, const QString &colour, bool main, QWidget *parent)
{
    auto *item = new QWidget(parent);
    auto *column = new QVBoxLayout(item);
    auto *title = new QLabel(caption, item);
    title->setAlignment(Qt::AlignCenter);
    title->setProperty("role", "onDark");
    auto *value = new QLabel(item);
    value->setAlignment(Qt::AlignCenter);
    value->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    QFont font = value->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * (main ? 1.6 : 1.25));
    value->setFont(font);
    if (main) {
        QFont captionFont = title->font();
        captionFont.setPointSizeF(captionFont.pointSizeF() * 1.2);
        title->setFont(captionFont);
    }
    column->addWidget(title);
    column->addWidget(value);
    layout->addWidget(item, 1);
    return value;
}

void fillParties(QComboBox *box, const QList<PublishingClient> &parties, QStringList &ids)
{
    const QString chosen = box->currentIndex() > 0 ? ids.value(box->currentIndex() - 1) : QString();
    const QSignalBlocker block(box);
    while (box->count() > 1) box->removeItem(1);
    ids.clear();
    int keep = 0;
    for (const PublishingClient &p : parties) {
        box->addItem(p.companyName);
        ids.append(p.id);
        if (!chosen.isEmpty() && p.id == chosen) keep = box->count() - 1;
    }
    box->setCurrentIndex(keep);
}

void fillChoices(QComboBox *box, const QStringList &choices)
{
    const QString chosen = box->currentText();
    const QSignalBlocker block(box);
    while (box->count() > 1) box->removeItem(1);
    for (int i = 1; i < choices.size(); ++i) box->addItem(choices.at(i));
    const int keep = box->findText(chosen);
    box->setCurrentIndex(keep < 0 ? 0 : keep);
}

QCoro::Task<void> runQuietly(std::function<QCoro::Task<void>()> load)
{
    try {
        co_await load();
    } catch (...) {
    }
}

} // namespace TreasuryParts
