#pragma once
// The persistent key-value preference store (texts, integers, booleans, lists of texts) on
// QSettings. One store per run, reached through Preferences::instance(); tests install one
// on a temporary file so that they never touch the user's real preferences.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;

class Preferences
{
public:
    // The user's own store (organisation "RivozarAde", application "publishing").
    Preferences();
    // A store in the given INI file (tests, tools).
    explicit Preferences(const QString &iniFile);
    ~Preferences();
    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;

    // The store of this run: the installed one, else the user's own store.
    static Preferences &instance();
    // Replaces the store of this run; null goes back to the user's own store.
    static void install(std::unique_ptr<Preferences> store);

    bool contains(const QString &key) const;
    // Readers give none when the key is absent or holds a value of another kind.
    std::optional<QString> getString(const QString &key) const;
    std::optional<int> getInt(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    // Writers store the value and flush it to disk; they throw StorageException when the
    // store cannot be written.
    void setString(const QString &key, const QString &value);
    void setInt(const QString &key, int value);
    void setBool(const QString &key, bool value);
    void setStringList(const QString &key, const QStringList &value);
    void remove(const QString &key);

    // Where the store lives (for diagnostics and tests).
    QString fileName() const;

private:
    void store(const QString &key, const QVariant &value);
    void flush();

    std::unique_ptr<QSettings> m_settings;
};
