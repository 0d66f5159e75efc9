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

// Installs the table of `context` once in the running application (main
// thread). The application owns it: it goes with the application, and an
// application made later gets a table of its own.
inline void installStringsTable(const char *context, const QString &resource) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    const QString name = QStringLiteral("strings table ") + QString::fromUtf8(context);
    if (app->findChild<QTranslator *>(name, Qt::FindDirectChildrenOnly)) return;
    auto *table = new StringsTableTranslator(context, resource);
    table->setObjectName(name);
    table->setParent(app);
    QCoreApplication::installTranslator(table);
}

}  // namespace wz::ui
