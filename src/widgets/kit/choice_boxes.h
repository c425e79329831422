#pragma once
// Refilling a filter's menu whose first entry is "all" when its list changes, keeping what
// the user had chosen (the first entry when that is gone), without announcing the refill.
#include <QList>
#include <QStringList>

class QComboBox;
struct PublishingClient;

namespace ChoiceBoxes {

// Parties after the first entry, by name, keeping the chosen id; `ids` receives the ids of
// the entries after the first.
void refillParties(QComboBox *box, const QList<PublishingClient> &parties, QStringList &ids);
// `choices` (which start with the first entry's own text) after the first entry, keeping
// the chosen text. A menu that already shows them is left alone.
void refillTexts(QComboBox *box, const QStringList &choices);

} // namespace ChoiceBoxes
