#pragma once
// A titled entry: the title on the left quarter, an entry row filling the
// rest, centred on the title.
#include "Lanscout/NetInfoTFView.h"
#include "Lanscout/PWLabel.h"

#include <QWidget>

namespace lanscout::ui {

class PWTextFiled : public QWidget {
    Q_OBJECT
public:
    // kindsOfValue carries the entry row's responder tag and attribuites its
    // kind of value, as the form passes them.
    PWTextFiled(const QRectF &frame, int groupNum, int kindsOfValue, quint64 attribuites, QWidget *parent = nullptr);

    void setTitleText(const QString &text);
    PWLabel *title() const { return title_; }
    NetInfoTFView *TFView() const { return TFView_; }

    // The title's and the entry row's frames in bottom-left points for a
    // titled field of `size` whose title text is `titleHeight` high.
    static QRectF titleFrame(const QSizeF &size, qreal titleHeight);
    static QRectF entryFrame(const QSizeF &size, qreal titleHeight);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();
    qreal titleHeight() const;

    PWLabel *title_;
    NetInfoTFView *TFView_;
};

}  // namespace lanscout::ui
