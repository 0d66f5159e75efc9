#include "Lanscout/LanscoutStrings.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace lanscout::ui {
namespace {
constexpr const char *kContext = "LanscoutStrings";
}

QString lsText(const char *key) { return QCoreApplication::translate(kContext, key); }

LanscoutStringsTranslator::LanscoutStringsTranslator()
{
    QFile file(QStringLiteral(":/Lanscout/LanscoutStrings.json"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = table.begin(); it != table.end(); ++it)
        texts_.insert(it.key(), it.value().toString());
}

QString LanscoutStringsTranslator::translate(const char *context, const char *sourceText, const char *, int) const
{
    if (!context || qstrcmp(context, kContext) != 0 || !sourceText)
        return {};
    return texts_.value(QString::fromUtf8(sourceText));
}

void installLanscoutStrings()
{
    static LanscoutStringsTranslator *translator = nullptr;
    if (translator)
        return;
    translator = new LanscoutStringsTranslator;
    QCoreApplication::installTranslator(translator);
}

}  // namespace lanscout::ui
