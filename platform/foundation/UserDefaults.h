#pragma once
// Persistent settings in the manner of standard user defaults, stored as an
// INI file under $XDG_CONFIG_HOME. Keys are used exactly as callers spell
// them. Values are bool, integers, doubles, strings, data, arrays and
// dictionaries (QVariantList / QVariantMap of those). Numbers and booleans
// are kept as text in the file, so read them back with the typed getters.
// Safe for use from any thread.
#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <mutex>

class QSettings;

namespace wz {

class UserDefaults {
public:
    // The application's defaults: <config>/<display name>/UserDefaults.ini,
    // fixed at the first call.
    static UserDefaults &standardUserDefaults();

    explicit UserDefaults(const QString &iniPath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // An invalid QVariant when the key is absent.
    QVariant objectForKey(const QString &key) const;
    // Storing an invalid (null) value removes the key.
    void setObject(const QVariant &value, const QString &key);
    void removeObjectForKey(const QString &key);

    // Absent or unconvertible values read as NO, 0, 0.0, an empty text,
    // empty data, an empty array or an empty dictionary.
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    float floatForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;
    QByteArray dataForKey(const QString &key) const;
    QVariantList arrayForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;

    void setBool(bool value, const QString &key) { setObject(value, key); }
    void setInteger(qint64 value, const QString &key) { setObject(value, key); }
    void setFloat(float value, const QString &key) { setObject(double(value), key); }
    void setDouble(double value, const QString &key) { setObject(value, key); }

    // Writes pending changes and reads changes of other processes; false
    // when the file cannot be written or read.
    bool synchronize();
    QString fileName() const;

private:
    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace wz
