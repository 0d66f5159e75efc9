#pragma once
// Text fields of the client: QMRTextField shows its whole text in a hover
// label when it does not fit; QMRColorTextField draws a light grey insertion
// point, readable on the dark pages.
#include "WZP2PForMac/shell/HoverLabel.h"

#include <QFont>
#include <QLineEdit>
#include <QLabel>
#include <QPointer>

#include <optional>



class QMRTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit QMRTextField(QWidget *parent = nullptr);
    explicit QMRTextField(const QString &text, QWidget *parent = nullptr);
    ~QMRTextField() override;

    void openMouseOverflowEvent();
    void closeMouseOverflowEvent();
    void mouseEntered();
    void mouseExited();
    // Removes the hover label at once (before a context menu opens).
    void removeNoticeLabel();

    // A password field: the text is masked and never shown in a hover label.
    void setSecure(bool secure);
    bool isSecure() const { return echoMode() != QLineEdit::Normal; }

    QLabel *showInfos_TF() const { return showInfos_TF_.data(); }
    const std::optional<wz::shell::MouseTrackingArea> &mTrackingArea() const { return mTrackingArea_; }

    // A read-only field whose text does not fit draws it cut with an ellipsis
    // at `mode`'s end (text() stays whole) and keeps the whole text as its
    // tool tip; the hover label shows it instead while tracking is open.
    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const { return elideMode_; }
    // Whether the text is drawn elided now.
    bool isElided() const;
    // The placeholder in a font of its own; typed text keeps the field's font.
    void setPlaceholderFont(const QFont &font);
    // The password forms' rule as placeholder: blue, paler than typed text,
    // in the 10-point menu font.
    void setSmallBluePlaceholder(const QString &text);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // The box the text is drawn in, as QLineEdit lays it out.
    QRect textBox() const;
    void updateWholeTextTip();

    QPointer<QLabel> showInfos_TF_;
    std::optional<wz::shell::MouseTrackingArea> mTrackingArea_;
    Qt::TextElideMode elideMode_ = Qt::ElideNone;
    std::optional<QFont> placeholderFont_;
};

class QMRColorTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit QMRColorTextField(QWidget *parent = nullptr);
    static QColor insertionPointColor() { return QColor(170, 170, 170); }

protected:
    void paintEvent(QPaintEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    bool caretOn_ = false;
    int blinkTimer_ = 0;
    void timerEvent(QTimerEvent *e) override;
};
