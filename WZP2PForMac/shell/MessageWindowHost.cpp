/*
 * Presents message windows modally for one page and tears them down when they close. present()
 * builds the window, places and wires it, dims the page's window with the film and then blocks in
 * ModalSession::shared().runModalForWindow. The window's windowWillClose signal brings control to
 * windowWillClose, which removes the film, forgets the window, schedules its deletion and calls
 * stopModal, ending the run that present is waiting in. The shared session is a function-local
 * EventLoopModalSession unless setShared has put another in place.
 */
#include "WZP2PForMac/shell/MessageWindowHost.h"

#include "WZP2PForMac/shell/AddOrRemoveOneThinFilm.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/QMRButton.h"

#include <QEventLoop>
#include <QLabel>

namespace {

// Built on first use, it lives to the end of the program; shared() falls back to it whenever no
// session is set.
EventLoopModalSession &defaultSession() {
    static EventLoopModalSession s;
    return s;
}

ModalSession *&sharedSession() {
    static ModalSession *s = nullptr;
    return s;
}

}  // namespace

ModalSession &ModalSession::shared() {
    ModalSession *s = sharedSession();
    return s ? *s : defaultSession();
}

void ModalSession::setShared(ModalSession *session) { sharedSession() = session; }

void EventLoopModalSession::runModalForWindow(QDialog *window) {
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    window->raise();
    window->activateWindow();
    if (!window->isVisible()) return;  // closed while showing: nothing to wait for
    QEventLoop loop;
    // Each run pushes its own loop, so a message window opened during another's run nests, and
    // stopModal ends only the innermost.
    loops_.push_back(&loop);
    loop.exec(QEventLoop::DialogExec);
    loops_.pop_back();
}

void EventLoopModalSession::stopModal() {
    // the loop returns once the event being handled is done
    if (!loops_.empty()) loops_.back()->exit();
}

MessageWindowHost::MessageWindowHost(QWidget *page) : QObject(page), page_(page) {}

MessageWindowHost::~MessageWindowHost() {
    // A QPointer whose window has already been deleted yields null here, and deleting null does
    // nothing.
    for (auto &w : windows_) delete w.data();
}

MessageWindowController *MessageWindowHost::window(MessageWindowKind kind) const {
    return windows_[size_t(kind)].data();
}

void MessageWindowHost::present(MessageWindowKind kind, const QString &text, std::function<void()> onSure,
                                std::function<void()> onCancel) {
    QWidget *parentWindow = page_->window();
    QWidget *over = stackedOver_ ? stackedOver_.data() : parentWindow;
    MessageWindowController *w = createMessageWindow(kind, over);
    // A second present of the same kind overwrites the slot, so window() then returns the newest.
    windows_[size_t(kind)] = w;
    connect(w, &MessageWindowController::windowWillClose, this, &MessageWindowHost::windowWillClose);
    if (stackedOver_) w->setFramed(true);

    // Centred on the window it sits over (the same formula reads either way up).
    const QRectF frame = wz::geo::centered(QRectF(over->geometry()), QSizeF(w->size()));
    w->move(wz::geo::toPixels(frame).topLeft());

    if (!messageWindowFixedText(kind)) w->setTipText(text);
    if (onSure) {
        connect(w->sureBtn(), &QPushButton::clicked, this, [w, onSure] {
            w->close();
            onSure();
        });
    }
    if (onCancel && w->cancelBtn()) {
        // The cancel button's own connection to the window's close is cut, so the window closes
        // once, inside the new handler, before onCancel runs.
        QObject::disconnect(w->cancelBtn(), &QAbstractButton::clicked, w, nullptr);
        connect(w->cancelBtn(), &QPushButton::clicked, this, [w, onCancel] {
            w->close();
            onCancel();
        });
    }
    if (kind == MessageWindowKind::LongTipOfDevManage || kind == MessageWindowKind::LongWarning)
        w->fitTextFieldToText();

    // The film goes on the page's window even when the message sits over another window;
    // windowWillClose removes it from that same window.
    AddOrRemoveOneThinFilm::addOneThinFilm(parentWindow);
    // Blocks until windowWillClose stops the run, so the caller's code after present runs only
    // once the window has closed.
    ModalSession::shared().runModalForWindow(w);
}

void MessageWindowHost::setStackedOver(QWidget *window) { stackedOver_ = window; }

void MessageWindowHost::showNoticeForWrongWithNoticeString(const QString &text) {
    present(MessageWindowKind::TipOfDevManage, text);
}

void MessageWindowHost::showLongLongNoticeForWrongWithNoticeString(const QString &text) {
    present(MessageWindowKind::LongTipOfDevManage, text);
}

void MessageWindowHost::showLongWarningForWrongWithNoticeString(const QString &text, std::function<void()> onSure,
                                                                std::function<void()> onCancel) {
    present(MessageWindowKind::LongWarning, text, std::move(onSure), std::move(onCancel));
}

void MessageWindowHost::windowWillClose(MessageWindowController *window) {
    AddOrRemoveOneThinFilm::removeTheThinFilm(page_->window());
    for (auto &w : windows_) {
        // The slot is cleared now, before deleteLater, so window() returns null at once rather
        // than when the deletion happens.
        if (w == window) w = nullptr;
    }
    disconnect(window, nullptr, this, nullptr);
    window->deleteLater();
    ModalSession::shared().stopModal();
}
