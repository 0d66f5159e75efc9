#pragma once
// What the pages ask of the desktop: modal alerts, opening a web page, and
// ending the program. Behind one small interface so that tests answer the
// alerts and see what would be opened, without blocking or a browser.
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QWidget;

namespace lanscout::ui {

struct AlertSpec {
    enum Style { Critical, Warning, Informational };
    Style style = Warning;
    QString message;      // the alert's main text
    QString informative;  // the smaller text under it
    QStringList buttons;  // first is the default
};

class Interaction {
public:
    virtual ~Interaction() = default;
    // Runs the alert modally over `parent`'s window; the index of the
    // button pressed (-1 when it was closed otherwise).
    virtual int runAlert(QWidget *parent, const AlertSpec &alert) = 0;
    // Hands the address to the desktop's opener (the default browser).
    virtual void openUrl(const QUrl &url) = 0;
    // Ends the program with status 0.
    virtual void terminate() = 0;
};

// The process's interaction; tests replace it (null restores the desktop's).
Interaction &interaction();
void setInteraction(Interaction *replacement);

// The camera's web page, "http://<ip>:<port>", only for a dotted IPv4
// address and a port of 1 to 65535.
std::optional<QUrl> webPageUrl(const QString &ip, qint64 port);

}  // namespace lanscout::ui
