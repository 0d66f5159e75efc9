#pragma once
// The tool's texts: every key is looked up in the table "LanscoutStrings"
// through Qt's translation, so a key missing from the table shows as the key
// itself. The table (LanscoutStrings.json, compiled in) gives the Chinese
// texts; a translator installed after it may give others.
#include <QHash>
#include <QString>
#include <QTranslator>

namespace lanscout::ui {

// The text of a key.
QString lsText(const char *key);

// The compiled-in table as a translator of the context "LanscoutStrings".
class LanscoutStringsTranslator : public QTranslator {
public:
    LanscoutStringsTranslator();
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return texts_.isEmpty(); }

private:
    QHash<QString, QString> texts_;
};

// Installs the table once in the application (the program and tests call it).
void installLanscoutStrings();

}  // namespace lanscout::ui
