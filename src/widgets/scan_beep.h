#pragma once
// The short clip a screen plays when a scanned barcode finds its book. Without an audio
// output nothing is started; a clip that cannot play is only written to the debug output.
#include <QObject>

class QSoundEffect;

class ScanBeep : public QObject
{
    Q_OBJECT
public:
    explicit ScanBeep(QObject *parent);
    void play();

private:
    QSoundEffect *m_effect;
};
