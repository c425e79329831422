#pragma once
// Refilling a filter's menu whose first entry is "all" when its list changes, keeping what
// the user had chosen (the first entry when that is gone), without announcing the refill.
#include <QList>
#include <QPair>
#include <QStringList>
#include <optional>

class QComboBox;
struct PublishingClient;

namespace ChoiceBoxes {

// Parties after the first entry, by name, keeping the chosen id; `ids` receives the ids of
// the entries after the first.
void refillParties(QComboBox *box, const QList<PublishingClient> &parties, QStringList &ids);
// `choices` (which start with the first entry's own text) after the first entry, keeping
// the chosen text. A menu that already shows them is left alone.
void refillTexts(QComboBox *box, const QStringList &choices);

// Entries after the first as (shown text, key) pairs, keeping the chosen key; a chosen key
// no longer among them stays shown, and in force, as `missing` (itself when empty).
using Keyed = QList<QPair<QString, QString>>;
void refillKeyed(QComboBox *box, const Keyed &entries, const std::optional<QString> &chosen,
                 const QString &missing = {});
// Entries whose key is their text.
Keyed keyedByText(const QStringList &texts);

} // namespace ChoiceBoxes
