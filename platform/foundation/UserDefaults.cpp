#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Paths.h"

#include <QSettings>
#include <QStandardPaths>

#include <optional>

namespace wz {
namespace {

// Text read back from the file: the spellings a boolean may take.
std::optional<bool> textAsBool(const QString &s) {
    const QString t = s.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("yes")) return true;
    if (t == QLatin1String("false") || t == QLatin1String("no") || t.isEmpty()) return false;
    return std::nullopt;
}

double variantAsDouble(const QVariant &v) {
    if (!v.isValid()) return 0.0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        if (auto b = textAsBool(s)) return *b ? 1.0 : 0.0;
        bool ok = false;
        const double d = s.trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

}  // namespace

UserDefaults &UserDefaults::standardUserDefaults() {
    static UserDefaults defaults(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + '/' +
                                 displayName() + QStringLiteral("/UserDefaults.ini"));
    return defaults;
}

UserDefaults::UserDefaults(const QString &iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {
    // A write asks QSettings to write the file later, from an event on the
    // thread that made it, outside our lock and while other threads write.
    // Every write here syncs at once under the lock, so the object takes
    // no events at all.
    settings_->moveToThread(nullptr);
}

UserDefaults::~UserDefaults() {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_->sync();
}

QVariant UserDefaults::objectForKey(const QString &key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_->value(key);
}

void UserDefaults::setObject(const QVariant &value, const QString &key) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (value.isNull())
        settings_->remove(key);
    else
        settings_->setValue(key, value);
    // Written at once: camera threads write keys and the process may end
    // without an orderly exit.
    settings_->sync();
}

void UserDefaults::removeObjectForKey(const QString &key) { setObject(QVariant(), key); }

bool UserDefaults::boolForKey(const QString &key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString) {
        if (auto b = textAsBool(v.toString())) return *b;
    }
    return variantAsDouble(v) != 0.0;
}

qint64 UserDefaults::integerForKey(const QString &key) const {
    const QVariant v = objectForKey(key);
    bool ok = false;
    // Text goes through its own parse: QVariant would round "2.75" up.
    const qint64 i = v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
    if (ok && v.typeId() != QMetaType::Double) return i;
    return qint64(variantAsDouble(v));
}

float UserDefaults::floatForKey(const QString &key) const { return float(variantAsDouble(objectForKey(key))); }

double UserDefaults::doubleForKey(const QString &key) const { return variantAsDouble(objectForKey(key)); }

QString UserDefaults::stringForKey(const QString &key) const {
    const QVariant v = objectForKey(key);
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toString();
    default:
        return QString();
    }
}

QByteArray UserDefaults::dataForKey(const QString &key) const {
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QVariantList UserDefaults::arrayForKey(const QString &key) const {
    const QVariant v = objectForKey(key);
    // A list of texts comes back from the file as a string list.
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList) return v.toList();
    return {};
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const {
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

bool UserDefaults::synchronize() {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

QString UserDefaults::fileName() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_->fileName();
}

}  // namespace wz
