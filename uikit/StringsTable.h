#pragma once
// A program's strings table: a JSON object of key and text, compiled in as a
// resource and installed as the translator of one translation context, so
// that QCoreApplication::translate(context, key) gives the table's text, or
// the key itself where the table has none. A translator installed after it
// may give other texts.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QTranslator>

namespace wz::ui {

class StringsTableTranslator : public QTranslator {
public:
    StringsTableTranslator(const char *context, const QString &resource) : context_(context) {
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly)) return;
        const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = table.begin(); it != table.end(); ++it) texts_.insert(it.key(), it.value().toString());
    }
    QString translate(const char *context, const char *sourceText, const char * = nullptr,
                      int = -1) const override {
        if (!context || context_ != context || !sourceText) return {};
        return texts_.value(QString::fromUtf8(sourceText));
    }
    bool isEmpty() const override { return texts_.isEmpty(); }

private:
    const QByteArray context_;
    QHash<QString, QString> texts_;
};

// Installs the table of `context` once in the application (main thread).
inline void installStringsTable(const char *context, const QString &resource) {
    static QSet<QByteArray> installed;
    if (installed.contains(context)) return;
    installed.insert(context);
    QCoreApplication::installTranslator(new StringsTableTranslator(context, resource));
}

}  // namespace wz::ui
