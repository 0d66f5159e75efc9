#pragma once
// The small modal windows that tell the user about an error or ask a yes/no
// question. All kinds are built alike; they differ in title, text, buttons,
// fonts and proportions (the layout scales with the window's width). The
// windows hold no callbacks: the page that presents one wires its buttons
// (see MessageWindowHost).
#include "WZP2PForMac/shell/TitledDialog.h"

#include <QDialog>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <optional>

class QLabel;
class QMRButton;

enum class MessageWindowKind {
    TipOfDevManage,      // one OK button, short text
    LongTipOfDevManage,  // one OK button, up to two lines
    WarnOfDevManage,     // OK and cancel
    ChoseAndTip,
    LongWarning,
    QuitAppNoitce,       // fixed text
    UserLogout,          // fixed text
};

// Frames in the window's content, bottom-left points, for content width W.
struct MessageWindowLayout {
    QRectF sureBtn;
    std::optional<QRectF> cancelBtn;
    QRectF textField;
    int maxLines = 0;  // 0: one line per the field's height, no limit applied
    double buttonFontSize = 15;
    double textFontSize = 15;
};

MessageWindowLayout messageWindowLayout(MessageWindowKind kind, double width);
// The title strip: image band and title text, for a window of `size`.
QRectF messageTitleBarFrame(const QSizeF &size);
QRectF messageTitleTextFrame(const QSizeF &size);
QSize messageWindowSize(MessageWindowKind kind);
const char *messageWindowTitle(MessageWindowKind kind);   // translation key
const char *messageWindowFixedText(MessageWindowKind kind);  // null when the page supplies it

class MessageWindowController : public TitledDialog {
    Q_OBJECT
public:
    MessageWindowKind kind() const { return kind_; }
    QMRButton *sureBtn() const { return sureBtn_; }
    QMRButton *cancelBtn() const { return cancelBtn_; }  // null in the notice windows
    QLabel *tipContentLabel() const { return tipContentLabel_; }

    // Sets the text; the long kinds cut it to their line limit. A short
    // notice whose text wraps grows the window (not its width) until the
    // text shows whole: the field grows upwards, the buttons stay.
    void setTipText(const QString &text);
    // Long kinds: the field keeps its bottom edge and takes the text's height.
    void fitTextFieldToText();

signals:
    // Sent as the window starts to close, whichever way it closes.
    void windowWillClose(MessageWindowController *window);

protected:
    MessageWindowController(MessageWindowKind kind, QWidget *parent);

private:
    void setTitleAndIcon();
    void setUpAllViews();
    void growToText();

    const MessageWindowKind kind_;
    QMRButton *sureBtn_ = nullptr;
    QMRButton *cancelBtn_ = nullptr;
    QLabel *tipContentLabel_ = nullptr;
};

class TipOfDevManageWindowController : public MessageWindowController {
    Q_OBJECT
public:
    explicit TipOfDevManageWindowController(QWidget *parent = nullptr)
        : MessageWindowController(MessageWindowKind::TipOfDevManage, parent) {}
};

class LongTipOfDevManageWindowController : public MessageWindowController {
    Q_OBJECT
public:
    explicit LongTipOfDevManageWindowController(QWidget *parent = nullptr)
        : MessageWindowController(MessageWindowKind::LongTipOfDevManage, parent) {}
};

class WarnOfDevManageWindowController : public MessageWindowController {
    Q_OBJECT
public:
    explicit WarnOfDevManageWindowController(QWidget *parent = nullptr)
        : MessageWindowController(MessageWindowKind::WarnOfDevManage, parent) {}
};

class ChoseAndTipWindowController : public MessageWindowController {
    Q_OBJECT
public:
    explicit ChoseAndTipWindowController(QWidget *parent = nullptr)
        : MessageWindowController(MessageWindowKind::ChoseAndTip, parent) {}
    QLabel *noticeLabel() const { return tipContentLabel(); }
};

class LongWarningWindowController : public MessageWindowController {
    Q_OBJECT
public:
    explicit LongWarningWindowController(QWidget *parent = nullptr)
        : MessageWindowController(MessageWindowKind::LongWarning, parent) {}
};

class QuitAppNoitceWindowController : public MessageWindowController {
    Q_OBJECT
public:
    explicit QuitAppNoitceWindowController(QWidget *parent = nullptr)
        : MessageWindowController(MessageWindowKind::QuitAppNoitce, parent) {}
};

class UserLogoutWindowController : public MessageWindowController {
    Q_OBJECT
public:
    explicit UserLogoutWindowController(QWidget *parent = nullptr)
        : MessageWindowController(MessageWindowKind::UserLogout, parent) {}
};

// A new window of the kind.
MessageWindowController *createMessageWindow(MessageWindowKind kind, QWidget *parent = nullptr);

// A window without views of its own that closes when "Notifiy" is posted.
class ProgressWindowController : public QDialog {
    Q_OBJECT
public:
    explicit ProgressWindowController(QWidget *parent = nullptr);
    ~ProgressWindowController() override;
    void getTheNotification();
    bool isObserving() const { return observer_ != 0; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void stopObserving();
    quint64 observer_ = 0;
};
