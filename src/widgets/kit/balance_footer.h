#pragma once
// A money screen's footer of three figures: money in (green), money out (red) and the
// balance (blue, larger), each with its caption; a figure holds one line per currency.
#include <QString>
#include <QStringList>

class QHBoxLayout;
class QLabel;
class QWidget;

struct BalanceFooter
{
    QLabel *in = nullptr;
    QLabel *out = nullptr;
    QLabel *balance = nullptr;
    QWidget *footer = nullptr; // the frame that holds the three

    // Adds the three figures to `layout` (a ListScreen's footer); the balance is captioned
    // "الرصيد الحالي".
    static BalanceFooter add(QHBoxLayout *layout, const QString &inCaption, const QString &outCaption, QWidget *parent);
    // One line per currency in each figure; the footer shows only when `visible`.
    void show(const QStringList &inLines, const QStringList &outLines, const QStringList &balanceLines,
              bool visible) const;
};
