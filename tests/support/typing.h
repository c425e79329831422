#pragma once
// Types text into a widget one key event per character: QTest::keyClicks aborts on Arabic.
#include <QString>
#include <QTest>
#include <QWidget>

namespace TestSupport {
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}
}
