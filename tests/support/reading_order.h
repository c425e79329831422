#pragma once
// Where the characters of a text stand once drawn right to left, as the screens draw it:
// whether a date, a file name or a size reads left to right in the order it was written
// ("2026-12-16", not "16-12-2026"; ".env", not "env."; "/tmp/a.xlsx", not "tmp/a.xlsx/").
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

namespace TestSupport {

// Where each character of `text` begins, laid out on one right-to-left line: the cursor's
// place before it (the left edge of a character in a left-to-right run).
inline QList<qreal> drawnStarts(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    QList<qreal> starts;
    for (int i = 0; i < text.size(); ++i)
        starts.append(line.cursorToX(i));
    return starts;
}

// Whether `part`, found in `text` (the first time), is drawn left to right character by
// character: each one stands to the right of the one before. Blanks and marks are skipped.
// Answers an empty text when it does, else what went wrong.
inline QString readsLeftToRight(const QString &text, const QString &part, const QFont &font)
{
    const qsizetype at = text.indexOf(part);
    if (at < 0) return QStringLiteral("\"%1\" is not in \"%2\"").arg(part, text);
    const QList<qreal> edges = drawnStarts(text, font);
    qsizetype previous = -1;
    for (qsizetype i = at; i < at + part.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace() || c.category() == QChar::Other_Format) continue;
        if (previous >= 0 && !(edges.at(i) > edges.at(previous)))
            return QStringLiteral("in \"%1\", \"%2\" is drawn left of \"%3\"")
                .arg(part, QString(c), QString(text.at(previous)));
        previous = i;
    }
    return {};
}

// The bounds of what `widget` draws in colours other than its main one (its text, icons and
// border), as the user sees it: the widget painted in its window, cropped to its place.
inline QRect inkBounds(QWidget *widget, const QRect &within = {})
{
    const QImage window = widget->window()->grab().toImage();
    const QRect place(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    const QRect area = within.isNull() ? QRect(QPoint(0, 0), widget->size()) : within;
    const QImage image = window.copy(place).copy(area).convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > most) most = it.value(), ground = it.key();
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAbs(qGray(p) - qGray(ground)) > 96) ink |= QRect(x, y, 1, 1);
        }
    return ink.translated(area.topLeft());
}

} // namespace TestSupport
