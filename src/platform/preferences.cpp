#include "platform/preferences.h"

#include "models/app_exception.h"

#include <QSettings>

namespace {
// The INI file keeps no kinds: everything reads back as text after a restart. Integers and
// booleans are therefore written as text from the start, so that a value reads the same in
// this run and the next. Lists carry a marker first entry, so that an empty list and a
// one-element list (which the INI format reads back as one text) stay lists.
const QString listPrefix = QStringLiteral("list:");

std::unique_ptr<Preferences> &installedPreferences()
{
    static std::unique_ptr<Preferences> store;
    return store;
}
}

Preferences::Preferences()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("RivozarAde"),
                                             QStringLiteral("publishing")))
{}

Preferences::Preferences(const QString &iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{}

Preferences::~Preferences() = default;

Preferences &Preferences::instance()
{
    if (!installedPreferences()) installedPreferences() = std::make_unique<Preferences>();
    return *installedPreferences();
}

void Preferences::install(std::unique_ptr<Preferences> store)
{
    installedPreferences() = std::move(store);
}

bool Preferences::contains(const QString &key) const
{
    return m_settings->contains(key);
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    // An empty list reads back as its marker alone.
    if (value.typeId() != QMetaType::QString || value.toString() == listPrefix) return std::nullopt;
    return value.toString();
}

std::optional<int> Preferences::getInt(const QString &key) const
{
    const std::optional<QString> text = getString(key);
    if (!text) return std::nullopt;
    bool ok = false;
    const int number = text->toInt(&ok);
    if (!ok) return std::nullopt;
    return number;
}

std::optional<bool> Preferences::getBool(const QString &key) const
{
    const std::optional<QString> text = getString(key);
    if (text == QStringLiteral("true")) return true;
    if (text == QStringLiteral("false")) return false;
    return std::nullopt;
}

std::optional<QStringList> Preferences::getStringList(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::QString && value.toString() == listPrefix) return QStringList();
    if (value.typeId() != QMetaType::QStringList) return std::nullopt;
    QStringList list = value.toStringList();
    if (list.isEmpty() || list.first() != listPrefix) return std::nullopt;
    list.removeFirst();
    return list;
}

void Preferences::setString(const QString &key, const QString &value)
{
    store(key, value);
}
void Preferences::setInt(const QString &key, int value)
{
    store(key, QString::number(value));
}
void Preferences::setBool(const QString &key, bool value)
{
    store(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void Preferences::setStringList(const QString &key, const QStringList &value)
{
    store(key, QStringList{listPrefix} + value);
}

void Preferences::remove(const QString &key)
{
    m_settings->remove(key);
    flush();
}

QString Preferences::fileName() const
{
    return m_settings->fileName();
}

void Preferences::store(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
    flush();
}

void Preferences::flush()
{
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw StorageException(
            QStringLiteral("The preferences could not be written to %1").arg(m_settings->fileName()));
}
