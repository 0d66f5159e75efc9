/*
 * Gives the pages one place to raise modal alerts, open a URL in the desktop's browser and end the
 * program, plus a builder for a camera's web page address. interaction() returns the desktop
 * implementation unless setInteraction has installed a replacement, so tests can answer alerts
 * without blocking. The replacement pointer is not owned and must outlive its use.
 */
#include "Lanscout/Interaction.h"

#include "LanscoutSDK/sendBrocast/SetupCommand.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace lanscout::ui {
namespace {

class DesktopInteraction : public Interaction {
public:
    int runAlert(QWidget *parent, const AlertSpec &alert) override
    {
        // The box is parented to the top-level window, not to the given widget, so it is modal
        // over the whole window.
        QMessageBox box(parent ? parent->window() : nullptr);
        box.setWindowTitle(QStringLiteral("Lanscout"));
        box.setIcon(alert.style == AlertSpec::Critical  ? QMessageBox::Critical
                    : alert.style == AlertSpec::Warning ? QMessageBox::Warning
                                                        : QMessageBox::Information);
        box.setTextFormat(Qt::PlainText);
        box.setText(alert.message);
        box.setInformativeText(alert.informative);
        QList<QAbstractButton *> buttons;
        for (const QString &title : alert.buttons)
            buttons.append(box.addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole
                                                                 : QMessageBox::RejectRole));
        if (!buttons.isEmpty())
            box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
        box.exec();
        // The index in the order of the titles given; a click on none of them, as with no titles
        // at all, returns -1.
        return int(buttons.indexOf(box.clickedButton()));
    }
    void openUrl(const QUrl &url) override { QDesktopServices::openUrl(url); }
    void terminate() override { QCoreApplication::exit(0); }
};

Interaction *g_replacement = nullptr;

}  // namespace

Interaction &interaction()
{
    // Built on first call and kept for the life of the process.
    static DesktopInteraction desktop;
    return g_replacement ? *g_replacement : desktop;
}

// Stores the pointer without taking ownership; passing null returns interaction() to the desktop
// implementation.
void setInteraction(Interaction *replacement) { g_replacement = replacement; }

std::optional<QUrl> webPageUrl(const QString &ip, qint64 port)
{
    const QString host = canonicalIPv4(ip);
    // A host that canonicalIPv4 rejects, or a port of 0, a negative one or one above 65535, yields
    // no URL.
    if (host.isEmpty() || port < 1 || port > 65535)
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(int(port));
    return url;
}

}  // namespace lanscout::ui
