/*
 * Rebuilds combo boxes in place: entry 0 is left alone, the others are removed and added again,
 * and the previous choice is looked up among the new ones. Signals are blocked meanwhile, so a
 * caller that depends on the selection must read it afterwards. The box must already hold its
 * first entry.
 */
#include "widgets/kit/choice_boxes.h"

#include "models/publishing_client_model.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <algorithm>

namespace ChoiceBoxes {

void refillParties(QComboBox *box, const QList<PublishingClient> &parties, QStringList &ids)
{
    // The ids lag the box by one, so entry 3 has ids[2]. This is read before the ids are cleared.
    const QString chosen = box->currentIndex() > 0 ? ids.value(box->currentIndex() - 1) : QString();
    const QSignalBlocker block(box);
    while (box->count() > 1)
        box->removeItem(1);
    ids.clear();
    int keep = 0;
    for (const PublishingClient &p : parties) {
        box->addItem(p.companyName);
        ids.append(p.id);
        if (!chosen.isEmpty() && p.id == chosen) keep = box->count() - 1;
    }
    box->setCurrentIndex(keep);
}

void refillTexts(QComboBox *box, const QStringList &choices)
{
    // A box holding just its first entry counts 1, which matches an empty list as well as a list
    // of one.
    if (box->count() == std::max<qsizetype>(choices.size(), 1)) {
        bool same = true;
        for (int i = 1; i < choices.size() && same; ++i)
            same = box->itemText(i) == choices.at(i);
        if (same) return;
    }
    // Read before the removal, which moves the selection.
    const QString chosen = box->currentText();
    const QSignalBlocker block(box);
    while (box->count() > 1)
        box->removeItem(1);
    for (int i = 1; i < choices.size(); ++i)
        box->addItem(choices.at(i));
    const int keep = box->findText(chosen);
    box->setCurrentIndex(keep < 0 ? 0 : keep);
}

void refillKeyed(QComboBox *box, const Keyed &entries, const std::optional<QString> &chosen, const QString &missing)
{
    const QSignalBlocker block(box);
    while (box->count() > 1)
        box->removeItem(1);
    for (const auto &entry : entries)
        box->addItem(entry.first, entry.second);
    int index = 0;
    if (chosen) {
        // With no chosen key the index stays 0; a key that is not found gets an entry of its own
        // at the end.
        index = box->findData(*chosen);
        if (index < 0) {
            box->addItem(missing.isEmpty() ? *chosen : missing, *chosen);
            index = box->count() - 1;
        }
    }
    box->setCurrentIndex(index);
}

Keyed keyedByText(const QStringList &texts)
{
    Keyed entries;
    entries.reserve(texts.size());
    for (const QString &text : texts)
        entries.append({text, text});
    return entries;
}

} // namespace ChoiceBoxes
