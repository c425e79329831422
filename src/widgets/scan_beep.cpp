/*
 * Sets the clip's source once at construction and replays it on request.
 */
#include "widgets/scan_beep.h"

#include "build_config.h"

#include <QAudioDevice>
#include <QDebug>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

ScanBeep::ScanBeep(QObject *parent) : QObject(parent), m_effect(new QSoundEffect(this))
{
    m_effect->setSource(QUrl(QString::fromUtf8(BuildConfig::scanBeepUrl)));
}

void ScanBeep::play()
{
    // Checked before the outputs, so a clip that failed to load is logged even without an audio
    // output.
    if (m_effect->status() == QSoundEffect::Error) {
        qDebug() << "Error playing beep:" << m_effect->source().toString();
        return;
    }
    if (QMediaDevices::audioOutputs().isEmpty()) return;
    m_effect->play();
}
