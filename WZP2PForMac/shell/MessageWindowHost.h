#pragma once
// How a page shows a message window: a new window of the kind, centred on the
// page's window, its buttons wired to the page, the page's window dimmed with
// the film, and a modal run until the window closes. The run goes through
// ModalSession, which tests replace so that they drive the window without
// blocking.
#include "WZP2PForMac/shell/MessageWindows.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <vector>

class QEventLoop;

// The application's modal loop.
class ModalSession {
public:
    virtual ~ModalSession() = default;
    // Shows the window modally; returns when stopModal() ends the run.
    virtual void runModalForWindow(QDialog *window) = 0;
    virtual void stopModal() = 0;

    static ModalSession &shared();
    // Replaces the shared session (null restores the nested event loop).
    static void setShared(ModalSession *session);
};

// The nested event loop of a running application.
class EventLoopModalSession : public ModalSession {
public:
    void runModalForWindow(QDialog *window) override;
    void stopModal() override;

private:
    std::vector<QEventLoop *> loops_;
};

class MessageWindowHost : public QObject {
    Q_OBJECT
public:
    // `page` is the view whose window the message windows sit over.
    explicit MessageWindowHost(QWidget *page);
    ~MessageWindowHost() override;

    // Presents a window of the kind. `text` is ignored by the fixed-text kinds.
    // OK stays unwired when `onSure` is empty (the notice windows' OK closes
    // them anyway); `onCancel`, when given, replaces the cancel button's close.
    // Both close the window before they run. Returns once the modal run ends.
    void present(MessageWindowKind kind, const QString &text, std::function<void()> onSure = {},
                 std::function<void()> onCancel = {});

    void showNoticeForWrongWithNoticeString(const QString &text);
    void showLongLongNoticeForWrongWithNoticeString(const QString &text);
    void showLongWarningForWrongWithNoticeString(const QString &text, std::function<void()> onSure,
                                                 std::function<void()> onCancel = {});

    // The window of the kind now presented by this page, or null.
    MessageWindowController *window(MessageWindowKind kind) const;

    // While set, the message windows sit over `window` (another modal window
    // over the page's): they are its children, centred on it and framed so
    // that they stand apart from it. The film stays on the page's window.
    void setStackedOver(QWidget *window);

    // Closing: the film goes, the page forgets the window, the modal run ends.
    void windowWillClose(MessageWindowController *window);

private:
    QWidget *page_;
    QPointer<QWidget> stackedOver_;
    std::array<QPointer<MessageWindowController>, 7> windows_;
};
