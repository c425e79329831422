#pragma once
// A label in the program's font at a given size and weight, in one colour on no background,
// wrapping its words (the texts of the report cards and tiles).
#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace ColouredLabel {

QLabel *create(const QString &text, const QColor &colour, int pixelSize, bool bold = false, QWidget *parent = nullptr);

} // namespace ColouredLabel
